// A per-server counter of changes to what decides who sees which channel. Triggers keep it, so
// caches of channel audiences notice every such change, whichever route or tool made it.

#include "store/migrations.hpp"

namespace murmika::servers {
namespace {

// The SQLite form. The first change for a server inserts epoch 1, which already differs from the 0
// that access_epoch reports when there is no row; later changes add one. Update triggers bump both
// the old and the new server, so a row that moves is noticed on both sides, and one that stays
// raises the same counter twice, say from 4 to 6. That is harmless, as readers only test whether
// the number is the same. The column lists keep unrelated writes, such as a role's position, from
// discarding cached viewers. A column added to the visibility rules must be added to its list too.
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

// The same counters as PL/pgSQL trigger functions: one bump per server a row leaves or joins.
constexpr const char* kPostgresqlSchema = R"SQL(
CREATE TABLE access_epochs (server_id TEXT PRIMARY KEY, epoch BIGINT NOT NULL);
CREATE FUNCTION bump_access_epoch(changed TEXT) RETURNS void LANGUAGE sql AS $$
  INSERT INTO access_epochs(server_id, epoch) VALUES (changed, 1)
    ON CONFLICT(server_id) DO UPDATE SET epoch = access_epochs.epoch + 1
$$;
CREATE FUNCTION access_epochs_by_server_id() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN PERFORM bump_access_epoch(OLD.server_id); END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN PERFORM bump_access_epoch(NEW.server_id); END IF;
  RETURN NULL;
END $$;
CREATE FUNCTION access_epochs_by_owner() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM bump_access_epoch(NEW.id);
  RETURN NULL;
END $$;
CREATE TRIGGER roles_access_insert AFTER INSERT OR DELETE ON roles
  FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER roles_access_update AFTER UPDATE OF permissions, is_system_default, server_id
  ON roles FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER member_roles_access AFTER INSERT OR UPDATE OR DELETE ON member_roles
  FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER server_members_access_insert AFTER INSERT OR DELETE ON server_members
  FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER server_members_access_update AFTER UPDATE OF server_id, user_id, mentions_enabled
  ON server_members FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER permission_overrides_access AFTER INSERT OR UPDATE OR DELETE
  ON permission_overrides FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER channels_access_update AFTER UPDATE OF category_id, server_id ON channels
  FOR EACH ROW EXECUTE FUNCTION access_epochs_by_server_id();
CREATE TRIGGER servers_access_update AFTER UPDATE OF owner_id ON servers
  FOR EACH ROW EXECUTE FUNCTION access_epochs_by_owner();
)SQL";

// The migration is registered while this constant is initialised at program start; the value
// itself is not read here. It carries one script for each database, and both must cover the same
// tables and columns, or caches would go stale on one of them only. In the PostgreSQL script TG_OP
// decides which row is used, because an insert has no old row and a delete no new one. The counter
// is written as access_epochs.epoch there since the bare name would be ambiguous in the conflict
// clause. Returning NULL is fine, as the result of an AFTER row trigger is ignored.
const bool registered = store::register_migrations(
    {{1950, "change counters of channel visibility", kSchema, kPostgresqlSchema}});

}  // namespace
}  // namespace murmika::servers
