// The host's command-argument reader: the page sends any JSON; every reader is tried on every
// key (and on a missing one). Refusals are results, never exceptions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/command_arguments.hpp"

using namespace murmika::commands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = nlohmann::json::parse(data, data + size, nullptr, false);
    if (parsed.is_discarded()) return 0;
    CommandArguments arguments;
    if (parsed.is_object()) {
        arguments.object = std::move(parsed);
    } else {
        arguments.object = nlohmann::json::object({{"value", std::move(parsed)}});
    }
    // Not const: byte arguments are taken out of the reader, each once.
    ArgumentReader reader("fuzz", arguments);
    auto read_all = [&](const std::string& key) {
        (void)reader.text(key);
        (void)reader.boolean(key);
        (void)reader.text_map(key);
        (void)reader.take_bytes(key);
        (void)reader.take_incoming(key);
    };
    for (const auto& [key, value] : arguments.object.items()) {
        read_all(key);
        (void)describe_json_value(value);
    }
    read_all("absent");
    return 0;
}
