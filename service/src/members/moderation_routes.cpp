/*
 * Lets moderators mute, time out, ban, kick and move members, and read the ban list and the log.
 * Each handler resolves the caller's membership first, then checks permission and rank against the
 * target before it changes anything. Stored changes and their log entry share a transaction, while
 * a voice move stores only its log entry and asks the member's client to switch. Actions that find
 * nothing to change, such as a second mute or a second lift, succeed without a log entry.
 */
#include "members/moderation_routes.hpp"

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "members/moderation_log.hpp"
#include "members/moderation_rules.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/server_access.hpp"
#include "store/ids.hpp"

namespace murmika::members {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;
using servers::MemberAccess;

namespace {

// Counted in bytes of the std::string, so in UTF-8 a letter such as é uses two of them.
constexpr std::size_t kMaxReasonLength = 512;
// The log route has no paging, so this is also the furthest back a client can read.
constexpr std::size_t kLogPageSize = 500;

[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

[[noreturn]] void member_not_found() {
    throw ApiError::not_found("moderation.member_not_found", "The server member was not found.");
}

[[noreturn]] void duration_invalid() {
    throw ApiError::bad_request("moderation.timeout_duration_invalid",
                                "Choose a valid timeout duration.");
}

// The ban list and the log are open to whoever may moderate or manage roles.
void require_moderation_viewer(const MemberAccess& actor) {
    // Any one of these is enough. MoveMembers is not among them, so that permission alone does not
    // open the lists.
    for (const auto p : {Permission::ManageRoles, Permission::KickMembers, Permission::MuteMembers,
                         Permission::BanMembers, Permission::TimeoutMembers}) {
        if (actor.has(p)) return;
    }
    forbidden();
}

// Reduces a loaded member to the three facts may_moderate needs; ban() fills the same struct by
// hand for someone who is not a member.
ModerationTarget target_of(const MemberAccess& member) {
    return {member.user_id, member.is_owner(), member.rank};
}

// The addressed member, after checking that the caller may act on them with `permission`.
MemberAccess require_target(CommunityContext& c, const MemberAccess& actor,
                            const std::string& user_id, Permission permission) {
    // The permission is checked before the lookup, so a caller without it gets the same 403
    // whether or not the member exists. Rank can be compared only once the target is loaded, which
    // is why may_moderate comes last.
    if (!actor.has(permission) && !actor.is_owner()) forbidden();
    const auto target = servers::load_member(c.db, actor.server, user_id);
    if (!target) member_not_found();
    if (!may_moderate(actor, target_of(*target), permission)) forbidden();
    return *target;
}

// Trimmed; null when empty. Too long a reason is refused rather than cut.
std::optional<std::string> reason_from(const nlohmann::json& body) {
    auto reason = http::optional_string(body, "reason");
    if (!reason) return std::nullopt;
    // "  spam \n" becomes "spam". Text of nothing but these four characters has no first position
    // and counts as no reason.
    const auto first = reason->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = reason->find_last_not_of(" \t\r\n");
    *reason = reason->substr(first, last - first + 1);
    // Measured after trimming, so surrounding blanks do not use up the limit.
    if (reason->size() > kMaxReasonLength) {
        throw ApiError::bad_request("common.request_invalid", "The reason is too long.",
                                    {{"field", "reason"}, {"max", kMaxReasonLength}});
    }
    return reason;
}

// Lets the ban route accept a request with no body at all, which then means a ban without a
// reason.
nlohmann::json object_body_or_empty(const Request& r) {
    return r.body.empty() ? nlohmann::json::object() : http::json_object_body(r);
}

// An empty until stores NULL and is sent as null, so setting and clearing a timeout share one
// statement and one event shape. It writes no log entry; the callers do that, each with its own
// action type.
void set_timeout(CommunityContext& c, const std::string& server_id, const std::string& user_id,
                 const std::optional<std::string>& until) {
    c.db.prepare(
            "UPDATE server_members SET timed_out_until = ? WHERE server_id = ? AND user_id = ?")
        .bind_all(until, server_id, user_id)
        .run();
    // Everyone in the server sees the member's state; the member's composer locks or unlocks.
    c.events.to_server(server_id, "ServerTimeoutStateChanged",
                       {{"serverId", server_id},
                        {"userId", user_id},
                        {"timedOutUntil", until ? nlohmann::json(*until) : nlohmann::json()}});
}

// Takes a member out of the server: their roles go with the membership row.
void remove_member(CommunityContext& c, const std::string& server_id, const std::string& user_id) {
    c.db.prepare("DELETE FROM server_members WHERE server_id = ? AND user_id = ?")
        .bind_all(server_id, user_id)
        .run();
}

// Ban and kick both call this after their commit, so a client that reloads the list on
// ServerMembersChanged no longer finds the member.
void announce_removal(CommunityContext& c, const std::string& server_id,
                      const std::string& user_id) {
    c.events.remove_from_server(user_id, server_id, servers::channel_ids_of(c.db, server_id));
    c.events.to_server(server_id, "ServerMembersChanged", {{"serverId", server_id}});
}

bool user_exists(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT 1 FROM users WHERE id = ?");
    s.bind_all(user_id);
    return s.step();
}

// Bans a user whether or not they are a member now. The ban row, the removal of the membership and
// the log entry are committed together, and events follow after that.
void ban(CommunityContext& c, const MemberAccess& actor, const std::string& user_id,
         const std::optional<std::string>& reason) {
    const auto& server_id = actor.server.id;
    if (!actor.has(Permission::BanMembers) && !actor.is_owner()) forbidden();
    // Someone who already left can still be banned, so the ban meets them at the next invite;
    // as a non-member they hold no rank.
    ModerationTarget target{user_id, user_id == actor.server.owner_id, 0};
    const auto member = servers::load_member(c.db, actor.server, user_id);
    // A current member is judged by their real rank. Anyone else must at least have an account, so
    // an invented id gives a 404 and no ban row.
    if (member) {
        target = target_of(*member);
    } else if (!user_exists(c.db, user_id)) {
        member_not_found();
    }
    if (!may_moderate(actor, target, Permission::BanMembers)) forbidden();

    store::Transaction tx(c.db);
    // One active ban per member (a unique index): a second moderator's ban changes nothing.
    c.db.lock_scope("server_bans:" + server_id);
    // created_seq is the server's highest ban number plus one, starting at 1, which is what the
    // lock above protects. ban_records uses it to order bans with equal timestamps.
    c.db.prepare(
            "INSERT INTO server_bans(id, server_id, user_id, reason, actor_id, created_at, "
            "is_active, created_seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, (SELECT "
            "COALESCE(MAX(created_seq), 0) + 1 FROM server_bans WHERE server_id = ?2)) "
            "ON CONFLICT DO NOTHING")
        .bind_all(store::new_id(), server_id, user_id, reason, actor.user_id,
                  store::now_timestamp())
        .run();
    // Zero rows means that an active ban was already there. The count belongs to the statement
    // just run, so it must be read before the DELETE in remove_member.
    const bool added = c.db.changes() > 0;
    // The membership goes even when the ban already existed, but only a newly added ban is logged,
    // so the log holds one entry for each ban.
    if (member) remove_member(c, server_id, user_id);
    if (added) record_moderation(c.db, {server_id, "ban", actor.user_id, user_id, reason});
    tx.commit();
    // With neither a new ban nor a membership to remove, nothing has changed and nobody is told.
    // An already banned user who was still a member does get past this, because the removal has to
    // be announced.
    if (!added && !member) return;
    c.events.to_user(user_id, "ServerBanStateChanged",
                     {{"serverId", server_id}, {"userId", user_id}, {"isActive", true}});
    if (member) announce_removal(c, server_id, user_id);
}

// Needs only the ban permission: rank is not compared, and the user is not looked up as a member,
// since a ban normally leaves them without a membership.
void lift_ban(CommunityContext& c, const MemberAccess& actor, const std::string& user_id) {
    const auto& server_id = actor.server.id;
    if (!actor.has(Permission::BanMembers) && !actor.is_owner()) forbidden();
    store::Transaction tx(c.db);
    // Matching only the active row keeps the lifted_at of earlier bans as it was.
    c.db.prepare(
            "UPDATE server_bans SET is_active = 0, lifted_at = ? WHERE server_id = ? AND "
            "user_id = ? AND is_active = 1")
        .bind_all(store::now_timestamp(), server_id, user_id)
        .run();
    const bool lifted = c.db.changes() > 0;
    if (!lifted) {
        // Lifting twice (two moderators at once) is fine; lifting a ban that never was is not.
        auto s = c.db.prepare("SELECT 1 FROM server_bans WHERE server_id = ? AND user_id = ?");
        s.bind_all(server_id, user_id);
        if (!s.step()) member_not_found();
        // Only lifted bans were found, so the caller gets a success with no second log entry and
        // no event. Nothing was written, so there is nothing to commit.
        return;
    }
    record_moderation(c.db, {server_id, "ban_lifted", actor.user_id, user_id, std::nullopt});
    tx.commit();
    c.events.to_user(user_id, "ServerBanStateChanged",
                     {{"serverId", server_id}, {"userId", user_id}, {"isActive", false}});
}

}  // namespace

// The handlers keep a reference to the context, so it must outlive the router.
void register_moderation_routes(http::Router& router, CommunityContext& c) {
    constexpr const char* kMember = "/api/servers/{serverId}/members/{userId}";

    router.put(std::string(kMember) + "/mute", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto target = require_target(c, actor, r.param("userId"), Permission::MuteMembers);
        const auto muted = http::optional_bool(http::json_object_body(r), "isMuted");
        // A missing flag is refused and not read as false, which would unmute the member.
        if (!muted) {
            throw ApiError::bad_request("common.request_invalid", "isMuted is required.",
                                        {{"field", "isMuted"}});
        }
        const auto& server_id = actor.server.id;
        store::Transaction tx(c.db);
        // The last condition makes muting a muted member touch zero rows. The new value is
        // therefore bound twice, once to set and once to compare, and the row count tells whether
        // to log and announce.
        c.db.prepare(
                "UPDATE server_members SET is_muted = ? WHERE server_id = ? AND user_id = ? AND "
                "is_muted <> ?")
            .bind_all(*muted, server_id, target.user_id, *muted)
            .run();
        const bool changed = c.db.changes() > 0;
        if (changed) {
            record_moderation(c.db, {server_id, *muted ? "mute" : "unmute", actor.user_id,
                                     target.user_id, std::nullopt});
        }
        tx.commit();
        if (changed) {
            // The member gets the new state directly, while the rest of the server is only told
            // that the list has changed.
            c.events.to_user(target.user_id, "ServerMuteStateChanged",
                             {{"serverId", server_id}, {"isMuted", *muted}});
            c.events.to_server(server_id, "ServerMembersChanged", {{"serverId", server_id}});
        }
        return Response::no_content();
    });

    router.put(std::string(kMember) + "/timeout", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto target = require_target(c, actor, r.param("userId"), Permission::TimeoutMembers);
        const auto body = http::json_object_body(r);
        // The end can come as a number of minutes or as a time. A null counts as absent for both,
        // and each is checked for its JSON type: 10 is accepted as minutes, while 10.5 and "10"
        // are refused.
        std::optional<std::int64_t> minutes;
        if (const auto it = body.find("durationMinutes"); it != body.end() && !it->is_null()) {
            if (!it->is_number_integer()) duration_invalid();
            minutes = it->get<std::int64_t>();
        }
        std::optional<std::string> until;
        if (const auto it = body.find("untilUtc"); it != body.end() && !it->is_null()) {
            if (!it->is_string()) duration_invalid();
            until = it->get<std::string>();
        }
        // Which combinations and lengths are allowed is decided by timeout_end. A result without a
        // value gives the same 400 as a value of the wrong type.
        const auto end = timeout_end(minutes, until, std::chrono::system_clock::now());
        if (!end) duration_invalid();
        const auto reason = reason_from(body);
        const auto& server_id = actor.server.id;
        // The end is stored in the iso_timestamp format even when the client sent its own text,
        // because standing_of compares it with the current time as plain text.
        const auto end_text = store::iso_timestamp(*end);
        store::Transaction tx(c.db);
        // There is no check for an existing timeout: a second one replaces the end, and it is
        // logged and announced again.
        record_moderation(c.db, {server_id, "timeout", actor.user_id, target.user_id, reason});
        set_timeout(c, server_id, target.user_id, end_text);
        tx.commit();
        return Response::no_content();
    });

    router.del(std::string(kMember) + "/timeout", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto target = require_target(c, actor, r.param("userId"), Permission::TimeoutMembers);
        const auto& server_id = actor.server.id;
        store::Transaction tx(c.db);
        // This update finds out whether there is a timeout to clear. An end that has passed but is
        // still stored counts too, so clearing it is logged; a member without one gives zero rows
        // and a quiet success.
        c.db.prepare(
                "UPDATE server_members SET timed_out_until = NULL WHERE server_id = ? AND "
                "user_id = ? AND timed_out_until IS NOT NULL")
            .bind_all(server_id, target.user_id)
            .run();
        const bool cleared = c.db.changes() > 0;
        if (cleared) {
            record_moderation(c.db,
                              {server_id, "timeout_cleared", actor.user_id, target.user_id, {}});
            // The column is already NULL by now; the call is needed for the event that tells the
            // server.
            set_timeout(c, server_id, target.user_id, std::nullopt);
        }
        tx.commit();
        return Response::no_content();
    });

    router.put(std::string(kMember) + "/ban", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto body = object_body_or_empty(r);
        const auto active = http::optional_bool(body, "isActive");
        // Only an explicit false lifts the ban. True, a missing isActive and an empty body all
        // ban, and the reason is read only in that case.
        if (active && !*active) {
            lift_ban(c, actor, r.param("userId"));
        } else {
            ban(c, actor, r.param("userId"), reason_from(body));
        }
        return Response::no_content();
    });

    // Does the same as a PUT with isActive set to false, through the same function.
    router.del(std::string(kMember) + "/ban", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        lift_ban(c, actor, r.param("userId"));
        return Response::no_content();
    });

    router.del(kMember, [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto target = require_target(c, actor, r.param("userId"), Permission::KickMembers);
        const auto& server_id = actor.server.id;
        store::Transaction tx(c.db);
        // A kick adds no ban row, so is_banned answers as it did before. The removal and its log
        // entry are committed together, so neither can be stored without the other.
        remove_member(c, server_id, target.user_id);
        record_moderation(c.db, {server_id, "kick", actor.user_id, target.user_id, std::nullopt});
        tx.commit();
        // The kicked user is told the reason by user id, before announce_removal takes them out of
        // the server's events.
        c.events.to_user(target.user_id, "ServerRemoved",
                         {{"serverId", server_id}, {"reason", "kicked"}});
        announce_removal(c, server_id, target.user_id);
        return Response::no_content();
    });

    // Checks the destination first and the member's present channel second, then sends a request
    // to the member. No voice state is changed here.
    router.put(std::string(kMember) + "/voice-channel", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto target = require_target(c, actor, r.param("userId"), Permission::MoveMembers);
        const auto channel_id = http::optional_string(http::json_object_body(r), "channelId");
        if (!channel_id) {
            throw ApiError::bad_request("moderation.move_target_channel_invalid",
                                        "A destination channel is required.");
        }
        const auto channel = servers::find_channel(c.db, *channel_id);
        // The channel is looked up by id alone, so its server must be compared. A channel of
        // another server gives the same 404 as an unknown id, which does not reveal that it
        // exists.
        if (!channel || channel->server_id != actor.server.id) {
            throw ApiError::not_found("moderation.move_target_channel_not_found",
                                      "The destination voice channel was not found.");
        }
        if (channel->type != "voice") {
            throw ApiError::bad_request("moderation.move_target_channel_invalid",
                                        "The destination is not a voice channel.");
        }
        // The voice lookup is an optional hook in the context. Calling an empty std::function
        // would throw, so while it is unset the member simply counts as not in voice and the
        // request ends in a 409.
        const auto from =
            c.voice_channel_of ? c.voice_channel_of(actor.server.id, target.user_id) : std::nullopt;
        if (!from) {
            throw ApiError::conflict("moderation.move_target_member_not_in_voice",
                                     "The member is not in voice.");
        }
        // Refused before anything is logged or sent, so a move to the same place leaves no trace.
        if (*from == channel->id) {
            throw ApiError::bad_request("moderation.move_target_channel_invalid",
                                        "The member is already in that channel.");
        }
        // Moving oneself is not a moderation act and stays out of the log. For others the entry
        // records that the move was requested, as the client has not switched yet.
        if (target.user_id != actor.user_id) {
            record_moderation(
                c.db, {actor.server.id, "move", actor.user_id, target.user_id, std::nullopt});
        }
        // The member's own client switches rooms, so the media server's admission rules apply.
        c.events.to_user(target.user_id, "VoiceChannelMoveRequested",
                         {{"serverId", actor.server.id},
                          {"fromChannelId", *from},
                          {"toChannelId", channel->id}});
        return Response::no_content();
    });

    router.get("/api/servers/{serverId}/bans", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // Membership alone is not enough to read the bans, since the records carry reasons and the
        // moderators' names.
        require_moderation_viewer(actor);
        return Response::json(ban_records(c.db, actor.server.id));
    });

    router.get("/api/servers/{serverId}/moderation/logs", [&c](Request& r) {
        const auto actor = servers::require_member(c.db, r.param("serverId"), r.user_id);
        require_moderation_viewer(actor);
        // Takes no limit or cursor from the request, so the answer is the newest 500 entries at
        // most.
        return Response::json(moderation_log_records(c.db, actor.server.id, kLogPageSize));
    });
}

}  // namespace murmika::members
