#pragma once

// The real-time hub: connections, groups, hub methods and publishing. It knows nothing of
// sockets; a transport (the WebSocket session) attaches a Connection and feeds it the text it
// receives. The hub's state lives on the service thread (with the database), so it needs no
// locks; the sockets may live on lanes, threads of their own, and the hub hands each lane its
// work as whole tasks: a publish gives every lane one task with the frame (built once) and that
// lane's receivers, so fan-out runs on every core and the thread that posted goes on at once.
//
// For areas:
//   hub.add_method("JoinServer", [&](const hub::Caller& caller, const nlohmann::json& args) {
//       const auto server_id = hub::string_argument(args, 0);
//       if (!is_member(caller.user_id, server_id)) throw hub::HubError("Not a member.");
//       hub.join(caller.connection_id, hub::groups::server(server_id));
//       return nlohmann::json();
//   });
//   hub.publish(hub::groups::server(id), "ServerUpdated", {{"serverId", id}});

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hub/local_used_tokens.hpp"
#include "hub/negotiate_tokens.hpp"

namespace murmika::hub {

class GroupRelay;

using Frame = std::shared_ptr<const std::string>;

// A thread that owns some connections' sockets. run() is called on the hub's thread and hands
// the task to the lane, which runs its tasks one at a time in the order they were handed over.
class Lane {
  public:
    virtual ~Lane() = default;
    virtual void run(std::function<void()> task) = 0;
};

// One client's link as the transport provides it. send and close run on the connection's lane
// (on the hub's thread, inline, when it has none).
class Connection {
  public:
    virtual ~Connection() = default;
    // Queues a complete frame. A transport that cannot keep up closes itself.
    virtual void send(Frame frame) = 0;
    // Ends the link after frames already queued; never calls back into the hub synchronously.
    virtual void close() = 0;
    virtual Lane* lane() const { return nullptr; }
};

struct Caller {
    std::string user_id;
    std::string connection_id;
};

// Refuses a hub method call; the text reaches the caller as the completion's error.
class HubError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Method = std::function<nlohmann::json(const Caller&, const nlohmann::json& arguments)>;

// Argument `index` of a call as text; HubError when missing or not text.
std::string string_argument(const nlohmann::json& arguments, std::size_t index);

class Hub {
  public:
    static constexpr std::size_t kMaxPendingBytes = 64 * 1024;

    Hub();

    // --- methods and publishing (for areas) ---
    void add_method(std::string name, Method method);
    // Sends event(payload) to every connection in the group; the frame is built once.
    void publish(std::string_view group, std::string_view event, const nlohmann::json& payload);
    // Sends event(payload) to every connection of several groups, with one frame for all. A
    // connection in more than one of the groups receives it once per group.
    void publish_to_groups(const std::vector<std::string>& groups, std::string_view event,
                           const nlohmann::json& payload);
    // Records already encoded (protocol::invocation, one after another) to a group as one frame.
    void publish_encoded(std::string_view group, std::string records);
    // The same with several arguments (an array) or none (an empty array).
    void publish_arguments(std::string_view group, std::string_view event,
                           const nlohmann::json& arguments);
    void join(std::string_view connection_id, std::string_view group);
    void leave(std::string_view connection_id, std::string_view group);
    // Takes all of a user's connections out of a group (kicked, banned, left elsewhere), on
    // every node.
    void remove_user_from_group(std::string_view user_id, std::string_view group);
    // Ends all of a user's connections on every node; they may reconnect.
    void close_user(std::string_view user_id, std::string_view reason);
    bool in_group(std::string_view connection_id, std::string_view group) const;
    bool is_online(std::string_view user_id) const;
    std::size_t connection_count() const { return connections_.size(); }

    // Called with the user id when a user's first connection completes its handshake, and when
    // their last connection goes away.
    void on_user_online(std::function<void(const std::string&)> listener);
    void on_user_offline(std::function<void(const std::string&)> listener);

    // --- between nodes (for the backplane) ---
    // Publishing goes through `relay` from now on (null: back to this node alone).
    void set_relay(GroupRelay* relay);
    const GroupRelay* relay() const { return relay_; }
    // A group's frame as the relay hands it back: written to this node's members only.
    void deliver(std::string_view group, const Frame& frame);
    // The relay now carries the group's frames to this node. A method call that joined groups
    // (and the handshake, which joins the user's group) is answered only once they are live, so
    // a client that has its answer misses nothing published after it.
    void group_live(std::string_view group);
    // What another node asked for this node's connections of a user.
    void remove_local_user_from_group(std::string_view user_id, std::string_view group);
    void close_local_user(std::string_view user_id, std::string_view reason);

    // --- negotiation and transport (for the HTTP layer) ---
    struct Negotiation {
        std::string connection_id;
        std::string connection_token;
    };
    Negotiation negotiate(const std::string& user_id);
    struct ClaimAnswer {
        std::optional<std::string> connection_id;  // none: not a token of this user's, or used
        bool unavailable = false;  // whether it was used cannot be told now; try again later
    };
    // The connection id a negotiated token stands for, when it was issued to this user, has
    // not expired and was not used before (on any node). An empty token (negotiation skipped)
    // gets a fresh id. Calls back on the hub's thread, possibly before returning.
    void claim(std::string_view connection_token, const std::string& user_id,
               std::function<void(ClaimAnswer)> done);
    // Nodes that accept each other's negotiations share the key and what was used.
    void set_negotiate_key(std::string key) { negotiate_tokens_ = NegotiateTokens(std::move(key)); }
    void set_used_tokens(UsedTokens* used) { used_tokens_ = used ? used : &local_used_tokens_; }

    void attach(const std::string& connection_id, const std::string& user_id,
                std::shared_ptr<Connection> connection);
    // Text received from the client: handshake, then protocol records.
    void receive(std::string_view connection_id, std::string_view text);
    void detach(std::string_view connection_id);
    bool handshake_done(std::string_view connection_id) const;
    // Ends a connection that has not completed its handshake (the transport's timer ran out).
    void expire_handshake(std::string_view connection_id);
    // Sends the close message to everyone and ends all links (shutdown).
    void close_all(std::string_view reason);

  private:
    struct State {
        std::string user_id;
        std::shared_ptr<Connection> link;
        bool handshake_done = false;
        std::string pending;
        std::set<std::string, std::less<>> groups;
    };
    // The receivers of one lane in a group, shared with the lane's task and never changed.
    using Receivers = std::shared_ptr<const std::vector<std::shared_ptr<Connection>>>;
    struct Group {
        std::set<std::string, std::less<>> members;
        // Receivers per lane, rebuilt on the first publish after the members changed.
        std::vector<std::pair<Lane*, Receivers>> by_lane;
        bool stale = true;
    };

    void handle_record(State& state, const std::string& connection_id, std::string_view record);
    // Sends the answer of a call now, or once the groups it joined are live.
    void answer(const std::shared_ptr<Connection>& link, Frame frame);
    // Answers waiting for groups; `group` null: all of them (the relay went away).
    void release_answers(const std::string* group);
    void reject(State& state, std::string_view reason);
    void send_to_group(std::string_view group, const Frame& frame);
    void rebuild(Group& group) const;
    // Marks the groups of a connection whose link changed.
    void invalidate(const State& state);
    // One frame to one connection, and the end of its link, each on the connection's lane.
    static void send_to(const State& state, Frame frame);
    static void close_link(State& state);

    std::map<std::string, Method, std::less<>> methods_;
    std::map<std::string, State, std::less<>> connections_;
    std::map<std::string, Group, std::less<>> groups_;
    std::map<std::string, int, std::less<>> online_users_;  // user → handshaken connections
    NegotiateTokens negotiate_tokens_;
    LocalUsedTokens local_used_tokens_;
    UsedTokens* used_tokens_ = &local_used_tokens_;
    std::vector<std::function<void(const std::string&)>> online_listeners_;
    std::vector<std::function<void(const std::string&)>> offline_listeners_;
    GroupRelay* relay_ = nullptr;
    // Groups joined by the call being handled that the relay does not carry here yet.
    std::vector<std::string> joined_by_call_;
    bool in_call_ = false;
    struct WaitingAnswer {
        std::shared_ptr<Connection> link;
        Frame frame;
        std::set<std::string, std::less<>> groups;
    };
    std::vector<WaitingAnswer> waiting_answers_;
};

}  // namespace murmika::hub
