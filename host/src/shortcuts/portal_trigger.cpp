/*
 * Turns a shortcut such as "Shift+CmdOrCtrl+K" into "CTRL+SHIFT+k". The text is split at the plus
 * signs; modifier words set flags, and the one part left over goes through key_name. The trigger
 * is then put together from the flags in a fixed order, so the order of the input does not matter
 * and a repeated modifier counts once.
 */
#include "shortcuts/portal_trigger.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace murmika::shortcuts {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Main keys the client can capture, as XKB key names.
constexpr std::array<std::pair<const char*, const char*>, 14> kNamedKeys = {{
    {"space", "space"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"escape", "Escape"},
    {"enter", "Return"},
    {"tab", "Tab"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
}};

Result<std::string> key_name(const std::string& key) {
    const auto name = lower(key);
    // A lone "f" ends here as a letter and is not taken for a function key.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(c); })) {
        // At most two digits reach stoi, so it cannot overflow. "f5" gives "F5", while "f0" and
        // "f25" fall through and end as unknown keys.
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    }
    for (const auto& [text, xkb] : kNamedKeys) {
        if (name == text) return std::string(xkb);
    }
    return fail("unknown key " + key);
}

}  // namespace

Result<std::string> portal_trigger_for(const std::string& shortcut) {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool logo = false;
    std::string key;
    std::size_t start = 0;
    // With "<=", a trailing plus yields one last empty part: "Ctrl+" splits into "Ctrl" and "",
    // and key_name refuses the empty one. A plus sign can therefore not be the key itself.
    while (start <= shortcut.size()) {
        const auto plus = shortcut.find('+', start);
        const auto part =
            shortcut.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // After the last part, size() + 1 is the value that ends the loop.
        start = plus == std::string::npos ? shortcut.size() + 1 : plus + 1;
        const auto name = lower(part);
        if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" ||
            name == "ctrl") {
            control = true;
        } else if (name == "alt" || name == "option") {
            alt = true;
        } else if (name == "shift") {
            shift = true;
        } else if (name == "super" || name == "meta" || name == "command" || name == "cmd") {
            logo = true;
        } else {
            if (!key.empty()) return fail("shortcut " + shortcut + " names more than one key");
            auto named = key_name(part);
            if (!named) return fail(named.error());
            key = *named;
        }
    }
    // Reached with modifiers alone, such as "Ctrl+Shift"; an empty text has already failed in
    // key_name.
    if (key.empty()) return fail("shortcut " + shortcut + " names no key");
    std::string trigger;
    if (control) trigger += "CTRL+";
    if (alt) trigger += "ALT+";
    if (shift) trigger += "SHIFT+";
    if (logo) trigger += "LOGO+";
    return trigger + key;
}

}  // namespace murmika::shortcuts
