/*
 * Builds the HTML the host serves by inserting a policy element and script tags right after the
 * opening head tag. Both the policy and the script paths are escaped as attribute values before
 * insertion. The rest of the page is copied unchanged.
 */
#include "app/index_document.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::app {

namespace {

// Works for double-quoted attributes only: single quotes pass through, which leaves policy words
// such as 'self' readable. Each input character is handled once, so the ampersand of a new entity
// is not escaped again.
std::string escape_attribute(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Position just after the opening <head ...> tag, or npos.
std::size_t after_head_tag(const std::string& html) {
    // Lowercasing keeps the length, so a position found in the copy is valid in the original html.
    std::string lowered(html.size(), '\0');
    std::transform(html.begin(), html.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t at = lowered.find("<head"); at != std::string::npos;
         at = lowered.find("<head", at + 1)) {
        // "<head" is 5 characters long, and the one after it tells the tag from a longer name:
        // "<header>" has 'e' there and the search goes on.
        const char next = at + 5 < lowered.size() ? lowered[at + 5] : '\0';
        if (next == '>' || std::isspace(static_cast<unsigned char>(next))) {
            const auto close = lowered.find('>', at);
            return close == std::string::npos ? std::string::npos : close + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string prepare_served_html(const std::string& html, const std::string& policy,
                                const std::vector<std::string>& script_paths) {
    std::string injected = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           escape_attribute(policy) + "\">";
    // Scripts run in the order of script_paths, so a script that needs another must come after it.
    for (const auto& path : script_paths) {
        injected += "<script src=\"" + escape_attribute(path) + "\"></script>";
    }
    const auto position = after_head_tag(html);
    // A page without a head tag gets one in front of everything, so the policy still precedes all
    // of its content.
    if (position == std::string::npos) return "<head>" + injected + "</head>" + html;
    return html.substr(0, position) + injected + html.substr(position);
}

std::string placeholder_document() {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<title>Murmika</title></head><body style=\"font-family:sans-serif;padding:2em\">"
           "<h1>Murmika</h1><p>The client has not been built. Run <code>make build</code> (or "
           "<code>cd client &amp;&amp; npm run build</code>) and then build the host again.</p>"
           "</body></html>";
}

}  // namespace murmika::app
