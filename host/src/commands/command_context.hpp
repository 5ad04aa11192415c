#pragma once
// What a command body may reach: the platform seams, the runtime and the state registered by the
// setup step. Owned by the application; outlives every command.
#include "commands/task_runtime.hpp"
#include "platform/app_lifecycle.hpp"
#include "platform/event_emitter.hpp"
#include "platform/save_dialog.hpp"
#include "platform/window_control.hpp"

namespace murmika::tray {
class TrayMenuState;
}

namespace murmika::commands {

struct CommandContext {
    TaskRuntime& runtime;
    platform::EventEmitter& events;
    platform::WindowControl& window;
    platform::SaveDialog& save_dialog;
    platform::AppLifecycle& lifecycle;
    // Registered once by the setup step, before the page can send commands; null until then.
    tray::TrayMenuState* tray_menu_state = nullptr;
};

}  // namespace murmika::commands
