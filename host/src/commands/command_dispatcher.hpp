#pragma once
// Routes a host command from the page to its body. `sync_tray_menu_state` runs at once on the
// calling (main) thread; every other command becomes a task on the runtime and the dispatcher
// returns immediately. Arguments are read before a body runs; the answer is sent exactly once.
#include <string>
#include <string_view>

#include "commands/command_answer.hpp"
#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"

namespace murmika::commands {

class CommandDispatcher {
  public:
    explicit CommandDispatcher(CommandContext& context) : context_(context) {}

    void dispatch(const std::string& name, CommandArguments arguments, Responder respond);

    static bool is_command(std::string_view name);

  private:
    CommandContext& context_;
};

}  // namespace murmika::commands
