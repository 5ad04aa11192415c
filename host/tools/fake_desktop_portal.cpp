// A stand-in for the desktop portal's GlobalShortcuts interface, for end-to-end tests of the host
// in a Wayland session. It owns org.freedesktop.portal.Desktop on the session bus it is given,
// answers CreateSession at once and BindShortcuts with the answer named on the command line
// ("allow" or "refuse"), prints "bound ID TRIGGER" for each bound shortcut, and reads lines
// "press ID" / "release ID" from standard input to send Activated / Deactivated.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// As a virtual object it receives calls for paths that were never registered one by one, which
// suits request and session paths made up at run time. The two directions meet in session_:
// handleMessage sets it and key sends signals for it.
class FakePortal : public QDBusVirtualObject {
  public:
    explicit FakePortal(bool allow) : allow_(allow) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt the call was dealt with, and false leaves it to Qt to answer with an
    // error. A portal call is answered in two steps: the reply carries a request path, then a
    // Response signal on that path carries the outcome.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Calls on a session get an empty reply whatever the member, and session_ keeps its value.
        if (message.interface() == QStringLiteral("org.freedesktop.portal.Session")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != kInterface) return false;
        // The options map is the last argument of both CreateSession and BindShortcuts, whose
        // argument counts differ, so it is taken from the end.
        const auto options = message.arguments().value(message.arguments().size() - 1);
        // A nested map arrives still marshalled inside the variant, so it needs qdbus_cast to
        // become a QVariantMap.
        const auto token =
            qdbus_cast<QVariantMap>(options).value(QStringLiteral("handle_token")).toString();
        // Clients can work out the request path themselves and subscribe before calling, so it
        // must follow the portal's scheme exactly: sender ":1.42" with token "t1" gives
        // ".../request/1_42/t1".
        auto sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const auto request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));

        uint response = 0;
        QVariantMap results;
        if (message.member() == QStringLiteral("CreateSession")) {
            session_ =
                QStringLiteral("/org/freedesktop/portal/desktop/session/fake/%1").arg(++sessions_);
            // The handle travels as a plain string here, while key wraps the same text as an
            // object path.
            results.insert(QStringLiteral("session_handle"), session_);
        } else if (message.member() == QStringLiteral("BindShortcuts")) {
            // In a portal Response, 0 means success and 1 means the user cancelled.
            response = allow_ ? 0 : 1;
            // Argument 1 is an array of structures, each an id followed by a property map, and
            // must be read in that order. The const matters: on a non-const QDBusArgument,
            // beginStructure would pick the overload for writing.
            const auto list = message.arguments().value(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                std::cout << (allow_ ? "bound " : "refused ") << id.toStdString() << ' '
                          << properties.value(QStringLiteral("preferred_trigger"))
                                 .toString()
                                 .toStdString()
                          << std::endl;
            }
            list.endArray();
        } else {
            return false;
        }
        auto signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // The order and types form the signal's signature, an unsigned integer and then a map, so
        // response has to stay a uint.
        signal << response << results;
        connection.send(signal);
        return true;
    }

    // CreateSession must have been called first, because session_ is empty until then. The id is
    // passed on as given, without a look at what was bound, and the timestamp is a constant zero.
    void key(const QString& member, const QString& id) {
        auto signal = QDBusMessage::createSignal(kPath, kInterface, member);
        signal << QVariant::fromValue(QDBusObjectPath(session_)) << id << qulonglong(0)
               << QVariantMap();
        QDBusConnection::sessionBus().send(signal);
    }

  private:
    bool allow_;
    // Holds only the newest session: a second CreateSession replaces the path, and later key
    // signals go to that one.
    QString session_;
    int sessions_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Only the exact word "refuse" refuses; no argument or any other word allows.
    const bool allow = argc < 2 || std::string(argv[1]) != "refuse";
    FakePortal portal(allow);
    auto bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there. SubPath routes the request and session paths below kPath to the same
    // object.
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::cerr << "could not own the portal's name" << std::endl;
        return 1;
    }
    // Printed once the name is owned and flushed by endl, so a script can wait for this line
    // before starting its client.
    std::cout << "ready" << std::endl;
    // A notifier is used because a blocking read would stop the event loop that also serves D-Bus.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&portal, &application, &pending] {
        char buffer[4096];
        const auto count = read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero is end of input and a negative count is an error; both end the program, so closing
        // standard input is the way to stop it.
        if (count <= 0) {
            application.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        // One read may hold several lines or part of one. With "press a\nrel" the first line is
        // handled and "rel" stays in pending until the rest arrives.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto text = QString::fromStdString(pending.substr(0, end));
            pending.erase(0, end + 1);
            // Only the first space splits, so an id may itself contain spaces: "press mute" gives
            // "press" and "mute".
            const auto space = text.indexOf(QLatin1Char(' '));
            const auto verb = text.left(space);
            const auto id = text.mid(space + 1);
            if (verb == QStringLiteral("press")) portal.key(QStringLiteral("Activated"), id);
            if (verb == QStringLiteral("release")) portal.key(QStringLiteral("Deactivated"), id);
        }
    });
    return application.exec();
}
