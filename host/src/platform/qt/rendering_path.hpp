#pragma once
// Chooses how the window draws; called before the QApplication exists.
#include <memory>

#include "platform/qt/temporary_environment.hpp"

namespace murmika::platform::qt {

// Without a GPU for the engine, the window draws through Qt Quick's software renderer and Qt
// loads no OpenGL at all. The returned variable (possibly none) is read when the X11 plugin first
// loads its GL integration: on Qt 6.11 that is when the engine starts and probes the GPU, after
// the QApplication exists. Drop it once the first page has loaded, so that programs the host
// starts (a browser, a file manager) do not inherit it.
std::unique_ptr<TemporaryEnvironmentVariable> choose_rendering_path(int argc, char** argv);

}  // namespace murmika::platform::qt
