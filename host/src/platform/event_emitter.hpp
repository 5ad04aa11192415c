#pragma once
// Host events delivered to the page ("murmika://tray-action", "murmika://updater-progress", ...).
#include <nlohmann/json.hpp>
#include <string>

namespace murmika::platform {

class EventEmitter {
  public:
    virtual ~EventEmitter() = default;
    // Safe from any thread; the payload reaches every listener of `event` in the page.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
};

}  // namespace murmika::platform
