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

    using Reply = std::function<void(commands::CommandAnswer)>;
    // Answers through `reply`, at once or (for operations that wait on the desktop) later.
    void call(const std::string& operation, const nlohmann::json& arguments, Reply reply);

  private:
    using Operation = std::function<commands::CommandAnswer(const nlohmann::json&)>;
    using LaterOperation = std::function<void(const nlohmann::json&, Reply)>;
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
    std::map<std::string, LaterOperation, std::less<>> later_operations_;
};

}  // namespace murmika::platform::qt
