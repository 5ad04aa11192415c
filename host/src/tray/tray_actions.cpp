/*
 * Turns tray clicks into window calls, a quit or an event for the client. Menu clicks are told
 * apart by entry id, and an id that matches none does nothing. Presence choices first correct the
 * check marks and then emit the event, while clicks on the icon itself only show or hide the
 * window.
 */
#include "tray/tray_actions.hpp"

#include "tray/tray_menu.hpp"
#include "tray/tray_menu_state.hpp"

namespace murmika::tray {

nlohmann::json tray_action_payload(std::string_view kind,
                                   const std::optional<std::string>& presence) {
    nlohmann::json payload = nlohmann::json::object();
    payload["kind"] = std::string(kind);
    // A missing presence is written as an explicit null, so the key stays in the payload, as it
    // does for "logout".
    payload["presence"] = presence ? nlohmann::json(*presence) : nlohmann::json(nullptr);
    return payload;
}

void show_main_window(platform::WindowControl& window) {
    // Each step on its own: a window that cannot be unminimised may still be shown and focused.
    static_cast<void>(window.unminimize());
    static_cast<void>(window.show());
    static_cast<void>(window.set_focus());
}

void emit_tray_action(platform::EventEmitter& events, std::string_view kind,
                      const std::optional<std::string>& presence) {
    events.emit(kTrayActionEvent, tray_action_payload(kind, presence));
}

void handle_presence_menu_action(TrayHost& host, std::string_view preference) {
    // The click flipped the item natively; this restores exactly one check mark.
    if (host.menu_state != nullptr) static_cast<void>(host.menu_state->set_presence(preference));
    emit_tray_action(host.events, "setPresence", std::string(preference));
}

void handle_tray_menu_click(TrayHost& host, std::string_view id) {
    if (id == kShowId) {
        show_main_window(host.window);
    } else if (id == kQuitId) {
        host.lifecycle.quit(0);
    } else if (id == kLogoutId) {
        emit_tray_action(host.events, "logout", std::nullopt);
    } else if (id == kPresenceOnlineId) {
        handle_presence_menu_action(host, "online");
    } else if (id == kPresenceIdleId) {
        handle_presence_menu_action(host, "idle");
    } else if (id == kPresenceDndId) {
        handle_presence_menu_action(host, "dnd");
    } else if (id == kPresenceOfflineId) {
        handle_presence_menu_action(host, "offline");
    }
}

void handle_tray_icon_event(TrayHost& host, const TrayIconEvent& event) {
    // Press and release arrive as separate states; acting on both would toggle the window twice in
    // one click.
    if (event.kind != TrayIconEventKind::Click || event.button != TrayMouseButton::Left ||
        event.state != TrayButtonState::Up) {
        return;
    }
    // When visibility cannot be determined, the window is shown rather than hidden, so a click can
    // still bring it up.
    const auto visible = host.window.is_visible();
    if (visible && *visible) {
        static_cast<void>(host.window.hide());
    } else {
        show_main_window(host.window);
    }
}

}  // namespace murmika::tray
