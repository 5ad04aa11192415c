/*
 * Carries calls from the page to the host and results back. invoke parses the JSON arguments, then
 * sends the name either to the shell operations or, once the byte arguments are resolved, to the
 * command dispatcher; both roads end in answer, which emits the signal the page matches by request
 * id. Host events take a separate road through emit. The collaborators are plain pointers that
 * start null and are set from outside, so each use is guarded by a null test.
 */
#include "platform/qt/script_bridge.hpp"

#include <QMetaObject>

#include "app/capability_grants.hpp"
#include "commands/command_arguments.hpp"
#include "platform/qt/byte_drop.hpp"
#include "platform/qt/shell_operations.hpp"

namespace murmika::platform::qt {

namespace {

// Invalid UTF-8 inside a string is replaced with U+FFFD, where the default handler would throw.
QString to_qstring(const nlohmann::json& value) {
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

ScriptBridge::ScriptBridge(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("murmikaShell"));
}

// The property is declared CONSTANT, so the page is not told of later changes: set_byte_drop has
// to run before the bridge is registered on the channel.
QString ScriptBridge::upload_url() const {
    return byte_drop_ != nullptr ? byte_drop_->upload_url() : QString();
}

void ScriptBridge::emit(const std::string& event, const nlohmann::json& payload) {
    // Both texts are built before queuing, because the references may be gone when the signal is
    // emitted on the bridge's own thread.
    const auto name = QString::fromStdString(event);
    const auto text = to_qstring(payload);
    QMetaObject::invokeMethod(
        this, [this, name, text] { Q_EMIT hostEvent(name, text); }, Qt::QueuedConnection);
}

void ScriptBridge::answer(const QString& request_id, const commands::CommandAnswer& answer) {
    Q_EMIT answered(request_id, answer.ok, to_qstring(answer.value));
}

void ScriptBridge::abandonBytes(const QString& id) {
    if (byte_drop_ != nullptr) byte_drop_->abandon_incoming(id);
}

QString ScriptBridge::pickedFile(const QString& name, double size, double last_modified) {
    // JavaScript numbers: only whole, non-negative sizes within a double's exact range.
    constexpr double kExact = 9007199254740992.0;
    // Written as negated ranges so that NaN, which fails these comparisons, is rejected before the
    // integer casts below.
    if (picked_files_ == nullptr || !(size >= 0 && size < kExact) ||
        !(last_modified > -kExact && last_modified < kExact)) {
        return {};
    }
    const auto reference = picked_files_->refer(
        name.toStdString(), static_cast<std::uint64_t>(size),
        static_cast<std::int64_t>(last_modified), transfer::PickedFiles::Clock::now());
    return reference ? QString::fromStdString(*reference) : QString();
}

void ScriptBridge::invoke(const QString& request_id, const QString& name,
                          const QString& arguments_json, const QVariantMap& bytes) {
    const auto command = name.toStdString();
    commands::CommandArguments arguments;
    auto parsed = nlohmann::json::parse(arguments_json.toStdString(), nullptr, false);
    // With exceptions switched off, malformed text comes back as discarded and the call goes on
    // with an empty object.
    arguments.object = parsed.is_discarded() ? nlohmann::json::object() : std::move(parsed);

    if (!commands::CommandDispatcher::is_command(command) || dispatcher_ == nullptr) {
        // Only dotted names can be shell operations. An undotted name is reported as not found,
        // even a real command if no dispatcher is set yet.
        if (command.find('.') == std::string::npos) {
            answer(request_id,
                   commands::CommandAnswer::failure("command " + command + " not found"));
        } else if (!app::is_granted(command) || operations_ == nullptr) {
            answer(request_id, commands::CommandAnswer::failure(app::not_allowed_error(command)));
        } else {
            operations_->call(command, arguments.object,
                              [this, request_id](const commands::CommandAnswer& result) {
                                  answer(request_id, result);
                              });
        }
        return;
    }

    // The first character tells the forms apart, since ~, ^ and @ are outside the base64 alphabet.
    // One bad entry answers with a failure and returns, so the command never starts with part of
    // its bytes.
    for (auto it = bytes.constBegin(); it != bytes.constEnd(); ++it) {
        const auto key = it.key().toStdString();
        const auto text = it.value().toString();
        if (text.startsWith(QLatin1Char('~'))) {
            auto incoming =
                byte_drop_ != nullptr ? byte_drop_->claim_incoming(text.mid(1)) : nullptr;
            if (!incoming) {
                answer(request_id, commands::CommandAnswer::failure(
                                       commands::damaged_bytes_error(key, command)));
                return;
            }
            arguments.incoming[key] = std::move(incoming);
            // Keeps the key present in the JSON while the content travels in its own map.
            arguments.object[key] = nlohmann::json::array();
            continue;
        }
        if (text.startsWith(QLatin1Char('^'))) {
            auto picked = picked_files_ != nullptr
                              ? picked_files_->take(text.mid(1).toStdString(),
                                                    transfer::PickedFiles::Clock::now())
                              : std::nullopt;
            if (!picked) {
                answer(request_id, commands::CommandAnswer::failure(
                                       commands::damaged_bytes_error(key, command)));
                return;
            }
            arguments.picked[key] = std::move(*picked);
            arguments.object[key] = nlohmann::json::array();
            continue;
        }
        std::optional<commands::Bytes> data;
        // Zero bytes are a valid argument: data is set but empty, which the check below tells
        // apart from unset.
        if (text.isEmpty()) {
            data = commands::Bytes();
        } else if (text.startsWith(QLatin1Char('@'))) {
            if (byte_drop_ != nullptr) data = byte_drop_->take(text.mid(1));
        } else {
            // Decoding is strict: "AQI=" gives the bytes 1 and 2, while a character outside the
            // alphabet leaves data unset instead of being skipped.
            auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) data = commands::Bytes(decoded.decoded.begin(), decoded.decoded.end());
        }
        if (!data) {
            answer(request_id,
                   commands::CommandAnswer::failure(commands::damaged_bytes_error(key, command)));
            return;
        }
        arguments.bytes[key] = std::move(*data);
        arguments.object[key] = nlohmann::json::array();
    }

    // The bridge lives as long as the event loop; answers from workers are queued onto it.
    dispatcher_->dispatch(
        command, std::move(arguments), [this, request_id](commands::CommandAnswer result) {
            QMetaObject::invokeMethod(
                this,
                [this, request_id, result = std::move(result)] { answer(request_id, result); },
                Qt::QueuedConnection);
        });
}

}  // namespace murmika::platform::qt
