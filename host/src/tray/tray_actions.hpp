#pragma once
// What tray clicks do. The host forwards sign-out and presence choices to the client as
// "murmika://tray-action" and decides nothing itself; showing the window and quitting are its own.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_lifecycle.hpp"
#include "platform/event_emitter.hpp"
#include "platform/window_control.hpp"

namespace murmika::tray {

class TrayMenuState;

inline constexpr const char* kTrayActionEvent = "murmika://tray-action";

// What the tray handlers reach; lives as long as the tray icon.
struct TrayHost {
    platform::WindowControl& window;
    platform::EventEmitter& events;
    platform::AppLifecycle& lifecycle;
    const TrayMenuState* menu_state = nullptr;
};

// {"kind": ..., "presence": ... or null}, both keys always present.
nlohmann::json tray_action_payload(std::string_view kind,
                                   const std::optional<std::string>& presence);

void show_main_window(platform::WindowControl& window);
void emit_tray_action(platform::EventEmitter& events, std::string_view kind,
                      const std::optional<std::string>& presence);
void handle_presence_menu_action(TrayHost& host, std::string_view preference);

// A click on the menu entry `id`.
void handle_tray_menu_click(TrayHost& host, std::string_view id);

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class TrayMouseButton { Left, Right, Middle };
enum class TrayButtonState { Up, Down };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::Click;
    TrayMouseButton button = TrayMouseButton::Left;
    TrayButtonState state = TrayButtonState::Up;
};

// Only a left click, at its release, does something: it hides a visible window and shows a
// hidden one.
void handle_tray_icon_event(TrayHost& host, const TrayIconEvent& event);

}  // namespace murmika::tray
