#pragma once
// System-wide shortcuts (push-to-talk) through an X11 key grab on the root window, or in Wayland
// sessions through the desktop portal when there is one. Every press and release becomes the
// page event "murmika://global-shortcut" {shortcut, state}.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/event_emitter.hpp"

struct xcb_connection_t;

namespace murmika::platform::qt {

class PortalGlobalShortcuts;

// A shortcut text ("CommandOrControl+Shift+K", "Alt+F1", "KeyV") as an X11 key and modifiers.
struct KeyChord {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
};
Result<KeyChord> parse_shortcut(const std::string& text);

class GlobalShortcuts : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    GlobalShortcuts(EventEmitter& events, QObject* parent);
    ~GlobalShortcuts() override;

    // All or nothing: a shortcut that cannot be grabbed leaves none of the list registered. The
    // answer may come later (the portal asks the user); `done` runs on the main thread.
    void register_shortcuts(const std::vector<std::string>& shortcuts,
                            std::function<void(Result<Ok>)> done);
    void unregister_shortcuts(const std::vector<std::string>& shortcuts);
    void unregister_all();
    bool is_registered(const std::string& shortcut) const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  private:
    Result<Ok> grab_shortcuts(const std::vector<std::string>& shortcuts);
    void release_grabs(const std::vector<std::string>& shortcuts);

    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        bool pressed = false;
        std::uint32_t pending_release = 0;  // timestamp of a release that may be auto-repeat
    };
    Result<std::uint8_t> keycode_for(std::uint32_t keysym) const;
    Result<Ok> grab(std::uint8_t keycode, std::uint16_t modifiers);
    void ungrab(const Grab& grab);
    void report(const std::string& shortcut, bool pressed);

    EventEmitter& events_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::map<std::string, Grab> grabs_;
    // Wayland sessions only; dropped when the session bus has no such portal.
    std::unique_ptr<PortalGlobalShortcuts> portal_;
};

}  // namespace murmika::platform::qt
