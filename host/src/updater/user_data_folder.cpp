#include "updater/user_data_folder.hpp"

#include <cstdlib>

namespace murmika::updater {

std::optional<std::filesystem::path> user_data_folder() {
    // The same rule the web engine follows for its named profile (the application's data
    // location): a relative XDG_DATA_HOME is ignored.
    if (const char* data_home = std::getenv("XDG_DATA_HOME");
        data_home != nullptr && data_home[0] == '/') {
        return std::filesystem::path(data_home) / "murmika";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "murmika";
    }
    return std::nullopt;
}

}  // namespace murmika::updater
