#pragma once

// What a Redis command answers, as plain values that outlive hiredis' reply objects: a reply
// (text, status, integer, nil or array) or an error (the server refused the command, or the
// connection could not carry it).

#include <string>
#include <variant>
#include <vector>

struct redisReply;

namespace murmika::backplane {

struct RedisReply {
    enum class Kind { text, status, integer, nil, array };
    Kind kind = Kind::nil;
    std::string text;  // text and status replies
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool is_nil() const { return kind == Kind::nil; }
    bool is_ok() const { return kind == Kind::status && text == "OK"; }
};

struct RedisError {
    enum class Kind {
        server,        // the server answered with an error (text in `message`)
        disconnected,  // not connected, or the connection went before the answer came
    };
    Kind kind = Kind::disconnected;
    std::string message;
};

class RedisResult {
  public:
    RedisResult(RedisReply reply) : value_(std::move(reply)) {}
    RedisResult(RedisError error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<RedisReply>(value_); }
    const RedisReply& reply() const { return std::get<RedisReply>(value_); }
    const RedisError& error() const { return std::get<RedisError>(value_); }

  private:
    std::variant<RedisReply, RedisError> value_;
};

// hiredis' reply as a result; a null reply means the connection went away.
RedisResult to_result(const redisReply* reply);

}  // namespace murmika::backplane
