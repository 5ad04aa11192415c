/*
 * Builds the tray menu's model in its starting state. The entries are shared pointers, so the
 * named members of TrayMenu and the lists that hold the same items refer to one object, and a
 * change through either is seen by both. No native entry is attached yet.
 */
#include "tray/tray_menu.hpp"

#include <string>

namespace murmika::tray {
namespace {

std::shared_ptr<MenuEntry> entry(MenuEntryKind kind, std::string_view id, std::string_view label,
                                 bool enabled, bool checked = false) {
    return std::make_shared<MenuEntry>(kind, std::string(id), std::string(label), enabled, checked);
}

}  // namespace

TrayMenu build_tray_menu() {
    TrayMenu menu;
    auto show = entry(MenuEntryKind::Item, kShowId, "Murmika'i Göster", true);
    // Online starts as the one checked presence; the other three rely on entry()'s default of
    // unchecked.
    menu.online_item = entry(MenuEntryKind::CheckItem, kPresenceOnlineId, "Çevrim içi", true, true);
    menu.idle_item = entry(MenuEntryKind::CheckItem, kPresenceIdleId, "Dışarıda", true);
    menu.dnd_item = entry(MenuEntryKind::CheckItem, kPresenceDndId, "Meşgul", true);
    menu.offline_item = entry(MenuEntryKind::CheckItem, kPresenceOfflineId, "Çevrim dışı", true);
    // The submenu starts disabled, like the logout item below, though its children are enabled.
    menu.status_submenu = entry(MenuEntryKind::Submenu, "", "Durum değiştir", false);
    for (const auto& item : {menu.online_item, menu.idle_item, menu.dnd_item, menu.offline_item}) {
        menu.status_submenu->append(item);
    }
    auto separator = entry(MenuEntryKind::Separator, "", "", true);
    menu.logout_item = entry(MenuEntryKind::Item, kLogoutId, "Çıkış yap", false);
    auto quit = entry(MenuEntryKind::Item, kQuitId, "Uygulamayı kapat", true);
    menu.entries = {show, menu.status_submenu, separator, menu.logout_item, quit};
    return menu;
}

}  // namespace murmika::tray
