#pragma once
// Global shortcuts in Wayland sessions through the desktop portal
// (org.freedesktop.portal.GlobalShortcuts): the compositor, not the application, owns the keys
// there, so the portal asks the user to allow the binding. Activated and Deactivated signals become
// the same page event the X11 key grab sends. Where no portal (or no such interface) exists, the
// caller is told "unavailable" and falls back to the X11 grab.
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

#include "platform/event_emitter.hpp"

namespace murmika::platform::qt {

// One portal request: waits for its Response signal (or a time limit) and reports once.
class PortalRequest : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(bool answered, uint response, const QVariantMap& results)>;
    PortalRequest(const QString& path, int timeout_ms, Done done, QObject* parent);
    void finish(bool answered, uint response, const QVariantMap& results);

  public Q_SLOTS:
    void response(uint response, const QVariantMap& results);

  private:
    QString path_;
    Done done_;
    bool finished_ = false;
};

class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
  public:
    enum class Outcome { bound, unavailable, refused, failed };
    using Done = std::function<void(Outcome outcome, const std::string& detail)>;

    PortalGlobalShortcuts(EventEmitter& events, QObject* parent);
    ~PortalGlobalShortcuts() override;

    // A Wayland session: the X11 grab would only see keys while one of our windows has the focus.
    static bool wayland_session();

    // Binds exactly this set (an empty set closes the session). Bindings replace each other.
    void bind(const std::vector<std::string>& shortcuts, Done done);
    const std::vector<std::string>& bound() const { return bound_; }

  public Q_SLOTS:
    void activated(const QDBusMessage& message);
    void deactivated(const QDBusMessage& message);

  private:
    void report(const QDBusMessage& message, const char* state);
    void close_session();
    void call_request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                      PortalRequest::Done done);
    void create_session(std::function<void(Outcome, const std::string&)> done);
    QString next_token();

    EventEmitter& events_;
    QString session_;
    std::vector<std::string> bound_;
    unsigned token_counter_ = 0;
    bool signals_connected_ = false;
};

}  // namespace murmika::platform::qt
