/*
 * Maps a command name to a small run_ function through one constant table. Such a function reads
 * its arguments in turn, answers with the first refusal, and calls the real body only when all of
 * them were read. dispatch() either runs it inline on the calling thread or hands it to the
 * runtime together with the arguments and the responder. A run_ function that returns nullopt
 * leaves the responder uncalled.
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

// Reads a command's arguments and runs its body; nullopt means the body chose not to answer
// (an install that restarts the application).
using CommandBody = std::optional<CommandAnswer> (*)(CommandContext&, ArgumentReader&);

// MainThread means "on the thread that called dispatch()": nothing here switches threads, so the
// caller has to be on the main one.
enum class RunsOn { MainThread, Runtime };

// `body` is a plain function pointer, which lets the table be a compile-time constant; what a body
// needs comes in through its two parameters.
struct Command {
    std::string_view name;
    RunsOn runs_on;
    CommandBody body;
};

std::optional<CommandAnswer> run_download_attachment_to_path(CommandContext& context,
                                                             ArgumentReader& read) {
    auto url = read.text("url");
    if (!url) return CommandAnswer::failure(url.error());
    auto file_name = read.text("fileName");
    if (!file_name) return CommandAnswer::failure(file_name.error());
    return download_attachment_to_path(context, *url, *file_name);
}

// The text arguments are read before the file, so a refusal of one of them leaves the byte
// argument untaken.
std::optional<CommandAnswer> run_upload_presigned_post(CommandContext& context,
                                                       ArgumentReader& read) {
    auto url = read.text("url");
    if (!url) return CommandAnswer::failure(url.error());
    auto fields = read.text_map("fields");
    if (!fields) return CommandAnswer::failure(fields.error());
    auto file_name = read.text("fileName");
    if (!file_name) return CommandAnswer::failure(file_name.error());
    // The three forms of the file are tried in turn, and the first one found decides which upload
    // runs.
    if (auto picked = read.take_picked("fileBytes")) {
        return upload_presigned_post_picked(context, *url, *fields, *file_name, *picked);
    }
    if (auto incoming = read.take_incoming("fileBytes")) {
        return upload_presigned_post_streamed(context, *url, *fields, *file_name, incoming);
    }
    // Has to come last: take_bytes() refuses when it finds nothing, while the two attempts above
    // merely report that the file did not come that way.
    auto file_bytes = read.take_bytes("fileBytes");
    if (!file_bytes) return CommandAnswer::failure(file_bytes.error());
    return upload_presigned_post(context, *url, *fields, *file_name, *file_bytes);
}

std::optional<CommandAnswer> run_open_external_url(CommandContext& context, ArgumentReader& read) {
    auto url = read.text("url");
    if (!url) return CommandAnswer::failure(url.error());
    return open_external_url(context, *url);
}

// Both values are read before the menu is touched, so a bad presence value does not leave the
// sign-in state half applied.
std::optional<CommandAnswer> run_sync_tray_menu_state(CommandContext& context,
                                                      ArgumentReader& read) {
    auto is_authenticated = read.boolean("isAuthenticated");
    if (!is_authenticated) return CommandAnswer::failure(is_authenticated.error());
    auto presence = read.text("presencePreference");
    if (!presence) return CommandAnswer::failure(presence.error());
    return sync_tray_menu_state(context, *is_authenticated, *presence);
}

// Both updater commands take the manifest address and the public key.
template <auto Body>
std::optional<CommandAnswer> run_updater_command(CommandContext& context, ArgumentReader& read) {
    auto manifest_url = read.text("manifestUrl");
    if (!manifest_url) return CommandAnswer::failure(manifest_url.error());
    auto public_key = read.text("publicKey");
    if (!public_key) return CommandAnswer::failure(public_key.error());
    // One check returns a plain answer and the install an optional one; both convert to the
    // optional returned here.
    return Body(context, *manifest_url, *public_key);
}

// Every host command, once: its name, where it runs, and its body.
constexpr std::array<Command, 6> kCommands{{
    {"download_attachment_to_path", RunsOn::Runtime, run_download_attachment_to_path},
    {"upload_presigned_post", RunsOn::Runtime, run_upload_presigned_post},
    {"open_external_url", RunsOn::Runtime, run_open_external_url},
    {"sync_tray_menu_state", RunsOn::MainThread, run_sync_tray_menu_state},
    {"check_for_app_update", RunsOn::Runtime, run_updater_command<check_for_app_update>},
    {"install_app_update", RunsOn::Runtime, run_updater_command<install_app_update>},
}};

// Names match exactly, case included. The pointer refers to the static table, so a task may keep
// it after dispatch() has returned.
const Command* find_command(std::string_view name) {
    for (const auto& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

bool CommandDispatcher::is_command(std::string_view name) {
    return find_command(name) != nullptr;
}

// For an unknown name or a main-thread command the responder runs before this returns; otherwise a
// runtime worker calls it, possibly later. Callers must cope with both.
void CommandDispatcher::dispatch(const std::string& name, CommandArguments arguments,
                                 Responder respond) {
    const Command* command = find_command(name);
    if (command == nullptr) {
        respond(CommandAnswer::failure("command " + name + " not found"));
        return;
    }
    if (command->runs_on == RunsOn::MainThread) {
        ArgumentReader read(name, arguments);
        if (auto answer = command->body(context_, read)) respond(std::move(*answer));
        return;
    }
    // std::function needs a copyable closure, and sharing the arguments keeps such a copy from
    // duplicating file bytes. The pointer also gives the reader mutable access, which a by-value
    // capture in this non-mutable lambda would not.
    auto shared_arguments = std::make_shared<CommandArguments>(std::move(arguments));
    // `name` is copied because the caller's string may be gone when the task runs. `this` is not
    // kept alive by the capture, so the dispatcher and its context must outlast the queued tasks.
    context_.runtime.spawn([this, command, name, shared_arguments, respond = std::move(respond)] {
        ArgumentReader read(name, *shared_arguments);
        if (auto answer = command->body(context_, read)) respond(std::move(*answer));
    });
}

}  // namespace murmika::commands
