/*
 * Serves the conversation list and single summaries, opens direct and group conversations, adds
 * members and renames groups. A handler settles who may act and what the body holds before it
 * writes anything, and a failed check leaves by throwing an ApiError. Group members pass through
 * friends_to_add before create_group or add_member stores them. Events and notifications go out
 * only after the write is done, since announce_summary reads the member list back from the
 * database to find its receivers. The write routes then answer with the summary as the caller sees
 * it.
 */
#include "conversations/conversation_routes.hpp"

#include <algorithm>

#include "conversations/conversation_access.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"
#include "store/transaction_retry.hpp"

namespace murmika::conversations {

using http::ApiError;
using http::Request;
using http::Response;
using nlohmann::json;
using servers::CommunityContext;

namespace {

constexpr std::size_t kMaxNameLength = 64;

// A group name: trimmed, at most 64 characters; nullopt when absent or blank (unless required).
std::optional<std::string> group_name(const json& body, bool required) {
    // A missing name and a blank one both end up as empty text here. With required false, "   "
    // gives nullopt; with required true it is a 400. The length is measured after trimming, so
    // surrounding spaces don't count towards the 64.
    const auto raw = http::optional_string(body, "name");
    auto name = raw ? http::trim(*raw) : std::string();
    if (http::utf8_length(name) > kMaxNameLength || (required && name.empty())) {
        throw ApiError::bad_request("conversations.name_invalid",
                                    "The group name must be 1 to 64 characters.",
                                    {{"field", "name"}, {"max", kMaxNameLength}});
    }
    if (name.empty()) return std::nullopt;
    return name;
}

// False for a bot as well as for an unknown id, so callers answer both with the same 404.
bool is_person(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT 1 FROM users WHERE id = ? AND is_bot = 0");
    s.bind_all(user_id);
    return s.step();
}

// An unknown id gives empty text instead of an error.
std::string display_name_of(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(user_id);
    return s.step() ? s.text(0) : std::string();
}

// The listed people minus the caller and repeats; each must exist and be the caller's friend:
// groups are opened only with accepted friends.
std::vector<std::string> friends_to_add(store::Database& db, const std::string& me,
                                        const std::vector<std::string>& listed) {
    // Order of first appearance is kept, and it later becomes the joining order. For caller A, the
    // list [B, A, B, C] gives [B, C]. The first unknown or unfriended id throws and refuses the
    // whole request; nothing has been written by then. The result may be empty, which callers must
    // check themselves.
    std::vector<std::string> out;
    for (const auto& id : listed) {
        if (id == me || std::find(out.begin(), out.end(), id) != out.end()) continue;
        if (!is_person(db, id)) {
            throw ApiError::not_found("messages.user_unavailable", "A listed user does not exist.");
        }
        if (!friends::are_friends(db, me, id)) {
            throw ApiError::forbidden("conversations.friends_only",
                                      "Only friends can be added to a group.");
        }
        out.push_back(id);
    }
    return out;
}

// Callers hold a transaction: the scope then keeps two writers from taking one joined_seq.
void add_member(store::Database& db, const std::string& conversation_id,
                const std::string& user_id) {
    // The next joined_seq is the highest in this conversation plus one, so an empty conversation
    // starts at 1 and the next two people get 2 and 3. The lock must come before the insert
    // because that maximum is read inside it. Someone who is already a member hits the primary key
    // and keeps the old row, with its joined_seq and joined_at.
    db.lock_scope("conversation_members:" + conversation_id);
    db.prepare(
          "INSERT INTO conversation_members(conversation_id, user_id, joined_seq, "
          "joined_at) VALUES (?1, ?2, (SELECT COALESCE(MAX(joined_seq), 0) + 1 FROM "
          "conversation_members WHERE conversation_id = ?1), ?3) ON CONFLICT DO NOTHING")
        .bind_all(conversation_id, user_id, store::now_timestamp())
        .run();
}

// Stores the group and its members in one transaction, which add_member relies on. The
// conversation row goes in first because the member rows refer to it. The owner is added before
// the others and so has joined_seq 1. A name of nullopt leaves the group unnamed. Nothing is
// announced here; callers follow up with tell_added.
std::string create_group(store::Database& db, const std::string& owner,
                         const std::optional<std::string>& name,
                         const std::vector<std::string>& others) {
    const auto id = store::new_id();
    const auto now = store::now_timestamp();
    store::Transaction tx(db);
    db.prepare(
          "INSERT INTO conversations(id, type, name, owner_id, created_at, updated_at) "
          "VALUES (?, 'group', ?, ?, ?, ?)")
        .bind_all(id, name, owner, now, now)
        .run();
    add_member(db, id, owner);
    for (const auto& user : others) add_member(db, id, user);
    tx.commit();
    return id;
}

// Call this once the new members are committed. Only the people in `added` get a notification,
// while the closing announce_summary reaches every current member, the actor included.
void tell_added(CommunityContext& c, const std::string& conversation_id, const std::string& actor,
                const std::vector<std::string>& added) {
    const auto name = display_name_of(c.db, actor);
    for (const auto& user : added) {
        notifications::NewNotification n;
        n.user_id = user;
        n.type = "conversation_member_added";
        n.title = name + " added you to a group conversation";
        n.actor_id = actor;
        n.conversation_id = conversation_id;
        notifications::notify(c, n);
    }
    announce_summary(c, conversation_id);
}

}  // namespace

// The receivers are read at the time of the call, so people added just before are told too. The
// event carries only the id, not the summary, because a summary is built per user.
void announce_summary(CommunityContext& c, const std::string& conversation_id) {
    for (const auto& user : member_ids(c.db, conversation_id)) {
        c.events.to_user(user, "ConversationUpdated", {{"conversationId", conversation_id}});
    }
}

// Doesn't check that `other` exists or differs from `me`; the direct route does both before
// calling. A refusal is returned as a value, so each caller can choose its own error.
std::variant<DirectConversation, DirectRefusal> open_direct_conversation(CommunityContext& c,
                                                                         const std::string& me,
                                                                         const std::string& other) {
    // Existing conversations keep working whatever changed since.
    if (const auto existing = direct_conversation_id(c.db, me, other)) {
        return DirectConversation{*existing, false};
    }
    if (friends::either_blocked(c.db, me, other)) return DirectRefusal::Blocked;
    // Friendship matters only when the other person has turned off messages from non-friends. A
    // block has already been ruled out above, so it is reported as Blocked even where FriendsOnly
    // would also apply.
    auto allows = c.db.prepare("SELECT allow_dms_from_non_friends FROM users WHERE id = ?");
    allows.bind_all(other);
    if (allows.step() && !allows.boolean(0) && !friends::are_friends(c.db, me, other)) {
        return DirectRefusal::FriendsOnly;
    }
    const auto id = store::new_id();
    const auto now = store::now_timestamp();
    // Ordering the pair gives the same direct_key whichever of the two opens the conversation. The
    // UNIQUE column then refuses a second row for them.
    const auto [low, high] = friends::ordered_pair(me, other);
    // The conversation and both memberships belong together: a direct conversation with one member
    // missing would be hidden from that person while its key still blocked a new one. owner_id and
    // name stay null.
    store::run_in_transaction(c.db, [&] {
        c.db.prepare(
                "INSERT INTO conversations(id, type, direct_key, created_at, updated_at) "
                "VALUES (?, 'direct', ?, ?, ?)")
            .bind_all(id, low + ":" + high, now, now)
            .run();
        add_member(c.db, id, me);
        add_member(c.db, id, other);
    });
    announce_summary(c, id);
    return DirectConversation{id, true};
}

// The handlers keep a reference to `c`, so it must outlive the router.
void register_conversation_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/conversations",
               [&c](Request& r) { return Response::json(summary_list(c.db, r.user_id)); });

    // The lookup takes the caller's id too, so membership is settled before any summary is built.
    router.get("/api/conversations/{conversationId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        return Response::json(summary_record(c.db, row.id, r.user_id));
    });

    // Turns the outcome of open_direct_conversation into HTTP: 201 for a new conversation, 200 for
    // one that was already there, and 403 with a separate code for each kind of refusal. Repeating
    // the request is harmless, as it finds the existing conversation.
    router.post("/api/conversations/direct/{userId}", [&c](Request& r) {
        const auto other = r.param("userId");
        if (other == r.user_id) {
            throw ApiError::bad_request("messages.request_invalid",
                                        "A direct conversation needs another person.");
        }
        if (!is_person(c.db, other)) {
            throw ApiError::not_found("messages.user_unavailable", "This user is not available.");
        }
        const auto opened = open_direct_conversation(c, r.user_id, other);
        if (const auto* refusal = std::get_if<DirectRefusal>(&opened)) {
            if (*refusal == DirectRefusal::Blocked) {
                throw ApiError::forbidden("messages.direct_message_blocked",
                                          "This user is not accepting messages from you.");
            }
            throw ApiError::forbidden("messages.direct_message_disabled",
                                      "This user accepts direct messages from friends only.");
        }
        const auto& direct = std::get<DirectConversation>(opened);
        return Response::json(summary_record(c.db, direct.id, r.user_id),
                              direct.created ? 201 : 200);
    });

    router.post("/api/conversations/group", [&c](Request& r) {
        const auto body = http::json_object_body(r);
        const auto name = group_name(body, false);
        const auto others =
            friends_to_add(c.db, r.user_id, http::string_list(body, "memberUserIds"));
        // Also catches a list that held only the caller, which friends_to_add reduces to nothing.
        if (others.empty()) {
            throw ApiError::bad_request("conversations.members_required",
                                        "Choose at least one friend.");
        }
        const auto id = create_group(c.db, r.user_id, name, others);
        tell_added(c, id, r.user_id, others);
        return Response::json(summary_record(c.db, id, r.user_id), 201);
    });

    router.post("/api/conversations/{conversationId}/members", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        // A direct conversation has no owner, so either of its two people may go on from here.
        if (row.is_group() && row.owner_id != r.user_id) {
            throw ApiError::forbidden("messages.operation_forbidden",
                                      "Only the group's owner can add people.");
        }
        const auto body = http::json_object_body(r);
        const auto name = group_name(body, false);
        auto added = friends_to_add(c.db, r.user_id, http::string_list(body, "userIds"));
        const auto current = member_ids(c.db, row.id);
        // Listing people who are already members is not an error as long as someone new remains.
        // With members A and B, the list [B, C] leaves C, while [B] alone leaves nobody and is
        // refused below.
        std::erase_if(added, [&](const std::string& id) {
            return std::find(current.begin(), current.end(), id) != current.end();
        });
        if (added.empty()) {
            throw ApiError::bad_request("conversations.members_required",
                                        "Choose at least one friend who is not in it yet.");
        }
        if (!row.is_group()) {
            // A direct conversation stays as it is, history and all; the three or more of them
            // continue in a new group.
            std::vector<std::string> others;
            // When A, talking with B, adds C, the new group has A as owner, then B, then C. B has
            // to be carried over explicitly because `added` no longer holds current members.
            for (const auto& id : current) {
                if (id != r.user_id) others.push_back(id);
            }
            others.insert(others.end(), added.begin(), added.end());
            const auto id = create_group(c.db, r.user_id, name, others);
            tell_added(c, id, r.user_id, others);
            return Response::json(summary_record(c.db, id, r.user_id), 201);
        }
        // New members and the changed name become visible together. A name of nullopt reaches
        // COALESCE as null and keeps the stored name, so adding people without naming the group
        // doesn't clear it.
        store::run_in_transaction(c.db, [&] {
            for (const auto& user : added) add_member(c.db, row.id, user);
            c.db.prepare(
                    "UPDATE conversations SET updated_at = ?, name = COALESCE(?, name) WHERE id = "
                    "?")
                .bind_all(store::now_timestamp(), name, row.id)
                .run();
        });
        tell_added(c, row.id, r.user_id, added);
        return Response::json(summary_record(c.db, row.id, r.user_id));
    });

    router.patch("/api/conversations/{conversationId}", [&c](Request& r) {
        const auto row = require_conversation(c.db, r.param("conversationId"), r.user_id);
        // Checked before ownership, because a direct conversation has no owner to compare with and
        // would otherwise answer 403.
        if (!row.is_group()) {
            throw ApiError::bad_request("conversations.not_group",
                                        "Only group conversations have a name.");
        }
        if (row.owner_id != r.user_id) {
            throw ApiError::forbidden("messages.operation_forbidden",
                                      "Only the group's owner can rename it.");
        }
        // Here the name is required, so a group can be renamed but not set back to unnamed.
        const auto name = group_name(http::json_object_body(r), true);
        c.db.prepare("UPDATE conversations SET name = ?, updated_at = ? WHERE id = ?")
            .bind_all(name, store::now_timestamp(), row.id)
            .run();
        announce_summary(c, row.id);
        return Response::json(summary_record(c.db, row.id, r.user_id));
    });
}

}  // namespace murmika::conversations
