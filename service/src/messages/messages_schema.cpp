// Channel messages with their attachments, reactions, reports and per-user read positions.
// `seq` orders messages; `id` is the opaque identifier clients see.

#include "store/migrations.hpp"

namespace murmika::messages {
namespace {

// AUTOINCREMENT never hands out a seq again, even after rows are deleted, so a stored
// last_read_seq cannot end up covering a newer message. The composite key on reactions is what
// makes a repeated reaction a conflict, and created_seq keeps the order in which reactions were
// made. A member can have one report per message. Reply targets have no foreign key, so
// reply_to_id does not stop a message row from being removed.
constexpr const char* kSchema = R"SQL(
CREATE TABLE channel_messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at TEXT NOT NULL,
  edited_at TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  pinned_at TEXT,
  reply_to_id TEXT,
  link_preview TEXT
);
CREATE INDEX channel_messages_by_channel ON channel_messages(channel_id, seq);
CREATE TABLE message_attachments (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES channel_messages(id) ON DELETE CASCADE,
  object_key TEXT NOT NULL,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  url TEXT NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX message_attachments_by_message ON message_attachments(message_id);
CREATE TABLE message_reactions (
  message_id TEXT NOT NULL REFERENCES channel_messages(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  emoji_key TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('unicode', 'custom')),
  created_seq INTEGER NOT NULL,
  PRIMARY KEY (message_id, user_id, emoji_key)
);
CREATE TABLE message_reports (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES channel_messages(id) ON DELETE CASCADE,
  reporter_id TEXT NOT NULL,
  reason TEXT,
  created_at TEXT NOT NULL,
  UNIQUE (message_id, reporter_id)
);
CREATE TABLE channel_read_states (
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  last_read_seq INTEGER NOT NULL,
  last_read_message_id TEXT,
  last_read_at TEXT,
  PRIMARY KEY (channel_id, user_id)
);
)SQL";

// A send's client nonce, on the message (echoed to the sender) and in a table of a day's nonces
// by requester and channel, which answers a repeated send with the first message.
constexpr const char* kSendNonces = R"SQL(
ALTER TABLE channel_messages ADD COLUMN nonce TEXT;
CREATE TABLE channel_message_nonces (
  requester_id TEXT NOT NULL,
  scope_id TEXT NOT NULL,
  nonce TEXT NOT NULL,
  message_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (requester_id, scope_id, nonce)
);
CREATE INDEX channel_message_nonces_by_age ON channel_message_nonces(created_at);
)SQL";

const bool registered = store::register_migrations(
    {{2000, "channel messages", kSchema}, {2001, "channel message send nonces", kSendNonces}});

}  // namespace
}  // namespace murmika::messages
