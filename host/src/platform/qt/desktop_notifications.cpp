/*
 * Shows notifications by calling the session bus's notification service and turns the service's
 * signals back into page events. notify() keeps the page's options in shown_ under the id the
 * service returns; the signal slots look that id up, which ties a click to its notification and
 * filters out foreign ones. Action types have to be registered before a notification names them,
 * because the buttons are looked up at the moment of sending.
 */
#include "platform/qt/desktop_notifications.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include "app/app_identity.hpp"

namespace murmika::platform::qt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The desktop's click on the notification body.
const QString kDefaultAction = QStringLiteral("default");
// In the notification protocol -1 leaves the display time to the service.
constexpr int kDefaultTimeout = -1;

// Gives an empty string for a missing key or a value that is not a string. It also accepts JSON
// that is not an object, since find() then returns end().
QString text_of(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

}  // namespace

DesktopNotifications::DesktopNotifications(EventEmitter& events, QObject* parent)
    : QObject(parent), events_(events) {
    auto bus = QDBusConnection::sessionBus();
    // SLOT() signatures are matched as text at run time, so renaming a slot or changing its
    // parameter types still compiles but the signal no longer arrives.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(on_closed(uint, uint)));
}

bool DesktopNotifications::available() const {
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const auto registered = bus.interface()->isServiceRegistered(kService);
    // A failed query counts as "not running" and falls through to the activatable names.
    if (registered.isValid() && registered.value()) return true;
    // Notification daemons are commonly started on demand by the bus.
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void DesktopNotifications::register_action_types(const nlohmann::json& types) {
    if (!types.is_array()) return;
    for (const auto& type : types) {
        if (type.is_object() && type.contains("id") && type["id"].is_string()) {
            // Types add up over several calls, and a repeated id replaces the earlier entry.
            // Entries without a string id are skipped.
            action_types_[type["id"].get<std::string>()] = type;
        }
    }
}

Result<int> DesktopNotifications::notify(const nlohmann::json& options) {
    if (!options.is_object()) return fail("notification options missing");
    // The protocol wants one flat list of alternating keys and labels, so the entries must stay in
    // pairs. A type with the action { id: "reply", title: "Reply" } gives "default", "", "reply",
    // "Reply".
    QStringList actions{kDefaultAction, QString()};
    if (const auto type_id = text_of(options, "actionTypeId"); !type_id.isEmpty()) {
        // An unknown type is no error: the notification then goes out with the default action
        // alone.
        if (const auto type = action_types_.find(type_id.toStdString());
            type != action_types_.end()) {
            for (const auto& action : type->second.value("actions", nlohmann::json::array())) {
                actions << text_of(action, "id") << text_of(action, "title");
            }
        }
    }
    auto message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The order and the exact types form the D-Bus signature of Notify: name, replaced id, icon,
    // title, body, actions, hints, timeout. The id 0 asks for a new notification instead of
    // replacing one, and it must be a uint, not an int.
    message << QString::fromUtf8(app::kProductName.data(),
                                 static_cast<qsizetype>(app::kProductName.size()))
            << uint{0} << QString() << text_of(options, "title") << text_of(options, "body")
            << actions << QVariantMap{} << kDefaultTimeout;
    // Blocks until the service answers, because the id it assigns is needed as the key below.
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(message);
    if (!reply.isValid()) return fail("Desktop notifications are not available.");
    shown_[reply.value()] = options;
    return static_cast<int>(reply.value());
}

void DesktopNotifications::close(int id) {
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                  QStringLiteral("CloseNotification"));
    // Sent as uint because the protocol's ids are unsigned; the int is only this class's outward
    // form.
    message << static_cast<uint>(id);
    QDBusConnection::sessionBus().asyncCall(message);
    // Forgotten at once without waiting for the service. The NotificationClosed signal that may
    // follow finds no entry, and erasing a missing key does nothing.
    shown_.erase(static_cast<uint>(id));
}

nlohmann::json DesktopNotifications::active() const {
    auto list = nlohmann::json::array();
    for (const auto& [id, options] : shown_) {
        list.push_back({{"id", id},
                        {"title", options.value("title", "")},
                        {"body", options.value("body", "")}});
    }
    return list;
}

void DesktopNotifications::on_action_invoked(uint id, const QString& action_key) {
    const auto shown = shown_.find(id);
    if (shown == shown_.end()) return;  // another application's notification
    const auto& options = shown->second;
    // A click on the body is reported as "tap"; other keys are the action ids from the registered
    // type. The entry stays in shown_ until the notification is closed.
    events_.emit(std::string(app::kNotificationActionEvent),
                 {{"actionId", action_key == kDefaultAction ? "tap" : action_key.toStdString()},
                  {"actionTypeId", options.value("actionTypeId", nlohmann::json(nullptr))},
                  {"id", id},
                  {"notification", options}});
}

// Runs for every application's notifications, so the id may be unknown here. Dropping the entry
// also takes it out of active().
void DesktopNotifications::on_closed(uint id, uint) {
    shown_.erase(id);
}

}  // namespace murmika::platform::qt
