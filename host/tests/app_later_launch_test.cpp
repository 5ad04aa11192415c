/*
 * Runs a later launch against a fake window and an event recorder, over combinations of hidden,
 * minimised and shown windows with zero, one or two links. The window must end up visible,
 * restored and focused whatever its starting state.
 */
#include <gtest/gtest.h>

#include "app/later_launch.hpp"
#include "platform_fakes.hpp"

namespace murmika::app {
namespace {

TEST(LaterLaunch, BringsTheWindowBackAndPassesOnItsLinks) {
    struct Case {
        const char* name;
        bool visible;
        bool minimized;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"hidden, no link", false, false, {}},
        {"minimised, no link", true, true, {}},
        {"hidden, one link", false, false, {"murmika://invite/abc"}},
        {"shown, two links", true, false, {"murmika://invite/a", "murmika://auth?code=1"}},
    };
    for (const auto& c : cases) {
        testing::FakeWindow window;
        window.visible = c.visible;
        window.minimized = c.minimized;
        // Starts unfocused even for the shown window, so the focus found afterwards must come from
        // the call.
        window.focused = false;
        testing::RecordingEvents events;

        handle_later_launch(window, events, c.links);

        EXPECT_TRUE(window.visible) << c.name;
        EXPECT_FALSE(window.minimized) << c.name;
        EXPECT_TRUE(window.focused) << c.name;
        const auto emitted = events.emitted();
        if (c.links.empty()) {
            EXPECT_TRUE(emitted.empty()) << c.name;
        } else {
            // Two links still make one event carrying both in order. The assertion also guards the
            // access to emitted[0].
            ASSERT_EQ(emitted.size(), 1u) << c.name;
            EXPECT_EQ(emitted[0].first, "murmika://deep-link") << c.name;
            EXPECT_EQ(emitted[0].second, nlohmann::json(c.links)) << c.name;
        }
    }
}

}  // namespace
}  // namespace murmika::app
