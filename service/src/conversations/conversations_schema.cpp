// Direct and group conversations with their members and messages. Conversation messages have the
// shape of channel messages (see messages/message_records.hpp) without attachments and pins.

#include "store/migrations.hpp"

namespace murmika::conversations {
namespace {

// A group leaves direct_key null, and UNIQUE lets many nulls coexist, so the one-per-pair rule
// binds direct conversations only. Deleting a conversation takes its members and messages with it,
// and deleting a message takes its reactions and reports. Deleting a user removes the memberships,
// but author_id has no foreign key, so that person's messages stay. The keys allow one reaction
// per person and emoji on a message, and one report per person.
constexpr const char* kSchema = R"SQL(
CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL CHECK (type IN ('direct', 'group')),
  name TEXT,
  owner_id TEXT,
  -- "low:high" user ids of a direct conversation: one per pair
  direct_key TEXT UNIQUE,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  last_message_at TEXT
);
CREATE TABLE conversation_members (
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  joined_seq INTEGER NOT NULL,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (conversation_id, user_id)
);
CREATE INDEX conversation_members_by_user ON conversation_members(user_id);
CREATE TABLE conversation_messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at TEXT NOT NULL,
  edited_at TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  reply_to_id TEXT,
  link_preview TEXT
);
CREATE INDEX conversation_messages_by_conversation ON conversation_messages(conversation_id, seq);
CREATE TABLE conversation_message_reactions (
  message_id TEXT NOT NULL REFERENCES conversation_messages(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  emoji_key TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('unicode', 'custom')),
  created_seq INTEGER NOT NULL,
  PRIMARY KEY (message_id, user_id, emoji_key)
);
CREATE TABLE conversation_message_reports (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES conversation_messages(id) ON DELETE CASCADE,
  reporter_id TEXT NOT NULL,
  reason TEXT,
  created_at TEXT NOT NULL,
  UNIQUE (message_id, reporter_id)
);
)SQL";

// A send's client nonce, as for channel messages (messages/send_nonces.hpp).
constexpr const char* kSendNonces = R"SQL(
ALTER TABLE conversation_messages ADD COLUMN nonce TEXT;
CREATE TABLE conversation_message_nonces (
  requester_id TEXT NOT NULL,
  scope_id TEXT NOT NULL,
  nonce TEXT NOT NULL,
  message_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (requester_id, scope_id, nonce)
);
CREATE INDEX conversation_message_nonces_by_age ON conversation_message_nonces(created_at);
)SQL";

// Registration happens while static objects are initialised, without a call from elsewhere. 8101
// alters a table that 8100 creates, so it has to run second. The nonce key covers requester, scope
// and nonce together: two people, or one person in two scopes, can use the same nonce without a
// clash.
const bool registered = store::register_migrations(
    {{8100, "conversations", kSchema}, {8101, "conversation message send nonces", kSendNonces}});

}  // namespace
}  // namespace murmika::conversations
