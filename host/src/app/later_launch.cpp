/*
 * Brings the window back first, then sends all the links together in one event, or no event
 * without links.
 */
#include "app/later_launch.hpp"

#include "app/app_identity.hpp"
#include "tray/tray_actions.hpp"

namespace murmika::app {

void handle_later_launch(platform::WindowControl& window, platform::EventEmitter& events,
                         const std::vector<std::string>& links) {
    tray::show_main_window(window);
    if (!links.empty()) events.emit(std::string(kDeepLinkEvent), links);
}

}  // namespace murmika::app
