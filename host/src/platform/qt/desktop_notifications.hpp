#pragma once
// Desktop notifications through the freedesktop notification service on the session bus, with
// actions. An action the user picks becomes the page event "murmika://notification-action".
#include <QObject>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "platform/event_emitter.hpp"

namespace murmika::platform::qt {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    DesktopNotifications(EventEmitter& events, QObject* parent);

    // Whether a notification service answers on the session bus.
    bool available() const;

    // types: [{ id, actions: [{ id, title }] }]
    void register_action_types(const nlohmann::json& types);

    // options: { title, body, actionTypeId?, extra?, id? } → the notification's id.
    Result<int> notify(const nlohmann::json& options);
    void close(int id);
    nlohmann::json active() const;

  private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action_key);
    void on_closed(uint id, uint reason);

  private:
    EventEmitter& events_;
    std::map<std::string, nlohmann::json> action_types_;
    // Shown notifications by the service's id: what the page sent, to hand back on a click.
    std::map<uint, nlohmann::json> shown_;
};

}  // namespace murmika::platform::qt
