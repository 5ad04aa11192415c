#pragma once
// The system save dialog. Blocking: call it from a blocking worker, never from the main thread;
// the platform layer shows the dialog on the main thread while the caller waits.
#include <optional>
#include <string>

#include "core/result.hpp"

namespace murmika::platform {

class SaveDialog {
  public:
    virtual ~SaveDialog() = default;
    // The chosen path, std::nullopt when the user cancelled, or an error when no dialog could run.
    virtual Result<std::optional<std::string>> ask_save_path(const std::string& suggested_name) = 0;
};

}  // namespace murmika::platform
