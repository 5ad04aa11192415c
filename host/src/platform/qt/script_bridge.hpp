#pragma once
// The object the page reaches through QWebChannel as `murmikaShell`. The served bridge script
// wraps it into window.__MURMIKA_SHELL__ (invoke / listen). Requests and answers are correlated
// by an id chosen by the page; host events are broadcast and filtered by name in the page.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "commands/command_dispatcher.hpp"
#include "platform/event_emitter.hpp"

namespace murmika::platform::qt {

class ShellOperations;

class ScriptBridge : public QObject, public EventEmitter {
    Q_OBJECT
  public:
    explicit ScriptBridge(QObject* parent);

    void set_dispatcher(commands::CommandDispatcher* dispatcher) { dispatcher_ = dispatcher; }
    void set_operations(ShellOperations* operations) { operations_ = operations; }

    // EventEmitter: safe from any thread.
    void emit(const std::string& event, const nlohmann::json& payload) override;

  public Q_SLOTS:
    // `bytes` holds base64 text per key for byte arguments (e.g. fileBytes), decoded here before
    // the dispatcher sees the arguments.
    void invoke(const QString& request_id, const QString& name, const QString& arguments_json,
                const QVariantMap& bytes);

  Q_SIGNALS:
    void answered(const QString& request_id, bool ok, const QString& value_json);
    void hostEvent(const QString& name, const QString& payload_json);

  private:
    void answer(const QString& request_id, const commands::CommandAnswer& answer);

    commands::CommandDispatcher* dispatcher_ = nullptr;
    ShellOperations* operations_ = nullptr;
};

}  // namespace murmika::platform::qt
