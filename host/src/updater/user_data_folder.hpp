#pragma once
// Where the running user's own data for Murmika lives on Linux: the web engine profile (local
// storage, sign-in) and anything else kept between runs. The application folder must never be or
// contain it, since an update replaces that folder whole.
#include <filesystem>
#include <optional>

namespace murmika::updater {

// $XDG_DATA_HOME/murmika, or ~/.local/share/murmika; nullopt when neither can be found.
std::optional<std::filesystem::path> user_data_folder();

}  // namespace murmika::updater
