/*
 * Copies a hiredis reply into a RedisResult: to_result turns a missing reply or a top-level error
 * into a RedisError, and convert copies the rest, calling itself for arrays.
 */
#include "backplane/redis_reply.hpp"

#include <hiredis/hiredis.h>

namespace murmika::backplane {
namespace {

RedisReply convert(const redisReply& reply) {
    RedisReply out;
    switch (reply.type) {
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::text;
            // The length is passed because Redis strings may contain zero bytes.
            out.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:  // only inside arrays (EXEC); a top-level error is a RedisError
            out.kind = RedisReply::Kind::status;
            out.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::integer;
            out.integer = reply.integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::array;
            out.elements.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i) {
                // A missing element becomes a nil reply rather than being skipped, so positions
                // hold: "a", null, "b" gives three elements with "b" still at index 2.
                out.elements.push_back(reply.element[i] ? convert(*reply.element[i])
                                                        : RedisReply{});
            }
            break;
        // Takes in nil itself and also reply types not listed above, whose content is dropped.
        default:
            out.kind = RedisReply::Kind::nil;
            break;
    }
    return out;
}

}  // namespace

RedisResult to_result(const redisReply* reply) {
    if (!reply) return RedisError{RedisError::Kind::disconnected, "the connection to Redis closed"};
    if (reply->type == REDIS_REPLY_ERROR) {
        return RedisError{RedisError::Kind::server, std::string(reply->str, reply->len)};
    }
    return convert(*reply);
}

}  // namespace murmika::backplane
