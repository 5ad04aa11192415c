#pragma once
// The single answer of one host command: a JSON result, or the error text alone.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace murmika::commands {

struct CommandAnswer {
    bool ok = true;
    // On success the result (null for "nothing"); on failure a JSON string with the error text.
    nlohmann::json value;

    static CommandAnswer success(nlohmann::json result = nullptr) {
        return CommandAnswer{true, std::move(result)};
    }
    static CommandAnswer failure(std::string message) {
        return CommandAnswer{false, nlohmann::json(std::move(message))};
    }
};

// Called exactly once per accepted command, from whichever thread finished it.
using Responder = std::function<void(CommandAnswer)>;

}  // namespace murmika::commands
