/*
 * Registers the notifications table with the migration store as a side effect of initializing a
 * namespace-scope constant.
 */
#include "store/migrations.hpp"

namespace murmika::notifications {
namespace {

// The seq column records insertion order, which the notification list sorts by; AUTOINCREMENT
// keeps deleted values from being reused.
constexpr const char* kSchema = R"SQL(
CREATE TABLE notifications (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  user_id TEXT NOT NULL,
  type TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  is_read INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  read_at TEXT,
  server_id TEXT,
  channel_id TEXT,
  message_id TEXT,
  conversation_id TEXT,
  actor_id TEXT
);
CREATE INDEX notifications_by_user ON notifications(user_id, is_read);
)SQL";

const bool registered = store::register_migrations({{3000, "notifications", kSchema}});

}  // namespace
}  // namespace murmika::notifications
