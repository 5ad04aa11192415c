/*
 * Holds a fixed allowlist of shell operation names and answers questions about it: the whole list,
 * whether one name is on it, and the refusal text for one that is not. The table is a compile-time
 * constant, so there is no state to set up or lock. A check here only gives an answer; the caller
 * must act on it and send the refusal.
 */
#include "app/capability_grants.hpp"

#include <algorithm>
#include <array>

namespace murmika::app {

namespace {

// Position, size, effects and always-on-top setters are deliberately absent: the client drives
// the frameless window only through drag, minimise, maximise and close.
constexpr std::array<std::string_view, 57> kGranted = {
    // window
    "window.getAll",
    "window.label",
    "window.innerPosition",
    "window.outerPosition",
    "window.innerSize",
    "window.outerSize",
    "window.scaleFactor",
    "window.title",
    "window.theme",
    "window.cursorPosition",
    "window.currentMonitor",
    "window.primaryMonitor",
    "window.availableMonitors",
    "window.isFullscreen",
    "window.isMinimized",
    "window.isMaximized",
    "window.isFocused",
    "window.isDecorated",
    "window.isResizable",
    "window.isMaximizable",
    "window.isMinimizable",
    "window.isClosable",
    "window.isVisible",
    "window.isEnabled",
    "window.isAlwaysOnTop",
    "window.minimize",
    "window.unminimize",
    "window.toggleMaximize",
    "window.show",
    "window.setFocus",
    "window.close",
    "window.startDragging",
    "window.requestUserAttention",
    // web view
    "webview.toggleDevtools",
    // events
    "event.listen",
    "event.unlisten",
    "event.emit",
    "event.emitTo",
    // application
    "app.version",
    "app.name",
    "app.identifier",
    "app.bundleType",
    "app.shellVersion",
    // notifications
    "notification.isPermissionGranted",
    "notification.requestPermission",
    "notification.permissionState",
    "notification.notify",
    "notification.registerActionTypes",
    "notification.cancel",
    "notification.removeActive",
    "notification.getActive",
    "notification.getPending",
    // deep links
    "deepLink.getCurrent",
    // global shortcuts
    "globalShortcut.register",
    "globalShortcut.unregister",
    "globalShortcut.unregisterAll",
    "globalShortcut.isRegistered",
};

}  // namespace

// The span points at static storage, so it stays valid for the whole run and callers need not copy
// it.
std::span<const std::string_view> granted_operations() {
    return kGranted;
}

// The match is exact and case-sensitive: "window.minimize" passes, "window.Minimize" does not. The
// array's declared size must equal its number of entries, because a larger size would pad it with
// empty names and an empty operation would then be granted.
bool is_granted(std::string_view operation) {
    return std::find(kGranted.begin(), kGranted.end(), operation) != kGranted.end();
}

// The window label is written into the text rather than taken from kMainWindowLabel, so the two
// have to change together.
std::string not_allowed_error(std::string_view operation) {
    return std::string(operation) + " not allowed on window main: this operation is not granted " +
           "to the client";
}

}  // namespace murmika::app
