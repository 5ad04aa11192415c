/*
 * Serves the page's requests to the desktop by name: the constructor fills two tables of lambdas,
 * and `call` looks a name up and runs what it finds. Operations that finish at once return a
 * CommandAnswer, which `call` passes to the reply; those that wait on the desktop receive the
 * reply itself and invoke it later. The lambdas hold references to the window, event emitter,
 * notifications and shortcuts given at construction, so these must outlive this object. Geometry
 * leaves here in physical pixels, converted from Qt's device-independent ones. Adding an operation
 * means adding a table entry; `call` stays as it is.
 */
#include "platform/qt/shell_operations.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "app/app_identity.hpp"
#include "platform/event_emitter.hpp"
#include "platform/qt/desktop_notifications.hpp"
#include "platform/qt/global_shortcuts.hpp"
#include "platform/qt/main_window.hpp"

namespace murmika::platform::qt {

namespace {

using commands::CommandAnswer;
using nlohmann::json;

// Multiplies by the pixel ratio and drops the fraction: 801 x 600 at 1.25 gives 1001.25 and 750,
// answered as 1001 and 750.
json size_of(const QSize& size, qreal scale) {
    return {{"width", static_cast<int>(size.width() * scale)},
            {"height", static_cast<int>(size.height() * scale)}};
}

// The cast truncates toward zero, so a negative coordinate, as on a monitor left of the primary
// one, moves right: -101 at 1.5 is -151.5 and becomes -151.
json position_of(const QPoint& point, qreal scale) {
    return {{"x", static_cast<int>(point.x() * scale)}, {"y", static_cast<int>(point.y() * scale)}};
}

// Scales by the ratio of the screen described, not the window's, because monitors can differ in
// density. A 1920 x 1080 screen with ratio 2 reports a size of 3840 x 2160.
json monitor_of(const QScreen* screen) {
    // Without a screen the answer is a successful JSON null, so the page has to expect null in
    // place of a monitor.
    if (screen == nullptr) return nullptr;
    const auto scale = screen->devicePixelRatio();
    return {{"name", screen->name().toStdString()},
            {"size", size_of(screen->size(), scale)},
            {"position", position_of(screen->geometry().topLeft(), scale)},
            {"scaleFactor", scale}};
}

// A missing key, a value that is not a string and `arguments` that is not an object all give an
// empty string; callers can't tell these apart from a string that was sent empty.
std::string text_argument(const json& arguments, const char* key) {
    const auto found = arguments.find(key);
    return found != arguments.end() && found->is_string() ? found->get<std::string>()
                                                          : std::string();
}

// Accepts a list under "shortcuts" or one string under "shortcut". The list wins whenever its key
// is present, even if empty: {"shortcuts": [], "shortcut": "F5"} yields nothing, while
// {"shortcut": "F5"} yields one entry. Items that are not strings are skipped, so ["F5", 7] yields
// just "F5".
std::vector<std::string> shortcut_list(const json& arguments) {
    std::vector<std::string> shortcuts;
    if (const auto found = arguments.find("shortcuts"); found != arguments.end()) {
        for (const auto& item : *found) {
            if (item.is_string()) shortcuts.push_back(item.get<std::string>());
        }
    } else if (auto single = text_argument(arguments, "shortcut"); !single.empty()) {
        shortcuts.push_back(std::move(single));
    }
    return shortcuts;
}

}  // namespace

// Some stored lambdas capture `this`, so a copy of this object would still act on the original;
// keep it in one place for its lifetime.
ShellOperations::ShellOperations(MainWindow& window, EventEmitter& events,
                                 DesktopNotifications& notifications, GlobalShortcuts& shortcuts,
                                 std::vector<std::string> launch_links)
    : window_(window),
      events_(events),
      notifications_(notifications),
      shortcuts_(shortcuts),
      launch_links_(std::move(launch_links)) {
    add_window_operations();
    add_application_operations();
    add_event_operations();
    add_notification_operations();
    add_shortcut_operations();
}

// `arguments` is borrowed for the duration of the call. A later operation must copy what it needs
// before it returns, as the shortcut registration does by building its own list.
void ShellOperations::call(const std::string& operation, const json& arguments, Reply reply) {
    // Searched first, so a name present in both tables would run the later version. `reply` is
    // moved only on a hit, which leaves it usable for the paths below.
    if (const auto later = later_operations_.find(operation); later != later_operations_.end()) {
        later->second(arguments, std::move(reply));
        return;
    }
    const auto found = operations_.find(operation);
    // An unknown name is an ordinary failed answer, so the page's request still completes instead
    // of waiting.
    if (found == operations_.end()) {
        reply(CommandAnswer::failure(operation + " is not available on this platform"));
        return;
    }
    reply(found->second(arguments));
}

void ShellOperations::add_window_operations() {
    // Capturing this reference by reference binds the lambdas to the window itself, so they stay
    // valid after this function returns.
    auto& w = window_;
    // Read on each request rather than once, because the ratio changes when the window moves to a
    // screen of another density. The lambdas below copy this helper, as it is local.
    auto scale = [&w] { return w.devicePixelRatioF(); };
    auto flag = [this](const char* name, std::function<bool()> read) {
        operations_[name] = [read](const json&) { return CommandAnswer::success(read()); };
    };
    // `act` returns nothing, so the answer is success once it has run, whether or not the window
    // system honoured the request.
    auto action = [this](const char* name, std::function<void()> act) {
        operations_[name] = [act](const json&) {
            act();
            return CommandAnswer::success();
        };
    };

    operations_["window.getAll"] = [](const json&) {
        return CommandAnswer::success(json::array({std::string(app::kMainWindowLabel)}));
    };
    operations_["window.label"] = [](const json&) {
        return CommandAnswer::success(std::string(app::kMainWindowLabel));
    };
    operations_["window.title"] = [&w](const json&) {
        return CommandAnswer::success(w.windowTitle().toStdString());
    };
    operations_["window.innerSize"] = [&w, scale](const json&) {
        return CommandAnswer::success(size_of(w.size(), scale()));
    };
    // frameGeometry includes the window frame, while the inner variants leave it out; without a
    // frame the two agree.
    operations_["window.outerSize"] = [&w, scale](const json&) {
        return CommandAnswer::success(size_of(w.frameGeometry().size(), scale()));
    };
    operations_["window.innerPosition"] = [&w, scale](const json&) {
        return CommandAnswer::success(position_of(w.geometry().topLeft(), scale()));
    };
    operations_["window.outerPosition"] = [&w, scale](const json&) {
        return CommandAnswer::success(position_of(w.frameGeometry().topLeft(), scale()));
    };
    operations_["window.scaleFactor"] = [scale](const json&) {
        return CommandAnswer::success(scale());
    };
    operations_["window.theme"] = [](const json&) {
        // Qt 6.4 has no colour-scheme hint yet; the palette's window colour tells the same.
        const bool dark = QGuiApplication::palette().window().color().lightness() < 128;
        return CommandAnswer::success(dark ? "dark" : "light");
    };
    operations_["window.cursorPosition"] = [scale](const json&) {
        return CommandAnswer::success(position_of(QCursor::pos(), scale()));
    };
    operations_["window.currentMonitor"] = [&w](const json&) {
        return CommandAnswer::success(monitor_of(w.screen()));
    };
    operations_["window.primaryMonitor"] = [](const json&) {
        return CommandAnswer::success(monitor_of(QGuiApplication::primaryScreen()));
    };
    operations_["window.availableMonitors"] = [](const json&) {
        auto list = json::array();
        for (const auto* screen : QGuiApplication::screens()) list.push_back(monitor_of(screen));
        return CommandAnswer::success(list);
    };

    flag("window.isFullscreen", [&w] { return w.isFullScreen(); });
    flag("window.isMinimized", [&w] { return w.isMinimized(); });
    flag("window.isMaximized", [&w] { return w.isMaximized(); });
    flag("window.isFocused", [&w] { return w.isActiveWindow(); });
    // Fixed answers like this one are not read from the window; a change to the window's flags
    // must be repeated here.
    flag("window.isDecorated", [] { return false; });
    flag("window.isResizable", [] { return true; });
    flag("window.isMaximizable", [] { return true; });
    flag("window.isMinimizable", [] { return true; });
    flag("window.isClosable", [] { return true; });
    flag("window.isVisible", [&w] { return w.isVisible(); });
    flag("window.isEnabled", [&w] { return w.isEnabled(); });
    flag("window.isAlwaysOnTop", [] { return false; });

    action("window.minimize", [&w] { w.showMinimized(); });
    // Clears just the minimized bit, so a window that was maximized before comes back maximized;
    // showNormal would lose that.
    action("window.unminimize", [&w] { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
    action("window.toggleMaximize", [&w] { w.isMaximized() ? w.showNormal() : w.showMaximized(); });
    action("window.show", [&w] {
        w.show();
        w.raise();
    });
    action("window.setFocus", [&w] {
        w.raise();
        w.activateWindow();
    });
    // A close request from the client's title bar hides, exactly like the system's close.
    action("window.close", [&w] { w.close(); });
    action("window.startDragging", [&w] {
        // The handle is null until the native window exists; the drag is then skipped. The window
        // system performs the move itself.
        if (auto* handle = w.windowHandle()) handle->startSystemMove();
    });
    action("window.requestUserAttention", [&w] { QApplication::alert(&w); });
    action("webview.toggleDevtools", [&w] {
        auto& page = w.page();
        if (page.devToolsPage() != nullptr) {
            page.setDevToolsPage(nullptr);
            return;
        }
        auto* tools = new QWebEngineView();  // a top-level window of its own
        // The view has no parent to delete it, so closing its window is what frees it.
        tools->setAttribute(Qt::WA_DeleteOnClose);
        tools->resize(1000, 700);
        page.setDevToolsPage(tools->page());
        tools->show();
    });
}

void ShellOperations::add_application_operations() {
    auto constant = [this](const char* name, std::string value) {
        operations_[name] = [value](const json&) { return CommandAnswer::success(value); };
    };
    constant("app.version", std::string(app::kVersion));
    constant("app.name", std::string(app::kProductName));
    constant("app.identifier", std::string(app::kIdentifier));
    constant("app.bundleType", "directory");
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    constant("app.shellVersion", std::string(app::kShellName) + " " + std::string(app::kVersion) +
                                     " (Qt " + qVersion() + ")");
    // Reading doesn't clear the links, so a reloaded page gets the same answer again. Links from
    // later launches are not added here; they arrive as events. No links is answered as null, not
    // as an empty list.
    operations_["deepLink.getCurrent"] = [this](const json&) {
        if (launch_links_.empty()) return CommandAnswer::success(nullptr);
        return CommandAnswer::success(launch_links_);
    };
}

void ShellOperations::add_event_operations() {
    // Listening is kept in the page; the host only relays events the page emits.
    operations_["event.listen"] = [](const json&) { return CommandAnswer::success(); };
    operations_["event.unlisten"] = [](const json&) { return CommandAnswer::success(); };
    // A missing or non-string event name fails before anything is emitted. An absent payload is
    // sent as null, so listeners are still called.
    auto relay = [this](const json& arguments) {
        const auto event = text_argument(arguments, "event");
        if (event.empty()) return CommandAnswer::failure("event name missing");
        events_.emit(event, arguments.value("payload", json(nullptr)));
        return CommandAnswer::success();
    };
    operations_["event.emit"] = relay;
    // Shares the relay, so a target in the arguments is not read and the event goes out as a
    // broadcast.
    operations_["event.emitTo"] = relay;
}

void ShellOperations::add_notification_operations() {
    auto& n = notifications_;
    operations_["notification.isPermissionGranted"] = [&n](const json&) {
        return CommandAnswer::success(n.available());
    };
    operations_["notification.permissionState"] = [&n](const json&) {
        return CommandAnswer::success(n.available() ? "granted" : "denied");
    };
    // Shows no prompt: it reports the same availability as the permission state.
    operations_["notification.requestPermission"] = [&n](const json&) {
        return CommandAnswer::success(n.available() ? "granted" : "denied");
    };
    operations_["notification.registerActionTypes"] = [&n](const json& arguments) {
        n.register_action_types(arguments.value("types", json::array()));
        return CommandAnswer::success();
    };
    operations_["notification.notify"] = [&n](const json& arguments) {
        // Takes the options either nested under "options" or directly as the arguments, in which
        // case the whole object is passed on.
        auto shown = n.notify(arguments.value("options", arguments));
        if (!shown) return CommandAnswer::failure(shown.error());
        return CommandAnswer::success(*shown);
    };
    auto close = [&n](const json& arguments) {
        // Entries that are not integers are skipped: [3, "4", 5.0] closes 3 alone. Without "ids"
        // nothing is closed, and the answer is still success.
        for (const auto& id : arguments.value("ids", json::array())) {
            if (id.is_number_integer()) n.close(id.get<int>());
        }
        return CommandAnswer::success();
    };
    operations_["notification.cancel"] = close;
    operations_["notification.removeActive"] = close;
    operations_["notification.getActive"] = [&n](const json&) {
        return CommandAnswer::success(n.active());
    };
    operations_["notification.getPending"] = [](const json&) {
        return CommandAnswer::success(json::array());
    };
}

void ShellOperations::add_shortcut_operations() {
    auto& s = shortcuts_;
    later_operations_["globalShortcut.register"] = [&s](const json& arguments, Reply reply) {
        // The callback may run after this call has returned, so it holds its own copy of `reply`.
        // The list gets one answer for the whole registration, not one per shortcut.
        s.register_shortcuts(shortcut_list(arguments), [reply](Result<Ok> registered) {
            reply(registered ? CommandAnswer::success()
                             : CommandAnswer::failure(registered.error()));
        });
    };
    operations_["globalShortcut.unregister"] = [&s](const json& arguments) {
        s.unregister_shortcuts(shortcut_list(arguments));
        return CommandAnswer::success();
    };
    operations_["globalShortcut.unregisterAll"] = [&s](const json&) {
        s.unregister_all();
        return CommandAnswer::success();
    };
    // Looks at the single "shortcut" key alone, unlike registering and unregistering, which also
    // take a list.
    operations_["globalShortcut.isRegistered"] = [&s](const json& arguments) {
        return CommandAnswer::success(s.is_registered(text_argument(arguments, "shortcut")));
    };
}

}  // namespace murmika::platform::qt
