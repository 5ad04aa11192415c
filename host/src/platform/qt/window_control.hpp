#pragma once
// The core's view of the main window, carried out on the main thread.
#include "platform/qt/main_window.hpp"
#include "platform/window_control.hpp"

namespace murmika::platform::qt {

class QtWindowControl : public WindowControl {
  public:
    explicit QtWindowControl(MainWindow& window) : window_(window) {}

    Result<Ok> show() override;
    Result<Ok> hide() override;
    Result<Ok> unminimize() override;
    Result<Ok> set_focus() override;
    Result<bool> is_visible() override;
    Result<bool> is_minimized() override;
    Result<bool> is_focused() override;

  private:
    MainWindow& window_;
};

}  // namespace murmika::platform::qt
