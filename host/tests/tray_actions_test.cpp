/*
 * Drives the tray's click handlers with a fake that stands in for the window, the event emitter
 * and the application at once. Each case builds a TrayHost around a fresh fake, delivers one menu
 * id or icon event, and compares the ordered record of calls and emitted events. Menu clicks are
 * also checked against a real menu, since choosing a presence moves the check mark as well as
 * telling the page.
 */
#include "tray/tray_actions.hpp"

#include <gtest/gtest.h>

#include "tray/tray_menu.hpp"
#include "tray/tray_menu_state.hpp"

namespace murmika::tray {
namespace {

// Records what the tray asked of the window, the page and the application.
class FakeDesktop : public platform::WindowControl,
                    public platform::EventEmitter,
                    public platform::AppLifecycle {
  public:
    // The assignment inside the argument is what changes the flag. It is evaluated before step
    // runs, so the flag changes even when step answers with a failure.
    Result<Ok> show() override { return step("show", visible = true); }
    Result<Ok> hide() override { return step("hide", visible = false); }
    Result<Ok> unminimize() override { return step("unminimize", minimized = false); }
    Result<Ok> set_focus() override { return step("focus", true); }
    Result<bool> is_visible() override {
        // An error here is different from "hidden": the caller has to choose what to do without an
        // answer.
        if (visibility_unknown) return fail("no answer");
        return visible;
    }
    Result<bool> is_minimized() override { return minimized; }
    Result<bool> is_focused() override { return true; }
    void emit(const std::string& event, const nlohmann::json& payload) override {
        // Name and payload are joined by a space. dump() writes the keys in sorted order, so kind
        // comes before presence in the expected texts.
        events.push_back(event + " " + payload.dump());
    }
    void quit(int status) override { calls.push_back("quit " + std::to_string(status)); }
    void restart() override { calls.push_back("restart"); }

    bool visible = true;
    bool minimized = false;
    bool visibility_unknown = false;
    bool unminimize_fails = false;
    std::vector<std::string> calls;
    std::vector<std::string> events;

  private:
    // The name is recorded before the failure is decided, so a refused call still appears in
    // calls. The unnamed bool exists to carry the callers' assignments.
    Result<Ok> step(const char* name, bool) {
        calls.emplace_back(name);
        if (unminimize_fails && std::string(name) == "unminimize") return fail("refused");
        return Ok{};
    }
};

TEST(TrayActions, MenuClicks) {
    struct Case {
        const char* id;
        std::vector<std::string> calls;
        std::vector<std::string> events;
        const char* checked;  // presence item checked afterwards
    };
    // Showing, quitting and logging out leave the presence mark on online. The last two ids belong
    // to no action and must cause neither a call nor an event.
    const Case cases[] = {
        {"show", {"unminimize", "show", "focus"}, {}, "online"},
        {"quit", {"quit 0"}, {}, "online"},
        {"logout", {}, {R"(murmika://tray-action {"kind":"logout","presence":null})"}, "online"},
        {"presence_dnd",
         {},
         {R"(murmika://tray-action {"kind":"setPresence","presence":"dnd"})"},
         "dnd"},
        {"presence_idle",
         {},
         {R"(murmika://tray-action {"kind":"setPresence","presence":"idle"})"},
         "idle"},
        {"presence_offline",
         {},
         {R"(murmika://tray-action {"kind":"setPresence","presence":"offline"})"},
         "offline"},
        {"presence_online",
         {},
         {R"(murmika://tray-action {"kind":"setPresence","presence":"online"})"},
         "online"},
        {"main", {}, {}, "online"},
        {"", {}, {}, "online"},
    };
    for (const auto& c : cases) {
        // A new menu for each case starts with online checked, so a mark left by an earlier click
        // cannot hide a missing change.
        const TrayMenu menu = build_tray_menu();
        const TrayMenuState state(menu);
        FakeDesktop desktop;
        TrayHost host{desktop, desktop, desktop, &state};
        handle_tray_menu_click(host, c.id);
        EXPECT_EQ(desktop.calls, c.calls) << c.id;
        EXPECT_EQ(desktop.events, c.events) << c.id;
        // Counting the marks catches a new one being set without the old one being cleared; the
        // check inside the loop alone would accept no mark at all.
        int checked = 0;
        for (const auto& item : menu.status_submenu->children()) {
            checked += item->checked();
            if (item->checked()) {
                EXPECT_EQ(item->id(), std::string("presence_") + c.checked);
            }
        }
        EXPECT_EQ(checked, 1) << c.id;
    }
}

TEST(TrayActions, PresenceIsForwardedEvenBeforeTheStateIsRegistered) {
    FakeDesktop desktop;
    // The state pointer may be null. The click then has no check marks to move, but the page must
    // still be told.
    TrayHost host{desktop, desktop, desktop, nullptr};
    handle_tray_menu_click(host, "presence_idle");
    EXPECT_EQ(desktop.events,
              std::vector<std::string>{
                  R"(murmika://tray-action {"kind":"setPresence","presence":"idle"})"});
}

TEST(TrayActions, LeftClickAtReleaseTogglesTheWindow) {
    using Kind = TrayIconEventKind;
    using Button = TrayMouseButton;
    using State = TrayButtonState;
    struct Case {
        TrayIconEvent event;
        bool visible;
        bool visibility_unknown;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> shown{"unminimize", "show", "focus"};
    // A released left button hides a visible window and shows a hidden one. The third row is
    // visible but cannot say so, and is shown rather than hidden. The press, the other buttons and
    // the other event kinds do nothing, so one physical click toggles once.
    const Case cases[] = {
        {{Kind::Click, Button::Left, State::Up}, true, false, {"hide"}},
        {{Kind::Click, Button::Left, State::Up}, false, false, shown},
        {{Kind::Click, Button::Left, State::Up}, true, true, shown},
        {{Kind::Click, Button::Left, State::Down}, true, false, {}},
        {{Kind::Click, Button::Right, State::Up}, true, false, {}},
        {{Kind::Click, Button::Middle, State::Up}, false, false, {}},
        {{Kind::DoubleClick, Button::Left, State::Up}, false, false, {}},
        {{Kind::Enter, Button::Left, State::Up}, false, false, {}},
        {{Kind::Move, Button::Left, State::Up}, false, false, {}},
        {{Kind::Leave, Button::Left, State::Up}, false, false, {}},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        desktop.visible = c.visible;
        desktop.visibility_unknown = c.visibility_unknown;
        TrayHost host{desktop, desktop, desktop, nullptr};
        handle_tray_icon_event(host, c.event);
        EXPECT_EQ(desktop.calls, c.calls);
    }
}

TEST(TrayActions, ShowingGoesOnWhenAStepFails) {
    FakeDesktop desktop;
    desktop.visible = false;
    desktop.minimized = true;
    // The failing step is the first of the three, so the expected list proves that the later two
    // do not depend on it.
    desktop.unminimize_fails = true;
    show_main_window(desktop);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

}  // namespace
}  // namespace murmika::tray
