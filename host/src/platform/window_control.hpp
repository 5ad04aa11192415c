#pragma once
// The main window as the core sees it. Every call is safe from any thread: the platform layer
// carries it out on the main thread.
#include "core/result.hpp"

namespace murmika::platform {

class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual Result<Ok> show() = 0;
    virtual Result<Ok> hide() = 0;
    virtual Result<Ok> unminimize() = 0;
    virtual Result<Ok> set_focus() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_minimized() = 0;
    virtual Result<bool> is_focused() = 0;
};

}  // namespace murmika::platform
