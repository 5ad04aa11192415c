// The moderation log, one active ban per member at most, and the member directory's sort key.

#include <string>

#include "store/migrations.hpp"

namespace murmika::members {
namespace {

// The unique index covers active rows only, so lifted bans stay as history while a second active
// one is rejected; the ban route's INSERT OR IGNORE relies on that. Log entries carry no foreign
// key to users and so can outlive an account. Three triggers keep sort_name current on join,
// nickname change and display name change, with the nickname taking precedence. Writing sort_name
// does not fire the nickname trigger, which watches that column alone. SQLite's built-in LOWER
// folds only ASCII letters.
constexpr const char* kSchema = R"SQL(
CREATE TABLE moderation_logs (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  action_type TEXT NOT NULL,
  actor_id TEXT,
  target_id TEXT NOT NULL,
  reason TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX moderation_logs_by_server ON moderation_logs(server_id, created_at);
CREATE UNIQUE INDEX server_bans_one_active ON server_bans(server_id, user_id) WHERE is_active = 1;

-- The directory pages by shown name; keeping the lower-cased name on the membership row lets an
-- index serve every page instead of sorting the whole server per request.
ALTER TABLE server_members ADD COLUMN sort_name TEXT NOT NULL DEFAULT '';
UPDATE server_members SET sort_name =
  (SELECT LOWER(COALESCE(server_members.nickname, u.display_name)) FROM users u
   WHERE u.id = server_members.user_id);
CREATE INDEX server_members_directory ON server_members(server_id, sort_name, user_id);
)SQL";

// SQLite keeps the sort key with triggers that update the row they fired for.
constexpr const char* kSortTriggers = R"SQL(
CREATE TRIGGER server_members_sort_on_join AFTER INSERT ON server_members BEGIN
  UPDATE server_members SET sort_name =
    (SELECT LOWER(COALESCE(NEW.nickname, u.display_name)) FROM users u WHERE u.id = NEW.user_id)
  WHERE server_id = NEW.server_id AND user_id = NEW.user_id;
END;
CREATE TRIGGER server_members_sort_on_nickname AFTER UPDATE OF nickname ON server_members BEGIN
  UPDATE server_members SET sort_name =
    (SELECT LOWER(COALESCE(NEW.nickname, u.display_name)) FROM users u WHERE u.id = NEW.user_id)
  WHERE server_id = NEW.server_id AND user_id = NEW.user_id;
END;
CREATE TRIGGER server_members_sort_on_profile AFTER UPDATE OF display_name ON users BEGIN
  UPDATE server_members SET sort_name = LOWER(COALESCE(nickname, NEW.display_name))
  WHERE user_id = NEW.id;
END;
)SQL";

// PostgreSQL sets the key on the row before it is written. Its lower() folds ASCII only, as
// SQLite's does, in a database whose character type is C (docs/service.md).
constexpr const char* kPostgresqlSortTriggers = R"SQL(
CREATE FUNCTION server_members_sort_name() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.sort_name := (SELECT LOWER(COALESCE(NEW.nickname, u.display_name)) FROM users u
                    WHERE u.id = NEW.user_id);
  RETURN NEW;
END $$;
CREATE TRIGGER server_members_sort_on_join BEFORE INSERT OR UPDATE OF nickname ON server_members
  FOR EACH ROW EXECUTE FUNCTION server_members_sort_name();
CREATE FUNCTION users_sort_name() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE server_members SET sort_name = LOWER(COALESCE(nickname, NEW.display_name))
  WHERE user_id = NEW.id;
  RETURN NULL;
END $$;
CREATE TRIGGER server_members_sort_on_profile AFTER UPDATE OF display_name ON users
  FOR EACH ROW EXECUTE FUNCTION users_sort_name();
)SQL";

// Entries of one second keep the order they were written in: a number per server, as the
// listing's tie-break, on both engines (PostgreSQL has no rowid to fall back on).
constexpr const char* kEntryOrder = R"SQL(
ALTER TABLE moderation_logs ADD COLUMN created_seq INTEGER NOT NULL DEFAULT 0;
UPDATE moderation_logs SET created_seq = rowid;
CREATE INDEX moderation_logs_by_server_seq ON moderation_logs(server_id, created_seq);
ALTER TABLE server_bans ADD COLUMN created_seq INTEGER NOT NULL DEFAULT 0;
UPDATE server_bans SET created_seq = rowid;
CREATE INDEX server_bans_by_server_seq ON server_bans(server_id, created_seq);
)SQL";

constexpr const char* kPostgresqlEntryOrder = R"SQL(
ALTER TABLE moderation_logs ADD COLUMN created_seq BIGINT NOT NULL DEFAULT 0;
UPDATE moderation_logs l SET created_seq = o.n FROM (SELECT id, row_number() OVER
  (PARTITION BY server_id ORDER BY created_at, id) AS n FROM moderation_logs) o WHERE o.id = l.id;
CREATE INDEX moderation_logs_by_server_seq ON moderation_logs(server_id, created_seq);
ALTER TABLE server_bans ADD COLUMN created_seq BIGINT NOT NULL DEFAULT 0;
UPDATE server_bans b SET created_seq = o.n FROM (SELECT id, row_number() OVER
  (PARTITION BY server_id ORDER BY created_at, id) AS n FROM server_bans) o WHERE o.id = b.id;
CREATE INDEX server_bans_by_server_seq ON server_bans(server_id, created_seq);
)SQL";

const std::string sqlite_schema = std::string(kSchema) + kSortTriggers;
const std::string postgresql_schema = store::postgresql_dialect(kSchema) + kPostgresqlSortTriggers;

const bool registered = store::register_migrations(
    {{5800, "members and moderation", sqlite_schema.c_str(), postgresql_schema.c_str()},
     {5801, "moderation entries in written order", kEntryOrder, kPostgresqlEntryOrder}});

}  // namespace
}  // namespace murmika::members
