#include "database_snapshot.hpp"

namespace murmika::test_support {
namespace {

// Copies every table of the schema into `test_snapshot` with its identity counters, and creates
// the function that puts them back. Fixed text: table names come from the catalogue, quoted.
constexpr const char* kTakeOnPostgresql = R"sql(
DROP SCHEMA IF EXISTS test_snapshot CASCADE;
CREATE SCHEMA test_snapshot;
DO $take$
DECLARE t record;
BEGIN
  FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = 'public' LOOP
    EXECUTE format('CREATE TABLE test_snapshot.%I AS TABLE public.%I', t.tablename, t.tablename);
  END LOOP;
END
$take$;
CREATE TABLE test_snapshot.counters AS
  SELECT sequencename AS name, last_value FROM pg_sequences WHERE schemaname = 'public';
CREATE FUNCTION test_snapshot.restore() RETURNS void LANGUAGE plpgsql AS $restore$
DECLARE t record;
BEGIN
  -- Triggers and foreign keys stay quiet while rows come back in no particular order.
  PERFORM set_config('session_replication_role', 'replica', true);
  FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = 'public' LOOP
    EXECUTE format('DELETE FROM public.%I', t.tablename);
    EXECUTE format('INSERT INTO public.%I OVERRIDING SYSTEM VALUE SELECT * FROM test_snapshot.%I',
                   t.tablename, t.tablename);
  END LOOP;
  PERFORM setval(format('public.%I', name), COALESCE(last_value, 1), last_value IS NOT NULL)
    FROM test_snapshot.counters;
  PERFORM set_config('session_replication_role', 'origin', true);
END
$restore$;
)sql";

}  // namespace

DatabaseSnapshot::DatabaseSnapshot(store::Database& db) : db_(db) {
    if (db_.engine() == store::Engine::postgresql) {
        db_.exec_script(kTakeOnPostgresql);
        return;
    }
    sqlite_copy_ = store::Database::open_in_memory();
    db_.copy_to(*sqlite_copy_);
}

void DatabaseSnapshot::restore() {
    if (sqlite_copy_) {
        sqlite_copy_->copy_to(db_);
        return;
    }
    db_.prepare("SELECT test_snapshot.restore()").run();
}

}  // namespace murmika::test_support
