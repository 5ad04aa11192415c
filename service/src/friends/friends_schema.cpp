// Friendships (one row per pair of users, whoever asked first) and blocks.

#include "store/migrations.hpp"

namespace murmika::friends {
namespace {

// The UNIQUE key spots a pair only if every insert fills user_low and user_high in the order
// ordered_pair gives, since the table does not check it. When "b" asks "a", the row holds low "a"
// and high "b", so a later row for "a" asking "b" is refused.
constexpr const char* kSchema = R"SQL(
CREATE TABLE friendships (
  id TEXT PRIMARY KEY,
  requester_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  addressee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  -- the pair in a fixed order, so a pair never has two rows
  user_low TEXT NOT NULL,
  user_high TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('pending', 'accepted', 'rejected')),
  created_at TEXT NOT NULL,
  accepted_at TEXT,
  UNIQUE (user_low, user_high)
);
CREATE INDEX friendships_by_requester ON friendships(requester_id, status);
CREATE INDEX friendships_by_addressee ON friendships(addressee_id, status);
CREATE TABLE user_blocks (
  blocker_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (blocker_id, blocked_id)
);
CREATE INDEX user_blocks_by_blocked ON user_blocks(blocked_id);
)SQL";

// Registration runs during static initialization. Step 8001 alters notifications, a table not
// created here, so it must exist by then; rows already there get a null friendship_id.
const bool registered = store::register_migrations({
    {8000, "friendships and blocks", kSchema},
    {8001, "notifications about friend requests",
     "ALTER TABLE notifications ADD COLUMN friendship_id TEXT;"},
});

}  // namespace
}  // namespace murmika::friends
