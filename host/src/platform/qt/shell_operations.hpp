#pragma once
// The granted shell operations, named by role ("window.minimize", "deepLink.getCurrent", ...).
// Called on the main thread by the script bridge after the grant check.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/command_answer.hpp"

namespace murmika::platform {
class EventEmitter;
}

namespace murmika::platform::qt {

class MainWindow;
class DesktopNotifications;
class GlobalShortcuts;

class ShellOperations {
  public:
    ShellOperations(MainWindow& window, EventEmitter& events, DesktopNotifications& notifications,
                    GlobalShortcuts& shortcuts, std::vector<std::string> launch_links);

    commands::CommandAnswer call(const std::string& operation, const nlohmann::json& arguments);

  private:
    using Operation = std::function<commands::CommandAnswer(const nlohmann::json&)>;
    void add_window_operations();
    void add_application_operations();
    void add_event_operations();
    void add_notification_operations();
    void add_shortcut_operations();

    MainWindow& window_;
    EventEmitter& events_;
    DesktopNotifications& notifications_;
    GlobalShortcuts& shortcuts_;
    std::vector<std::string> launch_links_;
    std::map<std::string, Operation, std::less<>> operations_;
};

}  // namespace murmika::platform::qt
