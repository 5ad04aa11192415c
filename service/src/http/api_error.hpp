/*
 * An exception that carries an HTTP status, a code and JSON metadata next to the message kept by
 * std::runtime_error. The static functions fix the status for the common refusals and return the
 * error by value, so the caller still has to throw it.
 */
#pragma once

// The one way a handler refuses a request. The router turns it into the error body every client
// understands: {"code": "...", "message": "...", "metadata": {...}} with the given status.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace murmika::http {

// The message is read through what(); the other parts have accessors whose references last only as
// long as the exception object.
class ApiError : public std::runtime_error {
  public:
    ApiError(int status, std::string code, std::string message,
             nlohmann::json metadata = nlohmann::json::object())
        : std::runtime_error(std::move(message)),
          status_(status),
          code_(std::move(code)),
          metadata_(std::move(metadata)) {}

    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const nlohmann::json& metadata() const { return metadata_; }

    // The only one of these helpers that takes metadata; the others leave it an empty object.
    // Their braced returns need the constructor to stay non-explicit.
    static ApiError bad_request(std::string code, std::string message,
                                nlohmann::json metadata = nlohmann::json::object()) {
        return {400, std::move(code), std::move(message), std::move(metadata)};
    }
    static ApiError unauthorized(std::string code, std::string message) {
        return {401, std::move(code), std::move(message)};
    }
    static ApiError forbidden(std::string code, std::string message) {
        return {403, std::move(code), std::move(message)};
    }
    static ApiError not_found(std::string code, std::string message) {
        return {404, std::move(code), std::move(message)};
    }
    static ApiError conflict(std::string code, std::string message) {
        return {409, std::move(code), std::move(message)};
    }

  private:
    int status_;
    std::string code_;
    nlohmann::json metadata_;
};

}  // namespace murmika::http
