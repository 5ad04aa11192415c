/*
 * Carries the client's sign-in state and presence into the tray entries. The sync function sets
 * the enabled flags first, then passes the preference to set_presence, which normalises it and
 * updates the check marks. TrayMenuState shares ownership of the menu's entries, so a change made
 * here is a change to the menu itself.
 */
#include "tray/tray_menu_state.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/host_log.hpp"

namespace murmika::tray {

// The answer views a string literal, so it outlives the text behind `preference`.
std::string_view normalise_presence(std::string_view preference) {
    for (std::string_view known : {"online", "idle", "dnd", "offline"}) {
        if (preference == known) return known;
    }
    // Dumping as JSON escapes line breaks, and the replace handler substitutes invalid UTF-8 where
    // the default one would throw.
    const std::string quoted = nlohmann::json(std::string(preference))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    log_warning("unknown presence preference received: " + quoted);
    return "online";
}

TrayMenuState::TrayMenuState(const TrayMenu& menu)
    : status_submenu(menu.status_submenu),
      logout_item(menu.logout_item),
      online_item(menu.online_item),
      idle_item(menu.idle_item),
      dnd_item(menu.dnd_item),
      offline_item(menu.offline_item) {}

Result<Ok> TrayMenuState::set_presence(std::string_view preference) const {
    const std::string_view presence = normalise_presence(preference);
    const std::array<std::pair<const std::shared_ptr<MenuEntry>*, std::string_view>, 4> items{{
        {&online_item, "online"},
        {&idle_item, "idle"},
        {&dnd_item, "dnd"},
        {&offline_item, "offline"},
    }};
    // Unchosen items are written too, which clears the old mark: "idle" gives false, true, false,
    // false.
    for (const auto& [item, value] : items) {
        if (auto applied = (*item)->set_checked(presence == value); !applied) return applied;
    }
    return Ok{};
}

Result<Ok> sync_tray_menu_state(const TrayMenuState& state, bool is_authenticated,
                                std::string_view presence_preference) {
    if (!state.status_submenu->set_enabled(is_authenticated)) return fail(kTrayUpdateFailed);
    if (!state.logout_item->set_enabled(is_authenticated)) return fail(kTrayUpdateFailed);
    if (!state.set_presence(presence_preference)) return fail(kTrayUpdateFailed);
    return Ok{};
}

}  // namespace murmika::tray
