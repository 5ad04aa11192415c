/*
 * Answers true as soon as one of three inputs asks for software drawing: a command-line argument,
 * an engine flag or Mesa's variable. It reads only what the caller passes in, not the environment.
 */
#include "app/rendering_mode.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace murmika::app {

namespace {

constexpr std::array<std::string_view, 2> kGpuOffSwitches = {"--disable-gpu",
                                                             "--disable-gpu-compositing"};

// Compares the whole argument, so a form with a value attached, such as "--disable-gpu=1", does
// not count.
bool is_gpu_off_switch(std::string_view argument) {
    return std::find(kGpuOffSwitches.begin(), kGpuOffSwitches.end(), argument) !=
           kGpuOffSwitches.end();
}

// Mesa's reading of a boolean variable.
bool mesa_true(std::string_view value) {
    std::string lowered(value);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "TRUE" and "Y" count as true after lowering; "0", "on" and an empty value count as false.
    return lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "y";
}

}  // namespace

bool prefers_software_rendering(const RenderingInputs& inputs) {
    if (std::any_of(inputs.arguments.begin(), inputs.arguments.end(),
                    [](const std::string& argument) { return is_gpu_off_switch(argument); })) {
        return true;
    }
    // The engine splits its flags at white space.
    std::istringstream flags{std::string(inputs.engine_flags)};
    // Extraction skips runs of white space, so empty flags yield no tokens and the loop does not
    // run.
    for (std::string flag; flags >> flag;) {
        if (is_gpu_off_switch(flag)) return true;
    }
    return mesa_true(inputs.libgl_always_software);
}

}  // namespace murmika::app
