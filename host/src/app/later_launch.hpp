#pragma once
// A later start of the program, handed over to the running copy: the user asked for the window,
// so it comes back in front (shown, un-minimised, focused) also when the start carried no link,
// and the murmika: links it carried go to the page as the deep-link event.
#include <string>
#include <vector>

#include "platform/event_emitter.hpp"
#include "platform/window_control.hpp"

namespace murmika::app {

void handle_later_launch(platform::WindowControl& window, platform::EventEmitter& events,
                         const std::vector<std::string>& links);

}  // namespace murmika::app
