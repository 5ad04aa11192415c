#pragma once
// Ending and restarting the application (tray quit, installed update).
namespace murmika::platform {

class AppLifecycle {
  public:
    virtual ~AppLifecycle() = default;
    // Leaves the event loop with `status`; the window lets this close through.
    virtual void quit(int status) = 0;
    // Starts a fresh copy of the installed executable, then quits with status 0.
    virtual void restart() = 0;
};

}  // namespace murmika::platform
