// A per-server counter of changes to what decides who sees which channel. Triggers keep it, so
// caches of channel audiences notice every such change, whichever route or tool made it.

#include "store/migrations.hpp"

namespace murmika::servers {
namespace {

// Each trigger fires per row and inside the statement that caused it, so a rolled-back change
// takes its bump back too. The upsert creates the server's row at 1 on its first change and adds 1
// after that. Update triggers bump both the OLD and the NEW server, because a row that moves
// changes the audience of both; when the server stays the same, one update goes from 5 to 7. That
// does no harm, as the channel viewer cache only compares the number for equality. The column
// lists after UPDATE OF keep updates that set none of those columns from discarding cached
// audiences.
constexpr const char* kSchema = R"SQL(
CREATE TABLE access_epochs (server_id TEXT PRIMARY KEY, epoch INTEGER NOT NULL);
-- Roles: their permissions, and their existence (deleting one unassigns it).
CREATE TRIGGER roles_access_insert AFTER INSERT ON roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER roles_access_update AFTER UPDATE OF permissions, is_system_default, server_id ON roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER roles_access_delete AFTER DELETE ON roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
-- Role assignments.
CREATE TRIGGER member_roles_access_insert AFTER INSERT ON member_roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER member_roles_access_update AFTER UPDATE ON member_roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER member_roles_access_delete AFTER DELETE ON member_roles BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
-- Memberships (join, leave, kick, ban) and the per-member mention switch.
CREATE TRIGGER server_members_access_insert AFTER INSERT ON server_members BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER server_members_access_update AFTER UPDATE OF server_id, user_id, mentions_enabled ON server_members BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER server_members_access_delete AFTER DELETE ON server_members BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
-- Overrides on channels and categories.
CREATE TRIGGER permission_overrides_access_insert AFTER INSERT ON permission_overrides BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER permission_overrides_access_update AFTER UPDATE ON permission_overrides BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
CREATE TRIGGER permission_overrides_access_delete AFTER DELETE ON permission_overrides BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
-- A channel moved to another category takes on that category's overrides.
CREATE TRIGGER channels_access_update AFTER UPDATE OF category_id, server_id ON channels BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (OLD.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.server_id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
-- The owner sees everything.
CREATE TRIGGER servers_access_update AFTER UPDATE OF owner_id ON servers BEGIN
  INSERT INTO access_epochs(server_id, epoch) VALUES (NEW.id, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = epoch + 1;
END;
)SQL";

// Runs during static initialisation, so the schema is registered just by linking this file in;
// nothing calls it by name. The statements have no IF NOT EXISTS, so they can be applied once per
// database, and only after the tables the triggers watch exist. The counter table starts empty: a
// server that existed before has no row, reads as 0, and gets 1 on its next change. Dropping a
// table in SQLite drops its triggers as well, so a later migration that rebuilds a watched table
// has to create its triggers again, or cached audiences would go stale without any error.
const bool registered =
    store::register_migrations({{1950, "change counters of channel visibility", kSchema}});

}  // namespace
}  // namespace murmika::servers
