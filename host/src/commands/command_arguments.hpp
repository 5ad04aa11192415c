#pragma once
// Arguments of one host command, read by exact key and type. A missing key, a null or a value
// of the wrong type is refused before any command body runs, with an error that names the
// command and the key.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/incoming_bytes.hpp"
#include "core/result.hpp"
#include "transfer/picked_files.hpp"

namespace murmika::commands {

using Bytes = std::vector<std::uint8_t>;

struct CommandArguments {
    // The JSON object the page sent.
    nlohmann::json object = nlohmann::json::object();
    // Byte arguments that crossed the bridge compactly, already decoded; keyed like `object`.
    std::map<std::string, Bytes> bytes;
    // Byte arguments still on their way through the byte drop; keyed like `object`.
    std::map<std::string, std::shared_ptr<IncomingBytes>> incoming = {};
    // Byte arguments that are files the user picked in the host's chooser, read from disk.
    std::map<std::string, transfer::PickedFile> picked = {};
};

class ArgumentReader {
  public:
    ArgumentReader(std::string command, CommandArguments& arguments)
        : command_(std::move(command)), arguments_(arguments) {}

    Result<std::string> text(const std::string& key) const;
    Result<bool> boolean(const std::string& key) const;
    // A JSON object whose values are all text.
    Result<std::map<std::string, std::string>> text_map(const std::string& key) const;
    // Decoded bytes from the bridge, moved out (a file can be large: it is never copied), or a
    // JSON array of integers 0 to 255.
    Result<Bytes> take_bytes(const std::string& key);
    // A byte argument still arriving, when it came that way.
    std::shared_ptr<IncomingBytes> take_incoming(const std::string& key);
    // A byte argument that is a file picked in the host's chooser, when it came that way.
    std::optional<transfer::PickedFile> take_picked(const std::string& key);

  private:
    Failure<std::string> refuse(const std::string& key, const std::string& reason) const;
    // The value under `key`, or the refusal when it is missing or null.
    Result<const nlohmann::json*> present(const std::string& key, const char* expected) const;

    std::string command_;
    CommandArguments& arguments_;
};

// How a JSON value is named in refusals, e.g. "integer `5`" or "null".
std::string describe_json_value(const nlohmann::json& value);

// The refusal of argument `key` of `command` for `reason`, as every argument error reads.
std::string argument_error(const std::string& command, const std::string& key,
                           const std::string& reason);

// What the page is told when a byte argument cannot be read.
std::string damaged_bytes_error(const std::string& key, const std::string& command);

}  // namespace murmika::commands
