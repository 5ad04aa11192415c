/*
 * Binds a set of shortcuts over D-Bus and turns the portal's key signals into page events. A bind
 * first closes the old session, then makes two calls in order, CreateSession and BindShortcuts,
 * and each call gets its own PortalRequest that waits for the answer. An empty or untranslatable
 * list is answered before bind returns; otherwise the outcome comes later from the event loop. The
 * session path is the shared state: binding needs it, closing clears it, and incoming signals are
 * matched against it.
 */
#include "platform/qt/portal_global_shortcuts.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#include "app/app_identity.hpp"
#include "core/host_log.hpp"
#include "shortcuts/portal_trigger.hpp"

namespace {

// One entry of the portal's a(sa{sv}) shortcut list.
struct PortalShortcut {
    // Holds the shortcut text as the caller wrote it. The portal sends the id back with each key
    // signal, so the page sees its own spelling and not the translated trigger.
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

}  // namespace

// Both types must be known to Qt's meta-type system before the list can travel inside a QVariant,
// as it does in the BindShortcuts arguments.
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcutList)

namespace {

// Writes one (sa{sv}) structure. The field order is the wire format, so it must stay id first,
// then properties.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the fields in the order they are written above. The list is only ever sent here, but
// registering the type with Qt D-Bus needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The user may take a while to answer the portal's dialog.
constexpr int kUserAnswerTimeoutMs = 120000;
// Portal answers: 0 success, 1 the user cancelled, 2 anything else.
constexpr uint kResponseCancelled = 1;

// An error that means there is no portal to ask (as opposed to a portal that said no).
bool means_no_portal(const QDBusError& error) {
    // A portal service that runs but lacks the shortcuts interface also counts as no portal, and
    // so do a missing reply and a lost bus connection. Any other error is reported as an ordinary
    // failure.
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownObject:
        case QDBusError::NoReply:
        case QDBusError::Disconnected:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace murmika::platform::qt {

PortalRequest::PortalRequest(const QString& path, int timeout_ms, Done done, QObject* parent)
    : QObject(parent), path_(path), done_(std::move(done)) {
    // The slot is found by its signature text at run time, so renaming response() or changing its
    // parameters breaks this without a compile error. The disconnect in finish() must name the
    // same signature.
    QDBusConnection::sessionBus().connect(kService, path_, kRequestInterface,
                                          QStringLiteral("Response"), this,
                                          SLOT(response(uint, QVariantMap)));
    // A time limit counts as unanswered and carries no results, so create_session reports it as
    // failed and not as unavailable. With the request as context, the timer does nothing once the
    // request is gone.
    QTimer::singleShot(timeout_ms, this, [this] { finish(false, 2, {}); });
}

void PortalRequest::response(uint response, const QVariantMap& results) {
    finish(true, response, results);
}

// The Response signal, the timer and a failed call can all end up here; the first one wins and the
// others return at the flag.
void PortalRequest::finish(bool answered, uint response, const QVariantMap& results) {
    if (finished_) return;
    finished_ = true;
    QDBusConnection::sessionBus().disconnect(kService, path_, kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(response(uint, QVariantMap)));
    // The callback is moved out so that what it captured is freed when this call ends. Deletion
    // waits for the event loop, which keeps the request valid while the callback runs, even if
    // that callback starts another request.
    auto done = std::move(done_);
    deleteLater();
    done(answered, response, results);
}

PortalGlobalShortcuts::PortalGlobalShortcuts(EventEmitter& events, QObject* parent)
    : QObject(parent), events_(events) {
    // Qt D-Bus can marshal the list only after registration, so this has to happen before the
    // first bind.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    close_session();
}

bool PortalGlobalShortcuts::wayland_session() {
    // The platform name covers a native Wayland window. The environment variable covers a Wayland
    // session in which Qt runs on another platform plugin, such as xcb.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return true;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type != nullptr && std::string(type) == "wayland";
}

// Gives a different token on each call, which keeps the request paths apart. The first bind uses
// murmika1 for CreateSession, murmika2 for the session handle and murmika3 for BindShortcuts.
QString PortalGlobalShortcuts::next_token() {
    return QStringLiteral("murmika%1").arg(++token_counter_);
}

// The token must be the same one the arguments carry as handle_token, because the portal builds
// the request path from it. With the bus name ":1.42" and the token "murmika1" the path ends in
// "request/1_42/murmika1".
void PortalGlobalShortcuts::call_request(const QString& method, const QList<QVariant>& arguments,
                                         const QString& token, PortalRequest::Done done) {
    auto bus = QDBusConnection::sessionBus();
    // The request object's path is known before the call, so its answer cannot be missed.
    auto sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const auto path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto* request = new PortalRequest(path, kUserAnswerTimeoutMs, std::move(done), this);

    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    // The call's own reply matters only when it is an error; the real answer comes as the Response
    // signal. The guarded pointer is needed because the request may have timed out and been
    // deleted before this reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [request = QPointer<PortalRequest>(request)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (call->isError() && request) {
                    // No Response will come; report the call's own error through the results.
                    QVariantMap results{
                        {QStringLiteral("error"), call->error().name()},
                        {QStringLiteral("no-portal"), means_no_portal(call->error())}};
                    request->finish(false, 2, results);
                }
            });
}

void PortalGlobalShortcuts::create_session(std::function<void(Outcome, const std::string&)> done) {
    const auto token = next_token();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), next_token()}};
    call_request(QStringLiteral("CreateSession"), {options}, token,
                 [this, done](bool answered, uint response, const QVariantMap& results) {
                     if (!answered) {
                         // The flag is set only by the error path of call_request. It separates
                         // "unavailable", where the caller can fall back to the X11 grab, from a
                         // failure of a portal that does exist.
                         const bool no_portal = results.value(QStringLiteral("no-portal")).toBool();
                         done(no_portal ? Outcome::unavailable : Outcome::failed,
                              results.value(QStringLiteral("error")).toString().toStdString());
                         return;
                     }
                     if (response != 0) {
                         done(response == kResponseCancelled ? Outcome::refused : Outcome::failed,
                              "the portal refused a session");
                         return;
                     }
                     const auto handle = results.value(QStringLiteral("session_handle"));
                     // The handle is accepted both as a D-Bus object path and as a plain string.
                     session_ = handle.canConvert<QDBusObjectPath>()
                                    ? handle.value<QDBusObjectPath>().path()
                                    : handle.toString();
                     if (session_.isEmpty()) {
                         done(Outcome::failed, "the portal gave no session");
                         return;
                     }
                     // Here "bound" means only that the session exists; bind() takes it as the
                     // signal to go on with BindShortcuts.
                     done(Outcome::bound, std::string());
                 });
}

void PortalGlobalShortcuts::bind(const std::vector<std::string>& shortcuts, Done done) {
    // The old session goes first, so a bind that fails later leaves nothing bound, not the
    // previous set.
    close_session();
    bound_.clear();
    if (shortcuts.empty()) {
        done(Outcome::bound, std::string());
        return;
    }
    PortalShortcutList list;
    // The whole list is translated before the portal is contacted, so one bad shortcut fails the
    // set without any dialog.
    for (const auto& text : shortcuts) {
        auto trigger = shortcuts::portal_trigger_for(text);
        if (!trigger) {
            done(Outcome::failed, trigger.error());
            return;
        }
        list.push_back({QString::fromStdString(text),
                        {{QStringLiteral("description"), QStringLiteral("Push to talk")},
                         {QStringLiteral("preferred_trigger"), QString::fromStdString(*trigger)}}});
    }
    // The signals are connected before a session exists, so a press right after binding is not
    // lost. A failure is only logged and the bind goes on.
    if (!signals_connected_) {
        auto bus = QDBusConnection::sessionBus();
        signals_connected_ = bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"),
                                         this, SLOT(activated(QDBusMessage))) &&
                             bus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"),
                                         this, SLOT(deactivated(QDBusMessage)));
        if (!signals_connected_)
            log_warning("the portal's shortcut signals could not be connected");
    }
    // The list, the shortcuts and the callback are captured by value because bind() has returned
    // long before the portal answers.
    create_session([this, list, shortcuts, done](Outcome outcome, const std::string& detail) {
        if (outcome != Outcome::bound) {
            done(outcome, detail);
            return;
        }
        const auto token = next_token();
        const QVariantMap options{{QStringLiteral("handle_token"), token}};
        const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(session_)),
                                        QVariant::fromValue(list), QString(), options};
        call_request(QStringLiteral("BindShortcuts"), arguments, token,
                     [this, shortcuts, done](bool answered, uint response, const QVariantMap&) {
                         // The session is already open at this point and has to be closed again on
                         // a refusal, an error or a timeout. Only the user's cancelling counts as
                         // refused.
                         if (!answered || response != 0) {
                             close_session();
                             done(answered && response == kResponseCancelled ? Outcome::refused
                                                                             : Outcome::failed,
                                  "the portal did not bind the shortcut");
                             return;
                         }
                         // Set only after the portal agreed, so bound() stays empty while the user
                         // is still deciding.
                         bound_ = shortcuts;
                         done(Outcome::bound, std::string());
                     });
    });
}

// Sends Close without waiting for a reply. Clearing the path makes report() drop signals of the
// old session that are still under way.
void PortalGlobalShortcuts::close_session() {
    if (session_.isEmpty()) return;
    auto message = QDBusMessage::createMethodCall(kService, session_, kSessionInterface,
                                                  QStringLiteral("Close"));
    QDBusConnection::sessionBus().asyncCall(message);
    session_.clear();
    bound_.clear();
}

void PortalGlobalShortcuts::report(const QDBusMessage& message, const char* state) {
    // Activated / Deactivated (o session_handle, s shortcut_id, t timestamp, a{sv} options).
    const auto arguments = message.arguments();
    // Both the session handle and the shortcut id are read below, so a shorter message is ignored.
    if (arguments.size() < 2) return;
    const auto session = arguments.at(0).value<QDBusObjectPath>().path();
    // An empty path is rejected on its own, since it would otherwise equal session_ while no
    // session is open.
    if (session.isEmpty() || session != session_) return;
    events_.emit(std::string(app::kGlobalShortcutEvent),
                 {{"shortcut", arguments.at(1).toString().toStdString()}, {"state", state}});
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message) {
    report(message, "Pressed");
}

void PortalGlobalShortcuts::deactivated(const QDBusMessage& message) {
    report(message, "Released");
}

}  // namespace murmika::platform::qt
