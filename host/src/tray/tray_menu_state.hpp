#pragma once
// The tray entries the client's state drives: registered once at setup, then only read (the
// entries themselves change, on the main thread).
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "tray/tray_menu.hpp"

namespace murmika::tray {

inline constexpr const char* kTrayUpdateFailed = "Tray menüsü güncellenemedi.";

// "online", "idle", "dnd", "offline"; anything else counts as "online" and is logged.
std::string_view normalise_presence(std::string_view preference);

class TrayMenuState {
  public:
    explicit TrayMenuState(const TrayMenu& menu);

    // Checks exactly the item of `preference` (after normalising); the first failing item ends
    // the change, leaving the items after it as they were.
    Result<Ok> set_presence(std::string_view preference) const;

    const std::shared_ptr<MenuEntry> status_submenu;
    const std::shared_ptr<MenuEntry> logout_item;
    const std::shared_ptr<MenuEntry> online_item;
    const std::shared_ptr<MenuEntry> idle_item;
    const std::shared_ptr<MenuEntry> dnd_item;
    const std::shared_ptr<MenuEntry> offline_item;
};

// The body of the sync command: enabled states from `is_authenticated`, then the presence.
Result<Ok> sync_tray_menu_state(const TrayMenuState& state, bool is_authenticated,
                                std::string_view presence_preference);

}  // namespace murmika::tray
