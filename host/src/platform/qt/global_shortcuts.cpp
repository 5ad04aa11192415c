/*
 * Binds system-wide shortcuts and reports their presses and releases to the page, by one of two
 * routes. In a Wayland session the desktop portal is asked first; without a portal the keys are
 * grabbed on the X11 root window. For a grab the text is parsed into modifiers and a keysym, the
 * keysym is looked up in the keyboard layout, and the result is kept in grabs_ under the original
 * text. The native event filter matches key events against grabs_, and a timer tells real releases
 * from auto-repeat.
 */
#include "platform/qt/global_shortcuts.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "app/app_identity.hpp"
#include "platform/qt/portal_global_shortcuts.hpp"

namespace murmika::platform::qt {

namespace {

// Lock and NumLock change the reported state; a grab is made for every combination of them.
constexpr std::array<std::uint16_t, 4> kIgnoredModifierSets = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a shortcut can name. Masking with them strips the lock keys and the pointer
// buttons, which X11 reports in the same field: Ctrl with NumLock on arrives as 4 | 16 = 20 and is
// compared as 4.
constexpr std::uint16_t kRelevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// X11 auto-repeat sends release+press pairs; a release not followed by a press within this
// time is a real release.
constexpr int kAutoRepeatWindowMs = 40;

struct NamedKey {
    const char* name;
    std::uint32_t keysym;
};

// Names are in lower case because keysym_for() lowers its input before comparing. The array size
// must match the entries: a larger one would leave null names, which that comparison cannot take.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"space", 0x20},         {"enter", 0xff0d},     {"return", 0xff0d},    {"tab", 0xff09},
    {"escape", 0xff1b},      {"esc", 0xff1b},       {"backspace", 0xff08}, {"delete", 0xffff},
    {"insert", 0xff63},      {"home", 0xff50},      {"end", 0xff57},       {"pageup", 0xff55},
    {"pagedown", 0xff56},    {"arrowup", 0xff52},   {"up", 0xff52},        {"arrowdown", 0xff54},
    {"down", 0xff54},        {"arrowleft", 0xff51}, {"left", 0xff51},      {"arrowright", 0xff53},
    {"right", 0xff53},       {"capslock", 0xffe5},  {"pause", 0xff13},     {"scrolllock", 0xff14},
    {"printscreen", 0xff61}, {"backquote", 0x60},
}};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Tries a single character first, then web key codes, function keys and finally the name table.
Result<std::uint32_t> keysym_for(const std::string& key) {
    const auto name = lower(key);
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
        // X11 keysyms of printable ASCII characters equal their character codes. "K" is lowered
        // first and gives 0x6b, the unshifted key.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0]));
    }
    // Web key codes: KeyA, Digit1, Numpad0.
    if (name.size() == 4 && name.rfind("key", 0) == 0 && std::isalpha(name[3])) {
        return static_cast<std::uint32_t>(name[3]);
    }
    if (name.size() == 6 && name.rfind("digit", 0) == 0 && std::isdigit(name[5])) {
        return static_cast<std::uint32_t>(name[5]);
    }
    if (name.size() == 7 && name.rfind("numpad", 0) == 0 && std::isdigit(name[6])) {
        // Keypad digits have keysyms of their own, so Numpad7 gives 0xffb7 and does not stand for
        // the 7 in the top row.
        return 0xffb0 + static_cast<std::uint32_t>(name[6] - '0');
    }
    if (name.size() >= 2 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(c); })) {
        const int number = std::atoi(name.c_str() + 1);
        // Function keys are numbered in sequence: F1 is 0xffbe and F12 is 0xffbe + 11 = 0xffc9.
        // F25 falls through and ends as an unknown key.
        if (number >= 1 && number <= 24) return 0xffbe + static_cast<std::uint32_t>(number - 1);
    }
    for (const auto& named : kNamedKeys) {
        if (name == named.name) return named.keysym;
    }
    return fail("unknown key " + key);
}

}  // namespace

// Modifiers and the key may come in any order and any case. Repeating a modifier changes nothing,
// as the bits are OR-ed, and a key without modifiers is accepted.
Result<KeyChord> parse_shortcut(const std::string& text) {
    KeyChord chord;
    std::string rest = text;
    bool have_key = false;
    while (!rest.empty()) {
        // The search starts at 1 so that a leading "+" is read as a key. "Ctrl++" splits at index
        // 4 into "Ctrl" and "+"; the second round finds no further separator and takes "+" as the
        // key.
        const auto plus = rest.find('+', 1);  // a lone "+" key is allowed at the end
        const auto part = rest.substr(0, plus);
        rest = plus == std::string::npos ? std::string() : rest.substr(plus + 1);
        const auto name = lower(part);
        if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" ||
            name == "ctrl") {
            chord.modifiers |= XCB_MOD_MASK_CONTROL;
        } else if (name == "shift") {
            chord.modifiers |= XCB_MOD_MASK_SHIFT;
        } else if (name == "alt" || name == "option") {
            chord.modifiers |= XCB_MOD_MASK_1;
        } else if (name == "super" || name == "meta" || name == "command" || name == "cmd") {
            chord.modifiers |= XCB_MOD_MASK_4;
        } else {
            if (have_key) return fail("shortcut " + text + " names more than one key");
            auto keysym = keysym_for(part);
            if (!keysym) return fail(keysym.error());
            chord.keysym = *keysym;
            have_key = true;
        }
    }
    // Reached for an empty text, for modifiers alone and for a trailing separator as in "Ctrl+".
    if (!have_key) return fail("shortcut " + text + " names no key");
    return chord;
}

GlobalShortcuts::GlobalShortcuts(EventEmitter& events, QObject* parent)
    : QObject(parent), events_(events) {
    // The interface is null when Qt does not run on X11. connection_ then stays null, which the
    // grabbing code and the destructor check.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection_ = x11->connection();
        const auto* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        // Grabbed keys are delivered to the root window, which is no Qt window, so they can only
        // be seen in the raw event stream.
        qGuiApp->installNativeEventFilter(this);
    }
    // Independent of the check above: under XWayland both the X11 connection and the portal exist.
    if (PortalGlobalShortcuts::wayland_session()) {
        portal_ = std::make_unique<PortalGlobalShortcuts>(events_, this);
    }
}

GlobalShortcuts::~GlobalShortcuts() {
    if (connection_ != nullptr) qGuiApp->removeNativeEventFilter(this);
}

// Needs a connection; grab_shortcuts() checks that before calling. The layout is read anew on each
// call, but a grab already made keeps its keycode.
Result<std::uint8_t> GlobalShortcuts::keycode_for(std::uint32_t keysym) const {
    const auto* setup = xcb_get_setup(connection_);
    const auto first = setup->min_keycode;
    // X11 keycodes start at 8 or higher, so the count fits: 8 to 255 gives 248.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr),
        &std::free);
    if (!mapping) return fail("the keyboard layout could not be read");
    const auto* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per_code = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < per_code; ++column) {
            // The reply is one flat table with per_code keysyms for each keycode. With first = 8
            // and per_code = 7, entries 210 to 216 belong to code 30, which is keycode 38. The
            // lowest keycode with the keysym in any column wins.
            if (keysyms[code * per_code + column] == keysym) {
                return static_cast<std::uint8_t>(first + code);
            }
        }
    }
    return fail("this key is not on the keyboard");
}

// Takes all four lock combinations or none. Ctrl (4) is grabbed as 4, 6, 20 and 22, because X11
// matches the modifier state exactly.
Result<Ok> GlobalShortcuts::grab(std::uint8_t keycode, std::uint16_t modifiers) {
    for (const auto ignored : kIgnoredModifierSets) {
        // owner_events off: the release must reach the root window too, not whichever of our
        // windows has the focus.
        const auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers | ignored,
                                                 keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict on this request; the error it returns belongs to the
        // caller and has to be freed.
        if (auto* error = xcb_request_check(connection_, cookie)) {
            std::free(error);
            // Gives back the combinations that succeeded before this one. Ungrabbing one that was
            // not grabbed has no effect in X11.
            ungrab(Grab{keycode, modifiers});
            return fail("another application already uses this shortcut");
        }
    }
    return Ok{};
}

void GlobalShortcuts::ungrab(const Grab& grab) {
    for (const auto ignored : kIgnoredModifierSets) {
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers | ignored);
    }
    // xcb buffers requests, so without the flush the keys could stay taken until something else is
    // sent.
    xcb_flush(connection_);
}

// Without a portal `done` runs before this returns; with one it runs when the portal answers.
void GlobalShortcuts::register_shortcuts(const std::vector<std::string>& shortcuts,
                                         std::function<void(Result<Ok>)> done) {
    if (!portal_) {
        done(grab_shortcuts(shortcuts));
        return;
    }
    // Starts from what is already bound, because the portal is handed the complete list and not
    // just the additions.
    auto wanted = portal_->bound();
    for (const auto& text : shortcuts) {
        if (std::find(wanted.begin(), wanted.end(), text) == wanted.end()) wanted.push_back(text);
    }
    // The list is captured by value, as the caller's reference may be gone by the time of the
    // answer.
    portal_->bind(wanted, [this, shortcuts, done](PortalGlobalShortcuts::Outcome outcome,
                                                  const std::string& detail) {
        using Outcome = PortalGlobalShortcuts::Outcome;
        switch (outcome) {
            case Outcome::bound:
                done(Ok{});
                return;
            case Outcome::unavailable:
                // No portal on this bus: the X11 grab is what is left (it sees keys while an
                // X11 window has the focus under XWayland).
                // Deleted later: this answer is still running inside the portal's own call.
                portal_.release()->deleteLater();
                // portal_ is null from here on, so later registrations go straight to the X11
                // grabs.
                done(grab_shortcuts(shortcuts));
                return;
            case Outcome::refused:
                done(fail(std::string("The desktop did not allow the shortcut.")));
                return;
            case Outcome::failed:
                done(fail("The desktop could not bind the shortcut: " + detail));
                return;
        }
    });
}

// All or nothing: if one shortcut fails, those added by this call are released again. Shortcuts
// held before the call are skipped, stay out of `added` and so survive the failure.
Result<Ok> GlobalShortcuts::grab_shortcuts(const std::vector<std::string>& shortcuts) {
    if (connection_ == nullptr) {
        return fail("Global shortcuts are not available in this desktop session.");
    }
    std::vector<std::string> added;
    for (const auto& text : shortcuts) {
        if (grabs_.count(text) != 0) continue;
        auto chord = parse_shortcut(text);
        // Both start as failures so that each step runs only if the one before it succeeded. The
        // first step that failed then supplies the reason below.
        Result<std::uint8_t> keycode = fail(std::string());
        Result<Ok> grabbed = fail(std::string());
        if (chord) keycode = keycode_for(chord->keysym);
        if (keycode) grabbed = grab(*keycode, chord->modifiers);
        if (!chord || !keycode || !grabbed) {
            release_grabs(added);
            const auto& reason =
                !chord ? chord.error() : (!keycode ? keycode.error() : grabbed.error());
            return fail("Shortcut " + text + " could not be registered: " + reason);
        }
        grabs_[text] = Grab{*keycode, chord->modifiers};
        added.push_back(text);
    }
    xcb_flush(connection_);
    return Ok{};
}

// Covers both routes, since a shortcut may sit in grabs_ or with the portal. Texts that are not
// registered are ignored.
void GlobalShortcuts::unregister_shortcuts(const std::vector<std::string>& shortcuts) {
    release_grabs(shortcuts);
    if (!portal_) return;
    auto remaining = portal_->bound();
    const auto before = remaining.size();
    std::erase_if(remaining, [&shortcuts](const std::string& text) {
        return std::find(shortcuts.begin(), shortcuts.end(), text) != shortcuts.end();
    });
    // The portal is asked again only if something was removed; its answer is not passed on.
    if (remaining.size() != before) portal_->bind(remaining, [](auto, const auto&) {});
}

void GlobalShortcuts::release_grabs(const std::vector<std::string>& shortcuts) {
    for (const auto& text : shortcuts) {
        const auto found = grabs_.find(text);
        if (found == grabs_.end()) continue;
        ungrab(found->second);
        grabs_.erase(found);
    }
}

void GlobalShortcuts::unregister_all() {
    // ungrab() leaves the map alone, so calling it while iterating is fine; the entries go
    // afterwards.
    for (const auto& [text, grab] : grabs_) ungrab(grab);
    grabs_.clear();
    if (portal_ && !portal_->bound().empty()) portal_->bind({}, [](auto, const auto&) {});
}

// Compares the text as it was registered, not the parsed chord: "Ctrl+K" does not find
// "Control+K".
bool GlobalShortcuts::is_registered(const std::string& shortcut) const {
    if (portal_) {
        const auto& bound = portal_->bound();
        if (std::find(bound.begin(), bound.end(), shortcut) != bound.end()) return true;
    }
    return grabs_.count(shortcut) != 0;
}

void GlobalShortcuts::report(const std::string& shortcut, bool pressed) {
    events_.emit(std::string(app::kGlobalShortcutEvent),
                 {{"shortcut", shortcut}, {"state", pressed ? "Pressed" : "Released"}});
}

// Returning false passes the event on to Qt; true consumes it.
bool GlobalShortcuts::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || grabs_.empty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is cleared before the type is
    // compared.
    const auto kind = event->response_type & ~0x80;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    // Press and release events share one layout in xcb, so this cast serves both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Keys typed into the application's own windows name that window here and are left to Qt.
    if (key->event != root_) return false;
    const auto modifiers = static_cast<std::uint16_t>(key->state & kRelevantModifiers);
    for (auto& [text, grab] : grabs_) {
        if (grab.keycode != key->detail) continue;
        // A release counts whatever the modifiers are by then: people let go of Ctrl first.
        if (kind == XCB_KEY_PRESS ? grab.modifiers != modifiers : !grab.pressed) continue;
        if (kind == XCB_KEY_PRESS) {
            // Auto-repeat gives the release and the press that follows the same timestamp.
            // Clearing the mark makes the waiting timer do nothing, so a held key reports one
            // "Pressed" and no "Released" in between.
            if (grab.pending_release == key->time) {
                grab.pending_release = 0;  // auto-repeat: the key never went up
            } else if (!grab.pressed) {
                grab.pressed = true;
                report(text, true);
            }
        } else {
            // Nothing is reported yet; the release is only noted until the timer decides whether
            // it was real.
            grab.pending_release = key->time;
            const auto name = text;
            const auto time = key->time;
            // The grab is looked up again by name because it may have been unregistered while the
            // timer ran. The time must still match, so a timer from an earlier release cannot end
            // a later one. Passing `this` as context cancels the call if the object is destroyed.
            QTimer::singleShot(kAutoRepeatWindowMs, this, [this, name, time] {
                const auto found = grabs_.find(name);
                if (found == grabs_.end() || found->second.pending_release != time) return;
                found->second.pending_release = 0;
                found->second.pressed = false;
                report(name, false);
            });
        }
        return true;
    }
    return false;
}

}  // namespace murmika::platform::qt
