/*
 * Runs a table of start conditions through prefers_software_rendering and compares the decision.
 * Inputs are passed in as values, so no case depends on the real environment or touches it.
 */
#include <gtest/gtest.h>

#include "app/rendering_mode.hpp"

namespace murmika::app {
namespace {

struct RenderingCase {
    const char* name;
    RenderingInputs inputs;
    bool software;
};

TEST(RenderingMode, SoftwareOnlyWhenTheGpuIsOffOrMesaRendersOnTheCpu) {
    // Switches must match as whole words split at spaces or tabs: "--disable-gpu-compositing"
    // counts, while "--disable-gpu-sandbox" and "--disable-gpus" do not. For the Mesa value, "1"
    // and "True" mean on, "0" and empty mean off.
    const RenderingCase cases[] = {
        {"nothing set", {{}, "", ""}, false},
        {"engine flag", {{}, "--use-fake-device-for-media-stream --disable-gpu", ""}, true},
        {"engine flag among tabs", {{}, "--a\t--disable-gpu-compositing\t--b", ""}, true},
        {"command line", {{"murmika://invite/x", "--disable-gpu"}, "", ""}, true},
        {"a longer switch is another switch",
         {{"--disable-gpu-sandbox"}, "--disable-gpus", ""},
         false},
        {"a link that merely contains the switch", {{"murmika://x?--disable-gpu"}, "", ""}, false},
        {"Mesa forced to software", {{}, "", "1"}, true},
        {"Mesa forced, spelt as a word", {{}, "", "True"}, true},
        {"Mesa variable switched off", {{}, "", "0"}, false},
        {"Mesa variable empty", {{}, "--enable-features=X", ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prefers_software_rendering(c.inputs), c.software) << c.name;
    }
}

}  // namespace
}  // namespace murmika::app
