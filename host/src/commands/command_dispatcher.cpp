/*
 * Matches a command name to its body and carries the body's answer to the responder. dispatch()
 * turns unknown names away first, then calls run_command() either directly or inside a runtime
 * task. run_command() reads the arguments in a fixed order and stops at the first refusal, which
 * becomes the answer, so a body starts only with a complete set of typed values.
 */
#include "commands/command_dispatcher.hpp"

#include <array>
#include <memory>
#include <optional>

#include "commands/link_commands.hpp"
#include "commands/transfer_commands.hpp"
#include "commands/tray_commands.hpp"
#include "commands/updater_commands.hpp"

namespace murmika::commands {

namespace {

// Has to agree with the branches of run_command(): a name missing here is refused by dispatch()
// even if it has a branch, and a name listed without a branch ends in the "not found" answer
// there.
constexpr std::array<std::string_view, 6> kCommandNames = {
    "download_attachment_to_path", "upload_presigned_post", "open_external_url",
    "sync_tray_menu_state",        "check_for_app_update",  "install_app_update",
};

// Reads the arguments and runs the body; nullopt means the body chose not to answer (restart).
std::optional<CommandAnswer> run_command(CommandContext& context, const std::string& name,
                                         CommandArguments& arguments) {
    ArgumentReader read(name, arguments);
    if (name == "download_attachment_to_path") {
        auto url = read.text("url");
        if (!url) return CommandAnswer::failure(url.error());
        auto file_name = read.text("fileName");
        if (!file_name) return CommandAnswer::failure(file_name.error());
        return download_attachment_to_path(context, *url, *file_name);
    }
    if (name == "upload_presigned_post") {
        auto url = read.text("url");
        if (!url) return CommandAnswer::failure(url.error());
        auto fields = read.text_map("fields");
        if (!fields) return CommandAnswer::failure(fields.error());
        auto file_name = read.text("fileName");
        if (!file_name) return CommandAnswer::failure(file_name.error());
        // Asked before take_bytes(), which knows nothing of bytes still arriving and would look
        // for them in the JSON object instead. When they are found, the body starts with the
        // handle and need not wait for the whole file.
        if (auto incoming = read.take_incoming("fileBytes")) {
            return upload_presigned_post_streamed(context, *url, *fields, *file_name, incoming);
        }
        auto file_bytes = read.take_bytes("fileBytes");
        if (!file_bytes) return CommandAnswer::failure(file_bytes.error());
        return upload_presigned_post(context, *url, *fields, *file_name, *file_bytes);
    }
    if (name == "open_external_url") {
        auto url = read.text("url");
        if (!url) return CommandAnswer::failure(url.error());
        return open_external_url(context, *url);
    }
    if (name == "sync_tray_menu_state") {
        auto is_authenticated = read.boolean("isAuthenticated");
        if (!is_authenticated) return CommandAnswer::failure(is_authenticated.error());
        auto presence = read.text("presencePreference");
        if (!presence) return CommandAnswer::failure(presence.error());
        return sync_tray_menu_state(context, *is_authenticated, *presence);
    }
    // Both commands take the same two arguments, so they share the reading and part ways only at
    // the body.
    if (name == "check_for_app_update" || name == "install_app_update") {
        auto manifest_url = read.text("manifestUrl");
        if (!manifest_url) return CommandAnswer::failure(manifest_url.error());
        auto public_key = read.text("publicKey");
        if (!public_key) return CommandAnswer::failure(public_key.error());
        if (name == "check_for_app_update") {
            return check_for_app_update(context, *manifest_url, *public_key);
        }
        return install_app_update(context, *manifest_url, *public_key);
    }
    return CommandAnswer::failure("command " + name + " not found");
}

}  // namespace

bool CommandDispatcher::is_command(std::string_view name) {
    for (const auto known : kCommandNames) {
        if (known == name) return true;
    }
    return false;
}

void CommandDispatcher::dispatch(const std::string& name, CommandArguments arguments,
                                 Responder respond) {
    if (!is_command(name)) {
        respond(CommandAnswer::failure("command " + name + " not found"));
        return;
    }
    // The responder is called before dispatch() returns here, so the caller must be ready for the
    // answer by then.
    if (name == "sync_tray_menu_state") {
        if (auto answer = run_command(context_, name, arguments)) respond(std::move(*answer));
        return;
    }
    // A std::function has to be copyable, and the shared pointer keeps copies of the task from
    // duplicating a large file. It also lets run_command() take bytes out of the arguments, which
    // a by-value capture in this non-mutable lambda would make const. The task holds a plain
    // `this`, so the dispatcher must outlive it.
    auto shared_arguments = std::make_shared<CommandArguments>(std::move(arguments));
    context_.runtime.spawn([this, name, shared_arguments, respond = std::move(respond)] {
        if (auto answer = run_command(context_, name, *shared_arguments)) {
            respond(std::move(*answer));
        }
    });
}

}  // namespace murmika::commands
