/*
 * Collects areas as they register themselves, then installs them on request in order of name. It
 * also keeps one optional demo seed.
 */
#include "app/areas.hpp"

#include <algorithm>

namespace murmika::app {
namespace {

// A local static is built on first use, so other files can register from their own static
// initialisers whatever order those run in.
std::vector<Area>& area_registry() {
    static std::vector<Area> areas;
    return areas;
}

DemoSeed& seed_slot() {
    static DemoSeed seed;
    return seed;
}

}  // namespace

bool register_area(Area area) {
    area_registry().push_back(std::move(area));
    return true;
}

void install_areas(ServiceContext& context) {
    auto areas = area_registry();
    // Registration order across files is not fixed; sorting the copy makes installation
    // repeatable.
    std::sort(areas.begin(), areas.end(),
              [](const Area& a, const Area& b) { return a.name < b.name; });
    for (const auto& area : areas) area.install(context);
}

bool register_demo_seed(DemoSeed seed) {
    // A later registration replaces an earlier one.
    seed_slot() = std::move(seed);
    return true;
}

const DemoSeed* demo_seed() {
    return seed_slot() ? &seed_slot() : nullptr;
}

}  // namespace murmika::app
