/*
 * Turns the raw arguments of one command into typed values, or into an error text naming the
 * command and the key. The const readers look a value up through present(), which settles a
 * missing key and null, and then check the type themselves. The take_ methods move a byte argument
 * out of the CommandArguments the reader refers to, so a second call for the same key no longer
 * finds it there. Refusals are built by argument_error(), so they share one wording.
 */
#include "commands/command_arguments.hpp"

namespace murmika::commands {

namespace {

// Counted in bytes of UTF-8, not in characters.
constexpr std::size_t kDescribedTextLimit = 40;

}  // namespace

// Scalars are shown with their value, arrays and objects only by kind, so a refused file sent as a
// long array does not end up in the error text.
std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::string: {
            // Works on a copy, as the text may be shortened. With a two-byte character at bytes 39
            // and 40, `cut` steps back from 40 to 39 and the whole character is dropped.
            std::string text = value.get<std::string>();
            if (text.size() > kDescribedTextLimit) {
                // Cut on a character boundary: half a UTF-8 sequence cannot be written as JSON,
                // and the refusal must never fail itself.
                std::size_t cut = kDescribedTextLimit;
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
                text = text.substr(0, cut) + "…";
            }
            // dump() adds the quotes and escapes control characters, so a line break in the value
            // shows as an escape and the message stays on one line.
            return "string " + nlohmann::json(text).dump();
        }
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string argument_error(const std::string& command, const std::string& key,
                           const std::string& reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// Takes the key first and the command second, the reverse of argument_error(). Both are strings,
// so the compiler does not notice a swap.
std::string damaged_bytes_error(const std::string& key, const std::string& command) {
    return argument_error(command, key, "invalid value: damaged byte data, expected u8");
}

Failure<std::string> ArgumentReader::refuse(const std::string& key,
                                            const std::string& reason) const {
    return fail(argument_error(command_, key, reason));
}

// The pointer refers into `arguments_.object` and holds only while that object is left unchanged.
// `expected` completes the text for null, as in "invalid type: null, expected a string".
Result<const nlohmann::json*> ArgumentReader::present(const std::string& key,
                                                      const char* expected) const {
    const auto& object = arguments_.object;
    // Without this check find() on a non-object would report the key as missing and hide that the
    // whole argument value has the wrong type.
    if (!object.is_object()) {
        return refuse(key, "invalid type: " + describe_json_value(object) + ", expected a map");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return refuse(key, "command " + command_ + " missing required key " + key);
    }
    if (found->is_null()) {
        return refuse(key, std::string("invalid type: null, expected ") + expected);
    }
    return &*found;
}

Result<std::string> ArgumentReader::text(const std::string& key) const {
    auto value = present(key, "a string");
    if (!value) return fail(value.error());
    if (!(*value)->is_string()) {
        return refuse(key, "invalid type: " + describe_json_value(**value) + ", expected a string");
    }
    return (*value)->get<std::string>();
}

Result<bool> ArgumentReader::boolean(const std::string& key) const {
    auto value = present(key, "a boolean");
    if (!value) return fail(value.error());
    if (!(*value)->is_boolean()) {
        return refuse(key,
                      "invalid type: " + describe_json_value(**value) + ", expected a boolean");
    }
    return (*value)->get<bool>();
}

// One entry that is not text refuses the whole map, and the error names `key` and the entry's
// value but not the entry's name. An empty object gives an empty map.
Result<std::map<std::string, std::string>> ArgumentReader::text_map(const std::string& key) const {
    auto value = present(key, "a map");
    if (!value) return fail(value.error());
    if (!(*value)->is_object()) {
        return refuse(key, "invalid type: " + describe_json_value(**value) + ", expected a map");
    }
    std::map<std::string, std::string> result;
    for (const auto& [name, entry] : (*value)->items()) {
        if (!entry.is_string()) {
            return refuse(key,
                          "invalid type: " + describe_json_value(entry) + ", expected a string");
        }
        result.emplace(name, entry.get<std::string>());
    }
    return result;
}

// nullptr only means that the argument did not come this way; it is no refusal, and the caller
// goes on to try another form.
std::shared_ptr<IncomingBytes> ArgumentReader::take_incoming(const std::string& key) {
    const auto found = arguments_.incoming.find(key);
    if (found == arguments_.incoming.end()) return nullptr;
    auto taken = std::move(found->second);
    arguments_.incoming.erase(found);
    return taken;
}

std::optional<transfer::PickedFile> ArgumentReader::take_picked(const std::string& key) {
    const auto found = arguments_.picked.find(key);
    if (found == arguments_.picked.end()) return std::nullopt;
    auto taken = std::move(found->second);
    arguments_.picked.erase(found);
    return taken;
}

// Decoded bytes win over a JSON value under the same key. Only when there are none is the array in
// `object` read, and that one is copied and stays in place.
Result<Bytes> ArgumentReader::take_bytes(const std::string& key) {
    if (const auto decoded = arguments_.bytes.find(key); decoded != arguments_.bytes.end()) {
        Bytes taken = std::move(decoded->second);
        arguments_.bytes.erase(decoded);
        return taken;
    }
    auto value = present(key, "a sequence");
    if (!value) return fail(value.error());
    if (!(*value)->is_array()) {
        return refuse(key,
                      "invalid type: " + describe_json_value(**value) + ", expected a sequence");
    }
    Bytes result;
    result.reserve((*value)->size());
    for (const auto& entry : **value) {
        // A float is refused by type even when it is whole: 5.0 is not taken for 5.
        if (entry.is_number_unsigned() || entry.is_number_integer()) {
            const auto number = entry.get<std::int64_t>();
            // Numbers from 2^63 up turn negative in the signed conversion, so the lower bound
            // refuses them too: 18446744073709551615 becomes -1. After this check the narrowing
            // below loses nothing.
            if (number < 0 || number > 255) {
                return refuse(key,
                              "invalid value: " + describe_json_value(entry) + ", expected u8");
            }
            result.push_back(static_cast<std::uint8_t>(number));
        } else {
            return refuse(key, "invalid type: " + describe_json_value(entry) + ", expected u8");
        }
    }
    return result;
}

}  // namespace murmika::commands
