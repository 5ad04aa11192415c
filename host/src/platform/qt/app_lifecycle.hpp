#pragma once
// Quitting and restarting on the main thread, letting the window's close through.
#include "platform/app_lifecycle.hpp"
#include "platform/qt/main_window.hpp"
#include "platform/qt/single_instance.hpp"

namespace murmika::platform::qt {

class QtAppLifecycle : public AppLifecycle {
  public:
    QtAppLifecycle(MainWindow& window, SingleInstance& instance)
        : window_(window), instance_(instance) {}

    void quit(int status) override;
    void restart() override;

  private:
    MainWindow& window_;
    SingleInstance& instance_;
};

}  // namespace murmika::platform::qt
