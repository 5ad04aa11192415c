/*
 * Serves friendships, friend requests, blocks, user search and the profile card. Two people share
 * at most one friendships row, which moves between pending, accepted and rejected: send_request
 * creates or revives it, accept and the reject route answer it, and drop_friendship or a block
 * deletes it. Handlers that change something write to the database first and then push events to
 * both people, so a client that reloads on an event finds the new state. The route lambdas keep a
 * reference to the context, which must outlive the router.
 */
#include "friends/friend_routes.hpp"

#include "conversations/conversation_access.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "notifications/notification_center.hpp"
#include "store/ids.hpp"

namespace murmika::friends {

using http::ApiError;
using http::Request;
using http::Response;
using nlohmann::json;
using servers::CommunityContext;

namespace {

constexpr std::size_t kMinSearchLength = 2;
constexpr std::int64_t kSearchLimit = 20;

// Turns a missing value into JSON null, so the key stays in the response instead of disappearing.
json nullable(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// A user as shown to others. The status here is the user's presence, not the state of a
// friendship.
struct Person {
    std::string id;
    std::string username;
    std::string display_name;
    std::optional<std::string> avatar_url;
    std::string status;
};

// read_person relies on this order of columns, so both must change together. Queries using it have
// to alias users as u.
constexpr const char* kPersonColumns = "u.id, u.username, u.display_name, u.avatar_url, u.presence";

// Reads five consecutive columns starting at first. A query that selects two columns of its own
// ahead of kPersonColumns passes 2 and gets columns 2 to 6; with the default 0, extra columns
// begin at 5.
Person read_person(store::Statement& s, int first = 0) {
    return {s.text(first), s.text(first + 1), s.text(first + 2), s.optional_text(first + 3),
            s.text(first + 4)};
}

json person_json(const Person& p) {
    return {{"userId", p.id},
            {"username", p.username},
            {"displayName", p.display_name},
            {"avatarUrl", nullable(p.avatar_url)},
            {"status", p.status}};
}

// A person who can take part in friendships: exists and is not a bot.
Person require_person(store::Database& db, const std::string& user_id) {
    // Bots get the same answer as unknown ids, so a caller cannot befriend or block one.
    auto s = db.prepare(std::string("SELECT ") + kPersonColumns +
                        " FROM users u WHERE u.id = ? AND u.is_bot = 0");
    s.bind_all(user_id);
    if (!s.step()) throw ApiError::not_found("friends.user_not_found", "No such user.");
    return read_person(s);
}

std::string display_name_of(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT display_name FROM users WHERE id = ?");
    s.bind_all(user_id);
    // A user without a row yields an empty string rather than an error.
    return s.step() ? s.text(0) : std::string();
}

// Both sides reload their overview; the conversation id lets the client refresh that summary.
void tell_both(CommunityContext& c, const std::string& a, const std::string& b,
               const std::string& friendship_id) {
    json payload = {{"friendshipId", friendship_id}};
    // Without a direct conversation the key is left out of the payload altogether, unlike the
    // overview, which sends null.
    if (const auto direct = conversations::direct_conversation_id(c.db, a, b)) {
        payload["directConversationId"] = *direct;
    }
    c.events.to_user(a, "FriendshipUpdated", payload);
    c.events.to_user(b, "FriendshipUpdated", payload);
}

json overview(store::Database& db, const std::string& me) {
    json friends = json::array();
    {
        // The row can hold the caller on either side, so the CASE joins the other one: if the
        // caller is the requester, the addressee is read, and the reverse. The numbered ?1 lets a
        // single bind fill every place.
        auto s = db.prepare(std::string("SELECT ") + kPersonColumns +
                            ", f.accepted_at FROM friendships f JOIN users u ON u.id = CASE WHEN "
                            "f.requester_id = ?1 THEN f.addressee_id ELSE f.requester_id END "
                            "WHERE f.status = 'accepted' AND (f.requester_id = ?1 OR "
                            "f.addressee_id = ?1) ORDER BY u.display_name, u.id");
        s.bind_all(me);
        while (s.step()) {
            const auto p = read_person(s);
            auto entry = person_json(p);
            // Index 5 is accepted_at, right after the five person columns.
            entry["friendsSince"] = nullable(s.optional_text(5));
            entry["directConversationId"] =
                nullable(conversations::direct_conversation_id(db, me, p.id));
            friends.push_back(std::move(entry));
        }
    }
    // Builds one direction of pending requests: mine names the column holding the caller, theirs
    // the column of the person to show. Both are spliced into the SQL as text, so they must stay
    // fixed column names like those passed below; values from a request belong in a bind.
    const auto requests = [&](const char* mine, const char* theirs) {
        json list = json::array();
        auto s = db.prepare(std::string("SELECT f.id, f.created_at, ") + kPersonColumns +
                            " FROM friendships f JOIN users u ON u.id = f." + theirs +
                            " WHERE f.status = 'pending' AND f." + mine +
                            " = ? ORDER BY f.created_at DESC, f.id");
        s.bind_all(me);
        while (s.step()) {
            // The request's own id and time take columns 0 and 1, so the person starts at 2.
            list.push_back({{"friendshipId", s.text(0)},
                            {"createdAt", s.text(1)},
                            {"user", person_json(read_person(s, 2))}});
        }
        return list;
    };
    // Same scheme for user_blocks. It selects no presence, so read_person does not fit and the
    // entry is put together by hand.
    const auto blocks = [&](const char* mine, const char* theirs) {
        json list = json::array();
        auto s =
            db.prepare(std::string("SELECT u.id, u.username, u.display_name, u.avatar_url, "
                                   "b.created_at FROM user_blocks b JOIN users u ON u.id = b.") +
                       theirs + " WHERE b." + mine + " = ? ORDER BY b.created_at DESC, u.id");
        s.bind_all(me);
        while (s.step()) {
            list.push_back({{"userId", s.text(0)},
                            {"username", s.text(1)},
                            {"displayName", s.text(2)},
                            {"avatarUrl", nullable(s.optional_text(3))},
                            {"blockedAt", s.text(4)}});
        }
        return list;
    };
    // Swapping the two column names turns the direction around: with the caller as addressee_id
    // the requests are incoming, with the caller as blocked_id the list shows who blocked them.
    return {{"friends", std::move(friends)},
            {"incomingRequests", requests("addressee_id", "requester_id")},
            {"outgoingRequests", requests("requester_id", "addressee_id")},
            {"blockedUsers", blocks("blocker_id", "blocked_id")},
            {"blockedByUsers", blocks("blocked_id", "blocker_id")}};
}

// Builds a "contains" pattern in which the user's own wildcards count as plain characters: 5%_a
// becomes %5\%\_a%. The query has to name the backslash as its ESCAPE character for this to work.
std::string like_pattern(const std::string& text) {
    std::string out = "%";
    for (const char ch : text) {
        if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "%";
}

// Marks the request accepted and tells the requester. It checks nothing itself: callers must have
// made sure that f is pending and that the person acting is its addressee, who is named as the
// actor in the notification. f keeps its old status afterwards; only its ids are used here.
void accept(CommunityContext& c, const Friendship& f) {
    c.db.prepare("UPDATE friendships SET status = 'accepted', accepted_at = ? WHERE id = ?")
        .bind_all(store::now_timestamp(), f.id)
        .run();
    const auto name = display_name_of(c.db, f.addressee_id);
    notifications::NewNotification n;
    n.user_id = f.requester_id;
    n.type = "friend_request_accepted";
    n.title = name + " accepted your friend request";
    n.actor_id = f.addressee_id;
    n.friendship_id = f.id;
    notifications::notify(c, n);
    tell_both(c, f.requester_id, f.addressee_id, f.id);
}

// A pending request the caller may answer (as addressee) or withdraw (as requester).
Friendship require_request(CommunityContext& c, const Request& r, bool as_requester) {
    const auto f = find_friendship(c.db, r.param("friendshipId"));
    // With no row found, party falls back to the caller's id merely to avoid reading through an
    // empty optional; the !f test below then rejects it.
    const auto& party = f ? (as_requester ? f->requester_id : f->addressee_id) : r.user_id;
    // A missing request, someone else's request and one already answered all give the same
    // not-found reply, so the caller cannot tell them apart.
    if (!f || f->status != "pending" || party != r.user_id) {
        throw ApiError::not_found("friends.request_not_found", "Friend request not found.");
    }
    return *f;
}

// Handles a new request, a repeated one and one that crosses a request from the other side. The
// checks run from self to blocks to the existing row, and the first that applies decides the
// error.
Response send_request(CommunityContext& c, const Request& r) {
    const auto body = http::json_object_body(r);
    const auto target_id = http::required_string(body, "targetUserId");
    if (target_id == r.user_id) {
        throw ApiError::bad_request("friends.request_self",
                                    "You cannot send a friend request to yourself.");
    }
    const auto target = require_person(c.db, target_id);
    // The caller's own block is tested first, since that is the one they can lift; if both have
    // blocked each other, they are told to unblock.
    if (has_blocked(c.db, r.user_id, target.id)) {
        throw ApiError::conflict("friends.user_blocked", "Unblock this user first.");
    }
    if (has_blocked(c.db, target.id, r.user_id)) {
        throw ApiError::forbidden("friends.request_blocked",
                                  "This user is not accepting friend requests from you.");
    }
    // Finds the row whichever of the two made the request, so one lookup covers both directions.
    const auto existing = friendship_between(c.db, r.user_id, target.id);
    if (existing && existing->status == "accepted") {
        throw ApiError::conflict("friends.already_friends", "You are already friends.");
    }
    if (existing && existing->status == "pending") {
        if (existing->requester_id == r.user_id) {
            throw ApiError::conflict("friends.request_exists", "The request is already pending.");
        }
        // They asked first: asking back is a yes.
        accept(c, *existing);
        return Response::json({{"friendshipId", existing->id}, {"status", "accepted"}});
    }
    // Past the checks above, an existing row is one that was turned down. The upsert leaves its id
    // column alone, so the old id has to be reused here; a fresh one would end up in the
    // notification and the response without matching any row.
    std::string id = existing ? existing->id : store::new_id();
    // The unique pair is kept apart from who asked: requester and addressee may swap when a
    // request is repeated, while low and high stay the same and make the conflict clause hit the
    // existing row.
    const auto [low, high] = ordered_pair(r.user_id, target.id);
    // A turned-down request may be made again, by either side.
    c.db.prepare(
            "INSERT INTO friendships(id, requester_id, addressee_id, user_low, user_high, status, "
            "created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?) ON CONFLICT(user_low, user_high) "
            "DO UPDATE SET requester_id = excluded.requester_id, addressee_id = "
            "excluded.addressee_id, status = 'pending', created_at = excluded.created_at, "
            "accepted_at = NULL")
        .bind_all(id, r.user_id, target.id, low, high, store::now_timestamp())
        .run();
    notifications::NewNotification n;
    n.user_id = target.id;
    n.type = "friend_request_received";
    n.title = display_name_of(c.db, r.user_id) + " sent you a friend request";
    n.actor_id = r.user_id;
    n.friendship_id = id;
    notifications::notify(c, n);
    tell_both(c, r.user_id, target.id, id);
    return Response::json({{"friendshipId", id}, {"status", "pending"}}, 201);
}

// Deletes the row and works from the caller's copy of it afterwards. For an accepted friendship
// each person receives the other's id; a request that was still open only triggers the usual
// FriendshipUpdated.
void drop_friendship(CommunityContext& c, const Friendship& f) {
    c.db.prepare("DELETE FROM friendships WHERE id = ?").bind_all(f.id).run();
    if (f.status == "accepted") {
        c.events.to_user(f.requester_id, "FriendshipRemoved", {{"userId", f.addressee_id}});
        c.events.to_user(f.addressee_id, "FriendshipRemoved", {{"userId", f.requester_id}});
    } else {
        tell_both(c, f.requester_id, f.addressee_id, f.id);
    }
}

void tell_block_changed(CommunityContext& c, const std::string& a, const std::string& b) {
    // The event carries no data, so it does not say who blocked whom; clients have to reload to
    // learn what changed.
    c.events.to_user(a, "UserBlockUpdated", json::object());
    c.events.to_user(b, "UserBlockUpdated", json::object());
    // Their direct conversation's composer changes on both sides.
    if (const auto direct = conversations::direct_conversation_id(c.db, a, b)) {
        c.events.to_user(a, "ConversationUpdated", {{"conversationId", *direct}});
        c.events.to_user(b, "ConversationUpdated", {{"conversationId", *direct}});
    }
}

}  // namespace

void register_friend_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/friends",
               [&c](Request& r) { return Response::json(overview(c.db, r.user_id)); });

    router.get("/api/friends/search", [&c](Request& r) {
        // A missing q is treated as empty, and trimming comes before the length check, so " a "
        // counts as one character and is refused.
        const auto q = http::trim(r.query_value("q").value_or(""));
        if (http::utf8_length(q) < kMinSearchLength) {
            throw ApiError::bad_request("friends.search_query_too_short",
                                        "Type at least 2 characters.");
        }
        // People who blocked the caller do not show up.
        auto s = c.db.prepare(
            std::string("SELECT ") + kPersonColumns +
            // lower() on both sides: SQLite's LIKE ignores ASCII case and PostgreSQL's does not.
            " FROM users u WHERE u.id <> ?1 AND u.is_bot = 0 "
            "AND (lower(u.username) LIKE lower(?2) ESCAPE '\\' "
            "OR lower(u.display_name) LIKE lower(?2) ESCAPE '\\') "
            "AND NOT EXISTS (SELECT 1 FROM user_blocks b "
            "WHERE b.blocker_id = u.id AND b.blocked_id = ?1) "
            "ORDER BY lower(u.username) = lower(?3) DESC, u.display_name, u.id LIMIT ?4");
        // ?2 is the escaped pattern and ?3 the plain text, used only to put an exact username
        // first: a search for "ann" lists the user "Ann" ahead of "annabel", whatever their
        // display names. Only blocks against the caller filter the result; people the caller has
        // blocked still appear.
        s.bind_all(r.user_id, like_pattern(q), q, kSearchLimit);
        std::vector<Person> people;
        while (s.step()) people.push_back(read_person(s));
        json list = json::array();
        for (const auto& p : people) {
            auto entry = person_json(p);
            // Relationship and friendship are looked up per person, which the search limit keeps
            // to at most 20 rounds.
            const auto state = relationship_state(c.db, r.user_id, p.id);
            entry["relationshipState"] = state;
            const auto f = friendship_between(c.db, r.user_id, p.id);
            // && binds tighter than ?:, so the id is sent only for a pending request, where the
            // client needs it to answer or withdraw. Accepted and rejected rows give null.
            entry["friendshipId"] = f && f->status == "pending" ? json(f->id) : json(nullptr);
            list.push_back(std::move(entry));
        }
        return Response::json(list);
    });

    router.post("/api/friends/requests", [&c](Request& r) { return send_request(c, r); });

    router.post("/api/friends/requests/{friendshipId}/accept", [&c](Request& r) {
        // Passing false demands that the caller is the addressee, so nobody can accept a request
        // they sent themselves.
        const auto f = require_request(c, r, false);
        accept(c, f);
        return Response::json({{"friendshipId", f.id}, {"status", "accepted"}});
    });

    router.post("/api/friends/requests/{friendshipId}/reject", [&c](Request& r) {
        const auto f = require_request(c, r, false);
        // The row stays as 'rejected' instead of being deleted, and send_request later revives it
        // under the same id. The requester gets the event but no notification.
        c.db.prepare("UPDATE friendships SET status = 'rejected' WHERE id = ?")
            .bind_all(f.id)
            .run();
        tell_both(c, f.requester_id, f.addressee_id, f.id);
        return Response::no_content();
    });

    router.del("/api/friends/requests/{friendshipId}", [&c](Request& r) {
        // Passing true demands the requester: withdrawing belongs to the sender, rejecting to the
        // addressee.
        drop_friendship(c, require_request(c, r, true));
        return Response::no_content();
    });

    router.del("/api/friends/{userId}", [&c](Request& r) {
        // This route goes by user id, not friendship id, and touches accepted rows only; a pending
        // request has to be withdrawn or rejected through its own route.
        const auto f = friendship_between(c.db, r.user_id, r.param("userId"));
        if (!f || f->status != "accepted") {
            throw ApiError::not_found("friends.friend_not_found", "This user is not your friend.");
        }
        drop_friendship(c, *f);
        return Response::no_content();
    });

    router.post("/api/friends/blocks", [&c](Request& r) {
        const auto body = http::json_object_body(r);
        const auto target_id = http::required_string(body, "targetUserId");
        if (target_id == r.user_id) {
            throw ApiError::bad_request("friends.block_self", "You cannot block yourself.");
        }
        const auto target = require_person(c.db, target_id);
        // The block and the end of the friendship commit together, so the two never remain friends
        // across a block.
        store::Transaction tx(c.db);
        c.db.prepare(
                "INSERT INTO user_blocks(blocker_id, blocked_id, created_at) "
                "VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
            .bind_all(r.user_id, target.id, store::now_timestamp())
            .run();
        // Must be read straight after the INSERT, because the DELETE below would replace the
        // count. Zero means the block already existed.
        const bool added = c.db.changes() > 0;
        // A block ends any friendship or request between the two.
        const auto f = friendship_between(c.db, r.user_id, target.id);
        if (f) c.db.prepare("DELETE FROM friendships WHERE id = ?").bind_all(f->id).run();
        tx.commit();
        // f is the copy read before the delete, so its status is still known here. Events wait for
        // the commit. An open request gets no FriendshipRemoved; the block event below covers it.
        if (f && f->status == "accepted") {
            c.events.to_user(r.user_id, "FriendshipRemoved", {{"userId", target.id}});
            c.events.to_user(target.id, "FriendshipRemoved", {{"userId", r.user_id}});
        }
        // Blocking someone again with nothing left to remove sends no events, yet the response is
        // the same, so the call can be repeated.
        if (added || f) tell_block_changed(c, r.user_id, target.id);
        return Response::json({{"userId", target.id}, {"blocked", true}});
    });

    router.del("/api/friends/blocks/{userId}", [&c](Request& r) {
        // Only the caller's own block is lifted; one in the other direction stays. The friendship
        // that the block deleted does not come back.
        c.db.prepare("DELETE FROM user_blocks WHERE blocker_id = ? AND blocked_id = ?")
            .bind_all(r.user_id, r.param("userId"))
            .run();
        // Unblocking someone who was not blocked still succeeds, but nobody is notified.
        if (c.db.changes() > 0) tell_block_changed(c, r.user_id, r.param("userId"));
        return Response::no_content();
    });
}

void register_profile_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/users/{userId}/profile", [&c](Request& r) {
        // Unlike require_person this query accepts bots, and is_bot follows the person columns at
        // index 5.
        auto s = c.db.prepare(std::string("SELECT ") + kPersonColumns +
                              ", u.is_bot FROM users u WHERE u.id = ?");
        s.bind_all(r.param("userId"));
        if (!s.step()) throw ApiError::not_found("users.not_found", "No such user.");
        const auto person = read_person(s);
        const bool is_bot = s.boolean(5);
        const bool self = person.id == r.user_id;
        // There is no friendship with oneself to look up, so the own profile goes on with an empty
        // f and is_friend false.
        const auto f = self ? std::nullopt : friendship_between(c.db, r.user_id, person.id);
        const bool is_friend = f && f->status == "accepted";

        json servers = json::array();
        // Both joins must match, which leaves the servers the two have in common. For the own
        // profile both match the same membership.
        auto m = c.db.prepare(
            "SELECT s.id, s.name, s.icon_url FROM servers s "
            "JOIN server_members a ON a.server_id = s.id AND a.user_id = ? "
            "JOIN server_members b ON b.server_id = s.id AND b.user_id = ? ORDER BY s.name, s.id");
        m.bind_all(r.user_id, person.id);
        while (m.step()) {
            servers.push_back({{"id", m.text(0)},
                               {"name", m.text(1)},
                               {"iconUrl", nullable(m.optional_text(2))}});
        }
        // For oneself these are simply one's own servers and friends.
        json friends = json::array();
        // The result is the overlap of the two friend lists in the order of the viewed person's:
        // theirs a, b, c and mine b, d give b. Each id is searched linearly in mine, so the cost
        // grows with the product of both lengths.
        const auto theirs = friend_ids(c.db, person.id);
        const auto mine = self ? theirs : friend_ids(c.db, r.user_id);
        for (const auto& id : theirs) {
            if (std::find(mine.begin(), mine.end(), id) == mine.end()) continue;
            auto u = c.db.prepare("SELECT display_name, avatar_url FROM users WHERE id = ?");
            u.bind_all(id);
            // An id without a users row is left out rather than failing the whole profile.
            if (!u.step()) continue;
            friends.push_back({{"userId", id},
                               {"displayName", u.text(0)},
                               {"avatarUrl", nullable(u.optional_text(1))}});
        }
        // f is dereferenced for friendsSince only when is_friend holds, which implies that f has a
        // value; that condition must stay in front of it.
        return Response::json(
            {{"userId", person.id},
             {"username", person.username},
             {"displayName", person.display_name},
             {"avatarUrl", nullable(person.avatar_url)},
             {"status", person.status},
             {"isBot", is_bot},
             {"isCurrentUser", self},
             {"isFriend", is_friend},
             {"friendsSince", is_friend ? nullable(f->accepted_at) : json(nullptr)},
             {"directConversationId",
              self ? json(nullptr)
                   : nullable(conversations::direct_conversation_id(c.db, r.user_id, person.id))},
             {"mutualServers", std::move(servers)},
             {"mutualFriends", std::move(friends)}});
    });
}

}  // namespace murmika::friends
