#pragma once

// Areas plug themselves in from their own file, so adding one touches no shared list:
//
//   // service/src/servers/servers_area.cpp
//   namespace {
//   const bool registered = murmika::app::register_area({"servers", &install_servers});
//   }
//
// At start-up (after migrations) every registered area's install function runs once, in name
// order, and adds its routes, hub methods and event listeners through the ServiceContext.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service_context.hpp"

namespace murmika::app {

struct Area {
    std::string_view name;
    std::function<void(ServiceContext&)> install;
};

bool register_area(Area area);
void install_areas(ServiceContext& context);

// The demo community. One area registers the seeding function; `--demo` runs it on an empty
// database and prints the sign-in names and passwords it returns.
struct DemoAccount {
    std::string username;
    std::string password;
};
using DemoSeed = std::function<std::vector<DemoAccount>(ServiceContext&)>;
bool register_demo_seed(DemoSeed seed);
const DemoSeed* demo_seed();

}  // namespace murmika::app
