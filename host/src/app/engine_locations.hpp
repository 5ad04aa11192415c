#pragma once
// Where the web engine finds its helper process and data inside the Qt runtime the program runs
// on. The runtime is laid out as a Qt prefix (lib/, libexec/, resources/, translations/) and
// travels beside the program; the engine reads these variables once, when it starts.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::app {

struct EngineVariable {
    std::string name;
    std::string value;
};

// The variables to set for the runtime at `runtime_root`: each one the user has not set
// (`is_set`) and whose file or folder exists there. None when the root is not such a runtime
// (e.g. the system's Qt, whose engine finds its own files).
std::vector<EngineVariable> engine_variables_to_set(
    const std::filesystem::path& runtime_root,
    const std::function<bool(std::string_view name)>& is_set);

}  // namespace murmika::app
