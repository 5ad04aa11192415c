#pragma once
// The desktop portal's global-shortcut trigger for a shortcut text of the client: the portal asks
// for its "preferred_trigger" in the XDG shortcuts format ("CTRL+SHIFT+k", "ALT+F5", "space").
#include <string>

#include "core/result.hpp"

namespace murmika::shortcuts {

Result<std::string> portal_trigger_for(const std::string& shortcut);

}  // namespace murmika::shortcuts
