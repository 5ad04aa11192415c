#pragma once
// The tray menu: what it holds, in which order, and how it looks before the client's first sync
// (signed out: the status submenu and sign-out greyed out, "online" checked).
#include <memory>
#include <string_view>
#include <vector>

#include "tray/menu_entry.hpp"

namespace murmika::tray {

inline constexpr std::string_view kTrayIconId = "main";
inline constexpr std::string_view kTrayTooltip = "Murmika";

inline constexpr std::string_view kShowId = "show";
inline constexpr std::string_view kQuitId = "quit";
inline constexpr std::string_view kLogoutId = "logout";
inline constexpr std::string_view kPresenceOnlineId = "presence_online";
inline constexpr std::string_view kPresenceIdleId = "presence_idle";
inline constexpr std::string_view kPresenceDndId = "presence_dnd";
inline constexpr std::string_view kPresenceOfflineId = "presence_offline";

struct TrayMenu {
    // Top to bottom: show, the status submenu (with its four check items), separator, logout, quit.
    std::vector<std::shared_ptr<MenuEntry>> entries;
    std::shared_ptr<MenuEntry> status_submenu;
    std::shared_ptr<MenuEntry> logout_item;
    std::shared_ptr<MenuEntry> online_item;
    std::shared_ptr<MenuEntry> idle_item;
    std::shared_ptr<MenuEntry> dnd_item;
    std::shared_ptr<MenuEntry> offline_item;
};

TrayMenu build_tray_menu();

}  // namespace murmika::tray
