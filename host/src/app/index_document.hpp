#pragma once
// What the host adds to every HTML document it serves: the content-security policy as a meta
// element (first, so it governs every script after it) and the script bridge.
#include <string>
#include <vector>

namespace murmika::app {

// Paths under which the host serves its own bridge scripts next to the client documents.
inline constexpr const char* kChannelScriptPath = "/__murmika/qwebchannel.js";
inline constexpr const char* kBridgeScriptPath = "/__murmika/shell.js";

std::string prepare_served_html(const std::string& html, const std::string& policy,
                                const std::vector<std::string>& script_paths);

// Shown when the client was not built before the host.
std::string placeholder_document();

}  // namespace murmika::app
