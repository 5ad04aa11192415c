/*
 * Keeps the attached connections, the groups they joined and the users who are online, and sends
 * frames to groups directly or through a relay. A connection enters with attach(), its text goes
 * through receive(), and detach() removes it; closing its link leaves the entry in place. The
 * first record is the handshake, later ones call registered methods, and answer() sends the reply
 * or holds it until the groups joined by the call are live. deliver() writes from a list of
 * receivers per lane, which is rebuilt when membership has marked it stale. No lock guards this
 * state, so everything but the tasks given to lanes must run on one thread.
 */
#include "hub/hub.hpp"

#include <iostream>

#include "auth/access_tokens.hpp"
#include "auth/base64url.hpp"
#include "http/api_error.hpp"
#include "hub/group_relay.hpp"
#include "hub/groups.hpp"
#include "hub/protocol.hpp"
#include "store/ids.hpp"

namespace murmika::hub {
namespace {

// The text is immutable and shared, so sending one frame to many receivers copies a pointer and
// not the text.
Frame make_frame(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

// `index` counts from 0 but the message from 1: a missing first argument reads "Argument 1 must be
// text." handle_record() sends a HubError's text to the caller as the reply.
std::string string_argument(const nlohmann::json& arguments, std::size_t index) {
    if (!arguments.is_array() || index >= arguments.size() || !arguments[index].is_string()) {
        throw HubError("Argument " + std::to_string(index + 1) + " must be text.");
    }
    return arguments[index].get<std::string>();
}

// Until the service gives its key, tokens are good for this process alone.
Hub::Hub() : negotiate_tokens_(auth::random_token(32)) {
    // Latency measurement: the answer itself is not read, only how long it took.
    add_method("Ping", [](const Caller&, const nlohmann::json&) { return nlohmann::json(); });
}

void Hub::set_relay(GroupRelay* relay) {
    relay_ = relay;
    // Without a relay no group_live() call will come, so every held answer goes out now.
    if (!relay_) release_answers(nullptr);
}

void Hub::group_live(std::string_view group) {
    const std::string name(group);
    release_answers(&name);
}

// Strikes the group from each waiting answer and sends those with none left; null sends them all.
// An answer waiting for groups A and B stays after A and goes out after B.
void Hub::release_answers(const std::string* group) {
    std::vector<WaitingAnswer> ready;
    // Finished answers are moved out first and sent afterwards, so the list is already consistent
    // when sending starts.
    std::erase_if(waiting_answers_, [&](WaitingAnswer& waiting) {
        if (group) waiting.groups.erase(*group);
        if (group && !waiting.groups.empty()) return false;
        ready.push_back(std::move(waiting));
        return true;
    });
    for (auto& waiting : ready) {
        State target;
        target.link = std::move(waiting.link);
        send_to(target, std::move(waiting.frame));
    }
}

// Holds a reply back while a group joined during the call is not live yet. Otherwise the client
// would be told it had joined and could still miss frames published right after.
void Hub::answer(const std::shared_ptr<Connection>& link, Frame frame) {
    std::set<std::string, std::less<>> pending;
    if (relay_) {
        for (const auto& group : joined_by_call_) {
            if (!relay_->live(group)) pending.insert(group);
        }
    }
    // Emptied on both paths, so one call's groups cannot delay the answer to the next.
    joined_by_call_.clear();
    if (pending.empty()) {
        State target;
        target.link = link;
        send_to(target, std::move(frame));
        return;
    }
    // The copied pointer keeps the connection object alive while the answer waits, even if it is
    // detached meanwhile.
    waiting_answers_.push_back({link, std::move(frame), std::move(pending)});
}

void Hub::add_method(std::string name, Method method) {
    methods_[std::move(name)] = std::move(method);
}

void Hub::publish(std::string_view group, std::string_view event, const nlohmann::json& payload) {
    publish_arguments(group, event, nlohmann::json::array({payload}));
}

void Hub::publish_arguments(std::string_view group, std::string_view event,
                            const nlohmann::json& arguments) {
    // With a relay the frame goes out even if the group has no member here, since other nodes may
    // have some.
    if (relay_) {
        relay_->publish(group, make_frame(protocol::invocation(event, arguments)));
        return;
    }
    const auto members = groups_.find(group);
    // Checked before encoding, so an event nobody listens to costs only the lookup.
    if (members == groups_.end() || members->second.members.empty()) return;
    send_to_group(group, make_frame(protocol::invocation(event, arguments)));
}

// `records` must already be encoded for the wire, as nothing is added here. Empty text is dropped
// with or without a relay.
void Hub::publish_encoded(std::string_view group, std::string records) {
    if (relay_) {
        if (!records.empty()) relay_->publish(group, make_frame(std::move(records)));
        return;
    }
    const auto members = groups_.find(group);
    if (members == groups_.end() || members->second.members.empty() || records.empty()) return;
    send_to_group(group, make_frame(std::move(records)));
}

// The frame is encoded at the first group that needs it and shared by the rest. A connection that
// is in two of the groups receives it twice.
void Hub::publish_to_groups(const std::vector<std::string>& groups, std::string_view event,
                            const nlohmann::json& payload) {
    Frame frame;
    for (const auto& group : groups) {
        // Members elsewhere are not known here: with a relay every group hears it.
        const auto members = groups_.find(group);
        if (!relay_ && (members == groups_.end() || members->second.members.empty())) continue;
        if (!frame)
            frame = make_frame(protocol::invocation(event, nlohmann::json::array({payload})));
        send_to_group(group, frame);
    }
}

void Hub::send_to_group(std::string_view group, const Frame& frame) {
    if (relay_) {
        relay_->publish(group, frame);
    } else {
        deliver(group, frame);
    }
}

// Reaches only connections attached to this hub. Each lane gets a single task for all its
// receivers: 300 members spread over 3 lanes make 3 tasks, not 300.
void Hub::deliver(std::string_view group, const Frame& frame) {
    const auto found = groups_.find(group);
    if (found == groups_.end()) return;
    auto& members = found->second;
    if (members.stale) rebuild(members);
    for (const auto& [lane, receivers] : members.by_lane) {
        // Captures the frame and the list by shared pointer, so a task that runs later is
        // untouched by a rebuild or by members leaving.
        const auto deliver = [frame, receivers] {
            for (const auto& receiver : *receivers) receiver->send(frame);
        };
        if (lane) {
            lane->run(deliver);
        } else {
            deliver();
        }
    }
}

// Leaves out members without a finished handshake or without a link; they stay in the group all
// the same. Connections that have no lane are collected under the null key, which deliver() writes
// to inline.
void Hub::rebuild(Group& group) const {
    std::map<Lane*, std::vector<std::shared_ptr<Connection>>> by_lane;
    for (const auto& connection_id : group.members) {
        const auto state = connections_.find(connection_id);
        if (state == connections_.end() || !state->second.handshake_done || !state->second.link)
            continue;
        by_lane[state->second.link->lane()].push_back(state->second.link);
    }
    group.by_lane.clear();
    for (auto& [lane, receivers] : by_lane) {
        group.by_lane.emplace_back(
            lane,
            std::make_shared<const std::vector<std::shared_ptr<Connection>>>(std::move(receivers)));
    }
    group.stale = false;
}

// Clearing the lists at once matters as well as the flag: they hold shared pointers that would
// keep a dropped connection alive until the group's next publish.
void Hub::invalidate(const State& state) {
    for (const auto& name : state.groups) {
        if (const auto group = groups_.find(name); group != groups_.end()) {
            group->second.stale = true;
            group->second.by_lane.clear();
        }
    }
}

void Hub::send_to(const State& state, Frame frame) {
    if (!state.link) return;
    if (auto* lane = state.link->lane()) {
        // The task owns its link and frame, because `state` may be gone by the time the lane runs
        // it.
        lane->run([link = state.link, frame = std::move(frame)] { link->send(frame); });
    } else {
        state.link->send(std::move(frame));
    }
}

// Uses the same lane as send_to(), so the connection is touched only there. `state.link` stays
// set; a caller that wants no further traffic must reset it.
void Hub::close_link(State& state) {
    if (!state.link) return;
    if (auto* lane = state.link->lane()) {
        lane->run([link = state.link] { link->close(); });
    } else {
        state.link->close();
    }
}

// Does nothing for an unknown connection. Joining twice is harmless: the second insert changes
// nothing and the receiver lists stay valid.
void Hub::join(std::string_view connection_id, std::string_view group) {
    const auto state = connections_.find(connection_id);
    if (state == connections_.end()) return;
    state->second.groups.emplace(group);
    auto [found, created] = groups_.try_emplace(std::string(group));
    if (found->second.members.emplace(connection_id).second) found->second.stale = true;
    // Only the join that creates the group opens it at the relay, matching leave(), which closes
    // it with the last member.
    if (created && relay_) relay_->opened(group);
    // Noted even if the group already existed here, because its subscription may still be
    // unconfirmed; answer() sorts that out.
    if (in_call_ && relay_) joined_by_call_.emplace_back(group);
}

// `group` is still read after the entries are erased, so it must not view the name stored in the
// connection's own set or the key in `groups_`.
void Hub::leave(std::string_view connection_id, std::string_view group) {
    const auto state = connections_.find(connection_id);
    if (state != connections_.end()) {
        if (const auto it = state->second.groups.find(group); it != state->second.groups.end()) {
            state->second.groups.erase(it);
        }
    }
    const auto members = groups_.find(group);
    if (members == groups_.end()) return;
    if (const auto it = members->second.members.find(connection_id);
        it != members->second.members.end()) {
        members->second.members.erase(it);
        members->second.stale = true;
        // Lets go of a closed session now rather than at the group's next publish.
        members->second.by_lane.clear();
    }
    // Empty groups are not kept, so an entry in `groups_` means at least one member here, and the
    // next join opens the group at the relay again.
    if (members->second.members.empty()) {
        groups_.erase(members);
        if (relay_) {
            relay_->closed(group);
            // Nobody here waits for it any more.
            const std::string name(group);
            release_answers(&name);
        }
    }
}

// Handles this node's connections first and then tells the other nodes; the local function alone
// sends them no such notice.
void Hub::remove_user_from_group(std::string_view user_id, std::string_view group) {
    remove_local_user_from_group(user_id, group);
    if (relay_) relay_->user_left_group(user_id, group);
}

void Hub::close_user(std::string_view user_id, std::string_view reason) {
    close_local_user(user_id, reason);
    if (relay_) relay_->user_closed(user_id, reason);
}

// The entries, their groups and the online count stay until each connection is detached.
void Hub::close_local_user(std::string_view user_id, std::string_view reason) {
    const auto frame = make_frame(protocol::close(reason, true));
    for (auto& [id, state] : connections_) {
        if (state.user_id != user_id || !state.link) continue;
        if (state.handshake_done) send_to(state, frame);
        close_link(state);
    }
}

void Hub::remove_local_user_from_group(std::string_view user_id, std::string_view group) {
    std::vector<std::string> leaving;
    for (const auto& [id, state] : connections_) {
        if (state.user_id == user_id && state.groups.contains(group)) leaving.push_back(id);
    }
    for (const auto& id : leaving) leave(id, group);
}

bool Hub::in_group(std::string_view connection_id, std::string_view group) const {
    const auto state = connections_.find(connection_id);
    return state != connections_.end() && state->second.groups.contains(group);
}

// Knows only this node's connections: a user counts from the first finished handshake until the
// last such connection is detached.
bool Hub::is_online(std::string_view user_id) const {
    return online_users_.contains(user_id);
}

void Hub::on_user_online(std::function<void(const std::string&)> listener) {
    online_listeners_.push_back(std::move(listener));
}

void Hub::on_user_offline(std::function<void(const std::string&)> listener) {
    offline_listeners_.push_back(std::move(listener));
}

// Adds nothing to `connections_`; the entry appears with attach(), under the id that claim() hands
// back.
Hub::Negotiation Hub::negotiate(const std::string& user_id) {
    const NegotiatedConnection connection{store::new_id(), user_id,
                                          auth::unix_now() + NegotiateTokens::kLifetime.count()};
    return {connection.connection_id, negotiate_tokens_.issue(connection)};
}

// Settles which connection id a client may use. Without a token it gets a new id; with one, the
// token must verify, belong to the same user and not have been used before. An answer without an
// id is a refusal, and one with the flag set means that use could not be checked. `done` may run
// before this returns.
void Hub::claim(std::string_view connection_token, const std::string& user_id,
                std::function<void(ClaimAnswer)> done) {
    if (connection_token.empty()) {
        done({store::new_id(), false});
        return;
    }
    const auto connection = negotiate_tokens_.verify(connection_token, auth::unix_now());
    if (!connection || connection->user_id != user_id) {
        done({});
        return;
    }
    used_tokens_->claim(*connection, [done = std::move(done),
                                      id = connection->connection_id](UsedTokens::Claim claim) {
        switch (claim) {
            case UsedTokens::Claim::first:
                done({id, false});
                break;
            case UsedTokens::Claim::used_before:
                done({});
                break;
            case UsedTokens::Claim::unavailable:
                done({std::nullopt, true});
                break;
        }
    });
}

// Joins no group and does not make the user online; both wait for the handshake. Attaching under a
// known id replaces the user and the link but keeps the groups and the handshake state.
void Hub::attach(const std::string& connection_id, const std::string& user_id,
                 std::shared_ptr<Connection> connection) {
    auto& state = connections_[connection_id];
    state.user_id = user_id;
    state.link = std::move(connection);
}

bool Hub::handshake_done(std::string_view connection_id) const {
    const auto state = connections_.find(connection_id);
    return state != connections_.end() && state->second.handshake_done;
}

// Does nothing once the handshake is done or the connection is gone, so a timer may fire late
// without harm.
void Hub::expire_handshake(std::string_view connection_id) {
    const auto state = connections_.find(connection_id);
    if (state == connections_.end() || state->second.handshake_done || !state->second.link) return;
    send_to(state->second, make_frame(protocol::close(
                               "Server timeout elapsed without receiving a message.", true)));
    close_link(state->second);
}

void Hub::receive(std::string_view connection_id, std::string_view text) {
    const auto found = connections_.find(connection_id);
    if (found == connections_.end()) return;
    // An own copy, since a method may detach the connection and free the memory that
    // `connection_id` views.
    const std::string id = found->first;
    found->second.pending.append(text);
    // Measured before records are cut out, so the limit covers everything waiting, including
    // several complete records that arrived together.
    if (found->second.pending.size() > kMaxPendingBytes) {
        reject(found->second, "Message too large.");
        return;
    }
    for (const auto& record : protocol::take_records(found->second.pending)) {
        // A handler may have detached or rejected the connection meanwhile.
        const auto state = connections_.find(id);
        if (state == connections_.end() || !state->second.link) return;
        handle_record(state->second, id, record);
    }
}

void Hub::handle_record(State& state, const std::string& connection_id, std::string_view record) {
    if (!state.handshake_done) {
        if (const auto error = protocol::check_handshake(record)) {
            send_to(state, make_frame(protocol::handshake_error(*error)));
            close_link(state);
            // With the link gone, receive() drops the remaining records of the same batch.
            state.link.reset();
            return;
        }
        // Must be set before anything is delivered to the user's group, because rebuild() skips
        // connections whose handshake is open.
        state.handshake_done = true;
        // Makes join() note the user's group, so that with a relay the handshake answer waits
        // until the group is live.
        in_call_ = true;
        join(connection_id, groups::user(state.user_id));
        in_call_ = false;
        answer(state.link, make_frame(protocol::handshake_ok()));
        // Counts connections per user, so listeners hear only of the first: a second one raises
        // the count to 2 and nobody is told. They run after the handshake answer has been sent or
        // queued.
        if (++online_users_[state.user_id] == 1) {
            // Copied because a listener may detach this connection, which would destroy `state`.
            const auto user_id = state.user_id;
            for (const auto& listener : online_listeners_) listener(user_id);
        }
        return;
    }
    auto message = protocol::parse_message(record);
    if (const auto* malformed = std::get_if<protocol::Malformed>(&message)) {
        reject(state, "Malformed message: " + malformed->reason);
        return;
    }
    if (std::holds_alternative<protocol::Ping>(message)) return;
    if (std::holds_alternative<protocol::Close>(message)) {
        close_link(state);
        return;
    }
    auto& call = std::get<protocol::Invocation>(message);
    // The method may publish, leave groups or even detach; the answer goes to this link still.
    State caller_link;
    caller_link.link = state.link;
    const Caller caller{state.user_id, connection_id};
    std::string reply;
    const auto method = methods_.find(call.target);
    if (method == methods_.end()) {
        reply = "Unknown hub method '" + call.target + "'.";
    } else {
        // Texts of HubError and ApiError go to the caller as they are; other exceptions are logged
        // and answered with a general sentence.
        try {
            // The inner scope ends the noting before answer() runs, while the list it filled is
            // still there to be read.
            auto result = [&] {
                // Notes the groups the method joins, however it ends.
                struct NotingJoins {
                    bool& flag;
                    explicit NotingJoins(bool& f) : flag(f) { flag = true; }
                    ~NotingJoins() { flag = false; }
                } noting(in_call_);
                return method->second(caller, call.arguments);
            }();
            // A call without an id expects no answer, so its result is dropped; the noted groups
            // must still be cleared below.
            if (call.invocation_id) {
                answer(caller_link.link,
                       make_frame(protocol::completion_result(*call.invocation_id, result)));
            }
            joined_by_call_.clear();
            return;
        } catch (const HubError& error) {
            reply = error.what();
        } catch (const http::ApiError& error) {
            reply = error.what();
        } catch (const std::exception& error) {
            std::cerr << nlohmann::json({{"level", "error"},
                                         {"hubMethod", call.target},
                                         {"error", error.what()}})
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << '\n';
            reply = "An unexpected error occurred.";
        }
    }
    joined_by_call_.clear();
    if (call.invocation_id) {
        // Sent at once without waiting for groups, even if the method joined some before it
        // failed. Those joins remain.
        send_to(caller_link, make_frame(protocol::completion_error(*call.invocation_id, reply)));
    }
}

// The order counts: the frame and the close need the link, and invalidate() comes after the reset
// so that no receiver list keeps it. The entry itself waits for detach(), which also settles the
// online count.
void Hub::reject(State& state, std::string_view reason) {
    if (!state.link) return;
    send_to(state, make_frame(protocol::close(reason, false)));
    close_link(state);
    state.link.reset();
    invalidate(state);
}

void Hub::detach(std::string_view connection_id) {
    const auto found = connections_.find(connection_id);
    if (found == connections_.end()) return;
    const auto user_id = found->second.user_id;
    const bool was_online = found->second.handshake_done;
    // A copy, because leave() erases from the connection's own set while this loop runs over it.
    const auto joined = found->second.groups;
    for (const auto& group : joined) leave(connection_id, group);
    // Erased before the listeners run, so what they publish no longer finds this connection.
    connections_.erase(found);
    // Only a finished handshake was counted, so only that is taken back. Listeners hear of the
    // last one: 2 to 1 is silent, 1 to 0 reports the user offline.
    if (was_online) {
        const auto count = online_users_.find(user_id);
        if (count != online_users_.end() && --count->second == 0) {
            online_users_.erase(count);
            for (const auto& listener : offline_listeners_) listener(user_id);
        }
    }
}

// Connections without a finished handshake are closed without the frame. Entries remain until
// detach() is called for each.
void Hub::close_all(std::string_view reason) {
    const auto frame = make_frame(protocol::close(reason, true));
    for (auto& [id, state] : connections_) {
        if (!state.link) continue;
        if (state.handshake_done) send_to(state, frame);
        close_link(state);
    }
}

}  // namespace murmika::hub
