/*
 * Checks two decisions made from plain strings: which start arguments count as deep links, and
 * which bridge calls the page may make. Both are tables of accepted and refused examples without
 * shared state.
 */
#include <gtest/gtest.h>

#include "app/capability_grants.hpp"
#include "app/deep_links.hpp"

namespace murmika::app {
namespace {

TEST(DeepLinks, OnlyMurmikaLinksAreTakenFromTheArguments) {
    // The scheme matches in any case and the link keeps its spelling and order. A bare "murmika:"
    // and the longer scheme "murmikax" are both left out.
    const auto links = deep_links_in({"--no-sandbox", "murmika://invite/abc", "https://x.example",
                                      "MURMIKA://auth?code=1", "murmika:", "murmikax://a"});
    EXPECT_EQ(links, (std::vector<std::string>{"murmika://invite/abc", "MURMIKA://auth?code=1"}));
    EXPECT_FALSE(is_deep_link("murmika:" + std::string(5000, 'a')));
}

TEST(CapabilityGrants, WindowDrivingIsGrantedButNotReshaping) {
    for (const char* granted : {"window.minimize", "window.toggleMaximize", "window.startDragging",
                                "window.close", "window.isFocused", "deepLink.getCurrent",
                                "notification.notify", "globalShortcut.register", "event.emit"}) {
        EXPECT_TRUE(is_granted(granted)) << granted;
    }
    for (const char* refused :
         {"window.setSize", "window.setPosition", "window.setEffects", "window.setAlwaysOnTop",
          "window.setDecorations", "updater.check", "shell.open", "window.setMinSize"}) {
        EXPECT_FALSE(is_granted(refused)) << refused;
    }
    // Finding the text at position 0 pins the start of the message and leaves its ending free.
    EXPECT_EQ(not_allowed_error("window.setSize").rfind("window.setSize not allowed", 0), 0u);
}

}  // namespace
}  // namespace murmika::app
