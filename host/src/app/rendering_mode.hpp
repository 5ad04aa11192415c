#pragma once
// Whether the window should draw without OpenGL.
//
// When the engine's GPU use is off (`--disable-gpu` or `--disable-gpu-compositing`, in the engine
// flags or on the command line) or Mesa is told to render on the CPU, the page is already drawn in
// software; an OpenGL scene graph under it would only copy finished frames through a software GL
// driver (llvmpipe), which costs about 100 MB and holds the first document request back by
// ~150 ms.
#include <string>
#include <string_view>
#include <vector>

namespace murmika::app {

struct RenderingInputs {
    std::vector<std::string> arguments;      // the command line, without the program name
    std::string_view engine_flags;           // QTWEBENGINE_CHROMIUM_FLAGS
    std::string_view libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
};

bool prefers_software_rendering(const RenderingInputs& inputs);

}  // namespace murmika::app
