#pragma once

// What a member's moderation state forbids them. The write paths (messages, reactions) and the
// voice join ask here, so a timeout or a server mute is honoured in one place.

#include <string>

#include "store/database.hpp"

namespace murmika::members {

// An active ban keeps a user out of the server: no joining, and no invites sent to them.
bool is_banned(store::Database& db, const std::string& server_id, const std::string& user_id);

// A timeout is in force while its end lies in the future.
bool is_timed_out(store::Database& db, const std::string& server_id, const std::string& user_id);

// A server-muted member may join voice and listen but not publish: the voice grant's
// canPublishMicrophone is the negation of this.
bool is_server_muted(store::Database& db, const std::string& server_id, const std::string& user_id);

// 403 "messages.send_blocked" while the member is text-muted or timed out (messages, edits,
// reactions).
void require_may_write(store::Database& db, const std::string& server_id,
                       const std::string& user_id);

// 403 "voice.join_blocked_by_timeout" while the member is timed out.
void require_may_join_voice(store::Database& db, const std::string& server_id,
                            const std::string& user_id);

}  // namespace murmika::members
