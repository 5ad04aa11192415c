#pragma once
// The shell operations the client in the main window may call, named by role
// ("window.minimize"). Everything else of the shell is refused; the host commands need no grant.
#include <span>
#include <string>
#include <string_view>

namespace murmika::app {

std::span<const std::string_view> granted_operations();

bool is_granted(std::string_view operation);

// The shell's refusal of an operation that was not granted.
std::string not_allowed_error(std::string_view operation);

}  // namespace murmika::app
