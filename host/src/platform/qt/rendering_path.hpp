#pragma once
// Chooses how the window draws; called before the QApplication exists.
#include <memory>

#include "platform/qt/temporary_environment.hpp"

namespace murmika::platform::qt {

// Without a GPU for the engine, the window draws through Qt Quick's software renderer and Qt
// loads no OpenGL at all. The returned variable (possibly none) is read while the QApplication
// is constructed; drop it right after, so that programs the host starts (a browser, a file
// manager) do not inherit it.
std::unique_ptr<TemporaryEnvironmentVariable> choose_rendering_path(int argc, char** argv);

}  // namespace murmika::platform::qt
