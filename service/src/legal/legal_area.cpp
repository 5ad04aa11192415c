// GET /api/legal/catalog: public, so the registration screen can show the documents.

#include "app/areas.hpp"
#include "http/router.hpp"
#include "legal/legal_catalog.hpp"
#include "store/migrations.hpp"

namespace murmika::legal {
namespace {

void install(app::ServiceContext& context) {
    context.router.get(
        "/api/legal/catalog", [](http::Request&) { return http::Response::json(catalog()); },
        http::Access::anyone);
}

const bool area_registered = app::register_area({"legal", &install});

// Which versions each account accepted, for the day a document changes (versions 400-499).
const bool migrations_registered = store::register_migrations({
    {400, "legal acceptances",
     "CREATE TABLE legal_acceptances ("
     " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
     " slug TEXT NOT NULL,"
     " version TEXT NOT NULL,"
     " accepted_at TEXT NOT NULL,"
     " PRIMARY KEY (user_id, slug));"},
});

}  // namespace
}  // namespace murmika::legal
