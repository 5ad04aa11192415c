#pragma once

// The demo server's custom emoji, stored like an uploaded one.

#include <string>

#include "app/service_context.hpp"

namespace murmika::demo {

// Returns the emoji's id.
std::string add_demo_emoji(app::ServiceContext& service, const std::string& server_id,
                           const std::string& owner_id);

}  // namespace murmika::demo
