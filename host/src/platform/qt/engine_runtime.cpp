/*
 * Finds the Qt Core library already mapped into the process, takes the folder two levels above it
 * as the runtime root, and sets the engine variables chosen for that root. If the library can't be
 * located, the result is empty and no variable is touched.
 */
#include "platform/qt/engine_runtime.hpp"

#include <dlfcn.h>
#include <link.h>

#include <QtGlobal>
#include <filesystem>
#include <optional>

#include "app/engine_locations.hpp"

namespace murmika::platform::qt {

namespace {

// The file Qt Core was loaded from, as the dynamic linker found it (through the program's
// run path, or LD_LIBRARY_PATH).
std::optional<std::filesystem::path> loaded_qt_core() {
    // RTLD_NOLOAD yields a handle only if the library is already loaded, but still adds a
    // reference, hence the dlclose below.
    void* handle = dlopen("libQt6Core.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return std::nullopt;
    link_map* map = nullptr;
    std::optional<std::filesystem::path> file;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        *map->l_name != '\0') {
        // Copied before dlclose, since the linker owns l_name.
        file = std::filesystem::path(map->l_name);
    }
    dlclose(handle);
    return file;
}

}  // namespace

EngineEnvironment point_engine_at_loaded_runtime() {
    EngineEnvironment environment;
    const auto core = loaded_qt_core();
    if (!core) return environment;
    std::error_code error;
    const auto library = std::filesystem::weakly_canonical(*core, error);
    // <runtime>/lib/libQt6Core.so.6
    const auto runtime_root = (error ? *core : library).parent_path().parent_path();
    const auto variables = app::engine_variables_to_set(runtime_root, [](std::string_view name) {
        // A variable set to an empty value still counts as set.
        return qEnvironmentVariableIsSet(std::string(name).c_str());
    });
    for (const auto& variable : variables) {
        environment.push_back(
            std::make_unique<TemporaryEnvironmentVariable>(variable.name, variable.value));
    }
    return environment;
}

}  // namespace murmika::platform::qt
