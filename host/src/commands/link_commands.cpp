#include "commands/link_commands.hpp"

#include "links/browser_opener.hpp"
#include "links/open_external_url.hpp"

namespace murmika::commands {

CommandAnswer open_external_url(CommandContext& context, const std::string& url) {
    auto target = links::external_link_target(url);
    if (!target) return CommandAnswer::failure(target.error());
    // Starting a program may block on a busy system; it runs on the blocking pool.
    auto started = context.runtime.spawn_blocking(
        [address = *target] { return links::open_url_in_default_browser(address); });
    try {
        auto opened = started.get();
        if (!opened) return CommandAnswer::failure(opened.error());
    } catch (...) {
        return CommandAnswer::failure(links::kLinkOpenFailed);
    }
    return CommandAnswer::success(nullptr);
}

}  // namespace murmika::commands
