#include <gtest/gtest.h>

#include "shortcuts/portal_trigger.hpp"

namespace {

using murmika::shortcuts::portal_trigger_for;

TEST(PortalTrigger, TranslatesTheClientsShortcutTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"Alt+Shift+V", "ALT+SHIFT+v"},
        {"CommandOrControl+Shift+K", "CTRL+SHIFT+k"},
        {"Space", "space"},
        {"CommandOrControl+F12", "CTRL+F12"},
        {"Alt+PageDown", "ALT+Page_Down"},
        {"Enter", "Return"},
        {"7", "7"},
        // Modifiers always come out in the portal's order, whatever order they came in.
        {"Shift+CommandOrControl+Up", "CTRL+SHIFT+Up"},
    };
    for (const auto& [shortcut, trigger] : cases) {
        const auto result = portal_trigger_for(shortcut);
        ASSERT_TRUE(result) << shortcut << ": " << result.error();
        EXPECT_EQ(*result, trigger) << shortcut;
    }
}

TEST(PortalTrigger, RefusesWhatNamesNoSingleKnownKey) {
    for (const char* shortcut : {"", "Alt+Shift", "Alt+Banana", "A+B", "F25", "Ctrl+"}) {
        EXPECT_FALSE(portal_trigger_for(shortcut)) << shortcut;
    }
}

}  // namespace
