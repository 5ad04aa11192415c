#pragma once
// The object the page reaches through QWebChannel as `murmikaShell`. The served bridge script
// wraps it into window.__MURMIKA_SHELL__ (invoke / listen). Requests and answers are correlated
// by an id chosen by the page; host events are broadcast and filtered by name in the page.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "commands/command_dispatcher.hpp"
#include "platform/event_emitter.hpp"
#include "transfer/picked_files.hpp"

namespace murmika::platform::qt {

class ShellOperations;
class ByteDrop;

class ScriptBridge : public QObject, public EventEmitter {
    Q_OBJECT
    // Where the page posts large byte arguments (see ByteDrop); empty when unavailable.
    Q_PROPERTY(QString uploadUrl READ upload_url CONSTANT)
  public:
    explicit ScriptBridge(QObject* parent);

    void set_dispatcher(commands::CommandDispatcher* dispatcher) { dispatcher_ = dispatcher; }
    void set_operations(ShellOperations* operations) { operations_ = operations; }
    void set_byte_drop(ByteDrop* drop) { byte_drop_ = drop; }
    void set_picked_files(transfer::PickedFiles* picked) { picked_files_ = picked; }
    QString upload_url() const;

    // EventEmitter: safe from any thread.
    void emit(const std::string& event, const nlohmann::json& payload) override;

  public Q_SLOTS:
    // `bytes` holds, per key of a byte argument (e.g. fileBytes), base64 text, "@handle" of
    // bytes posted to the ByteDrop, "~id" of bytes the page is still posting there, or
    // "^reference" of a file picked in the host's chooser (see pickedFile); the first two are
    // turned into bytes before the dispatcher runs, the third is read as it arrives, the last
    // from disk.
    void invoke(const QString& request_id, const QString& name, const QString& arguments_json,
                const QVariantMap& bytes);

    // The page could not post the bytes it named `id` (see ByteDrop); a command waiting for them
    // fails at once instead of after the stall limit.
    void abandonBytes(const QString& id);

    // A one-time reference to the file the user picked in the host's chooser that the page's
    // File shows as `name`, `size` and `last_modified` (milliseconds), or empty when none does.
    QString pickedFile(const QString& name, double size, double last_modified);

  Q_SIGNALS:
    void answered(const QString& request_id, bool ok, const QString& value_json);
    void hostEvent(const QString& name, const QString& payload_json);

  private:
    void answer(const QString& request_id, const commands::CommandAnswer& answer);

    commands::CommandDispatcher* dispatcher_ = nullptr;
    ShellOperations* operations_ = nullptr;
    ByteDrop* byte_drop_ = nullptr;
    transfer::PickedFiles* picked_files_ = nullptr;
};

}  // namespace murmika::platform::qt
