/*
 * Drives the Hub and its JSON message protocol with fake connections, so frames, closes and group
 * membership can be checked without a network or threads. A client is attached, sends its
 * handshake through receive and may then invoke methods and join groups; publish turns an event
 * into one frame shared by the receivers. Fake lanes hold tasks back until drained, which shows
 * what is deferred and in what order. A recording relay stands between publish and delivery,
 * showing what is passed on and which answers wait for a group to become live.
 */
#include "hub/hub.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "hub/group_relay.hpp"
#include "hub/groups.hpp"
#include "hub/protocol.hpp"
#include "support/hub_clients.hpp"

using namespace murmika::hub;
using murmika::test_support::Client;
using murmika::test_support::connect;
using murmika::test_support::FakeConnection;

namespace {

// The ASCII record separator, which ends each message in the JSON hub protocol.
constexpr char kRs = '\x1e';

// A lane that keeps its tasks until the test runs them, as a lane thread would later.
class FakeLane : public Lane {
  public:
    void run(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void drain() {
        // The list is moved out before anything runs, so a task that queues another adds it to a
        // fresh vector for the next drain and does not disturb this loop.
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending) task();
    }
    std::vector<std::function<void()>> tasks;
};

// Naming a lane is what makes the hub queue its sends and closes there; they reach the
// FakeConnection part only when the test drains that lane.
class LaneConnection : public FakeConnection {
  public:
    explicit LaneConnection(FakeLane& lane) : lane_(lane) {}
    Lane* lane() const override { return &lane_; }

  private:
    FakeLane& lane_;
};

std::string record(const nlohmann::json& message) {
    return message.dump() + kRs;
}

}  // namespace

TEST(HubProtocol, SplitsRecordsAndKeepsAnUnfinishedTail) {
    // Two records are complete and the third lacks its separator. It must stay in the buffer, so
    // that the next chunk of data can finish it.
    std::string buffer = std::string("{\"a\":1}") + kRs + "{\"b\":2}" + kRs + "{\"c\"";
    const auto records = protocol::take_records(buffer);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], "{\"b\":2}");
    EXPECT_EQ(buffer, "{\"c\"");
}

TEST(HubProtocol, ParsesMessagesAndRefusesMalformedOnes) {
    const auto call = protocol::parse_message(
        R"({"type":1,"invocationId":"7","target":"JoinServer","arguments":["s1"]})");
    const auto* invocation = std::get_if<protocol::Invocation>(&call);
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->invocation_id, "7");
    EXPECT_EQ(invocation->arguments, nlohmann::json::array({"s1"}));
    EXPECT_TRUE(std::holds_alternative<protocol::Ping>(protocol::parse_message(R"({"type":6})")));
    // Each entry breaks one rule: not JSON, not an object, a type that is not a number, no target,
    // arguments that are not an array, an id that is not a string, and a message type the hub does
    // not take.
    for (const auto* bad : {"garbage", "[]", R"({"type":"1"})", R"({"type":1})",
                            R"({"type":1,"target":"X","arguments":{}})",
                            R"({"type":1,"target":"X","invocationId":3})", R"({"type":4})"}) {
        EXPECT_TRUE(std::holds_alternative<protocol::Malformed>(protocol::parse_message(bad)))
            << bad;
    }
    // No value means the handshake is accepted; any value is a refusal.
    EXPECT_TRUE(protocol::check_handshake(R"({"protocol":"json","version":1})") == std::nullopt);
    EXPECT_TRUE(protocol::check_handshake(R"({"protocol":"messagepack","version":1})"));
}

TEST(Hub, HandshakeThenInvocationGetsItsCompletion) {
    Hub hub;
    hub.add_method("Echo", [](const Caller& caller, const nlohmann::json& args) {
        return nlohmann::json({{"user", caller.user_id}, {"said", string_argument(args, 0)}});
    });
    auto client = connect(hub, "c1", "u1");
    // Three invocations arrive in a single receive call and must be answered one by one. The
    // second passes a number where Echo wants a string, and the third names a method that was not
    // added.
    hub.receive(
        "c1",
        record({{"type", 1}, {"invocationId", "1"}, {"target", "Echo"}, {"arguments", {"hi"}}}) +
            record({{"type", 1}, {"invocationId", "2"}, {"target", "Echo"}, {"arguments", {42}}}) +
            record({{"type", 1}, {"invocationId", "3"}, {"target", "Nope"}}));
    const auto messages = client.link->messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], nlohmann::json::object());  // handshake answer
    EXPECT_EQ(messages[1]["result"]["said"], "hi");
    EXPECT_EQ(messages[1]["result"]["user"], "u1");
    // A failed call is answered with an error under its own id and leaves the connection open,
    // unlike a malformed record, which ends it.
    EXPECT_TRUE(messages[2]["error"].is_string());
    EXPECT_EQ(messages[3]["invocationId"], "3");
    EXPECT_TRUE(messages[3]["error"].is_string());
    EXPECT_FALSE(client.link->closed);
}

TEST(Hub, PublishReachesOnlyTheGroupWithOneSharedFrame) {
    Hub hub;
    auto a = connect(hub, "a", "u1");
    auto b = connect(hub, "b", "u2");
    auto c = connect(hub, "c", "u3");
    hub.join("a", groups::server("s1"));
    hub.join("b", groups::server("s1"));
    hub.publish(groups::server("s1"), "ServerUpdated", {{"serverId", "s1"}});
    // Frame 0 is the handshake answer, so two frames mean that the event arrived and one means
    // that it did not.
    ASSERT_EQ(a.link->frames.size(), 2u);
    ASSERT_EQ(b.link->frames.size(), 2u);
    EXPECT_EQ(c.link->frames.size(), 1u);
    // Comparing the pointers, not the text, proves that both receivers hold the same frame.
    EXPECT_EQ(a.link->frames[1].get(), b.link->frames[1].get()) << "serialised once";
    const auto event = a.link->messages()[1];
    EXPECT_EQ(event["type"], 1);
    EXPECT_EQ(event["target"], "ServerUpdated");
    EXPECT_EQ(event["arguments"][0]["serverId"], "s1");

    // Leaving the server's group does not touch the user's own group, which u2 is in without an
    // explicit join. So b gets "Personal" but not "Again": handshake, ServerUpdated and Personal
    // make three frames.
    hub.remove_user_from_group("u2", groups::server("s1"));
    hub.publish(groups::user("u2"), "Personal", nlohmann::json::object());
    hub.publish(groups::server("s1"), "Again", nlohmann::json::object());
    EXPECT_EQ(b.link->frames.size(), 3u);
    EXPECT_EQ(b.link->messages().back()["target"], "Personal");
}

TEST(Hub, PublishHandsEachLaneOneTaskAndKeepsTheOrder) {
    Hub hub;
    FakeLane lane_one;
    FakeLane lane_two;
    std::vector<std::shared_ptr<LaneConnection>> links;
    for (int i = 0; i < 6; ++i) {
        const auto id = "c" + std::to_string(i);
        // Even numbers go to lane_one and odd ones to lane_two, three connections on each.
        links.push_back(std::make_shared<LaneConnection>(i % 2 ? lane_two : lane_one));
        hub.attach(id, "u" + std::to_string(i), links.back());
        hub.receive(id, std::string(R"({"protocol":"json","version":1})") + kRs);
        hub.join(id, groups::server("s1"));
    }
    // Runs the queued handshake answers first, so that the task counts below come from the
    // publishes alone.
    lane_one.drain();
    lane_two.drain();

    hub.publish(groups::server("s1"), "First", nlohmann::json::object());
    hub.publish(groups::server("s1"), "Second", nlohmann::json::object());
    EXPECT_EQ(lane_one.tasks.size(), 2u) << "one task per publish, not one per receiver";
    EXPECT_EQ(lane_two.tasks.size(), 2u);
    EXPECT_EQ(links[0]->frames.size(), 1u) << "nothing is sent on the hub's thread";
    lane_one.drain();
    lane_two.drain();
    for (const auto& link : links) {
        ASSERT_EQ(link->frames.size(), 3u);
        EXPECT_EQ(link->messages()[1]["target"], "First");
        EXPECT_EQ(link->messages()[2]["target"], "Second");
        EXPECT_EQ(link->frames[1].get(), links[0]->frames[1].get()) << "serialised once";
    }

    // A receiver that leaves is not in the next publish, though earlier tasks still held it.
    hub.leave("c2", groups::server("s1"));
    // One receiver leaves the group and another is detached entirely; both must stop at three
    // frames while the rest go on to a fourth.
    hub.detach("c3");
    hub.publish(groups::server("s1"), "Third", nlohmann::json::object());
    lane_one.drain();
    lane_two.drain();
    EXPECT_EQ(links[2]->frames.size(), 3u);
    EXPECT_EQ(links[3]->frames.size(), 3u);
    EXPECT_EQ(links[4]->frames.size(), 4u);
    EXPECT_EQ(links[5]->frames.size(), 4u);
}

TEST(Hub, CompletionsAndClosesRunOnTheConnectionsLane) {
    Hub hub;
    FakeLane lane;
    auto link = std::make_shared<LaneConnection>(lane);
    hub.attach("a", "u1", link);
    // All three records come in one call. "Ping" here is the name of a method that was not added,
    // so its completion carries an error, but it still has to arrive. The record of type 7 is the
    // client's own close.
    hub.receive("a", std::string(R"({"protocol":"json","version":1})") + kRs +
                         record({{"type", 1},
                                 {"invocationId", "1"},
                                 {"target", "Ping"},
                                 {"arguments", nlohmann::json::array()}}) +
                         record({{"type", 7}}));
    // Neither the answers nor the close may happen on the calling thread. The close is queued
    // behind the frames, so the completion is still written before the connection ends.
    EXPECT_TRUE(link->frames.empty());
    EXPECT_FALSE(link->closed);
    lane.drain();
    ASSERT_EQ(link->messages().size(), 2u) << "handshake answer, then the completion";
    EXPECT_EQ(link->messages()[1]["invocationId"], "1");
    EXPECT_TRUE(link->closed);
}

TEST(Hub, AHandshakeThatNeverCameIsEndedOnlyThen) {
    Hub hub;
    auto silent = std::make_shared<FakeConnection>();
    hub.attach("silent", "u1", silent);
    auto done = connect(hub, "done", "u2");
    // A timer may fire after the handshake has finished, so expiring a connection that is already
    // through must change nothing.
    hub.expire_handshake("silent");
    hub.expire_handshake("done");
    EXPECT_TRUE(silent->closed);
    ASSERT_EQ(silent->messages().size(), 1u);
    EXPECT_EQ(silent->messages()[0]["type"], 7);
    EXPECT_FALSE(done.link->closed);
}

TEST(Hub, GarbageClosesOnlyThatClient) {
    Hub hub;
    auto good = connect(hub, "good", "u1");
    auto bad = connect(hub, "bad", "u2");
    hub.join("good", "g");
    hub.join("bad", "g");
    // The faulty client is told with a close message of type 7 before its connection ends, and the
    // other member of the group keeps receiving events.
    hub.receive("bad", std::string("this is not json") + kRs);
    EXPECT_TRUE(bad.link->closed);
    EXPECT_EQ(bad.link->messages().back()["type"], 7);
    hub.detach("bad");
    hub.publish("g", "Still", nlohmann::json::object());
    EXPECT_FALSE(good.link->closed);
    EXPECT_EQ(good.link->messages().back()["target"], "Still");
}

TEST(Hub, OversizedPendingDataIsRefused) {
    Hub hub;
    auto client = connect(hub, "c", "u");
    // The data has no separator, so it can only pile up as an unfinished record; one byte over the
    // limit is enough to end the connection.
    hub.receive("c", std::string(Hub::kMaxPendingBytes + 1, 'x'));
    EXPECT_TRUE(client.link->closed);
}

TEST(Hub, WrongHandshakeIsAnsweredAndClosed) {
    Hub hub;
    auto link = std::make_shared<FakeConnection>();
    hub.attach("c", "u", link);
    hub.receive("c", std::string(R"({"protocol":"messagepack","version":1})") + kRs);
    EXPECT_TRUE(link->closed);
    EXPECT_TRUE(link->messages().at(0).contains("error"));
    // The refused connection does not count as presence, even though the test has not detached it.
    EXPECT_FALSE(hub.is_online("u"));
}

TEST(Hub, OnlineAndOfflineFollowTheFirstAndLastConnection) {
    Hub hub;
    std::vector<std::string> events;
    hub.on_user_online([&](const std::string& u) { events.push_back("on:" + u); });
    hub.on_user_offline([&](const std::string& u) { events.push_back("off:" + u); });
    // Only the first connection reports the user online and only the last detach reports them
    // offline, so two connections give one event of each kind.
    connect(hub, "c1", "u");
    connect(hub, "c2", "u");
    hub.detach("c1");
    EXPECT_TRUE(hub.is_online("u"));
    hub.detach("c2");
    EXPECT_FALSE(hub.is_online("u"));
    EXPECT_EQ(events, (std::vector<std::string>{"on:u", "off:u"}));
}

TEST(Hub, NegotiatedTokenWorksOnceForItsOwnUserAndOnlyWithTheSameKey) {
    Hub hub;
    hub.set_negotiate_key(std::string(32, 'k'));
    // The answer comes through a callback, and id is read as soon as claim returns, so the helper
    // depends on the callback having run by then. An empty result means refused.
    const auto claim = [&](Hub& on, const std::string& token, const std::string& user) {
        std::optional<std::string> id;
        on.claim(token, user, [&](Hub::ClaimAnswer answer) { id = answer.connection_id; });
        return id;
    };
    const auto negotiation = hub.negotiate("u1");
    // A claim by the wrong user is refused without using the token up, as the owner's claim
    // straight after it shows. The owner's second claim then fails.
    EXPECT_FALSE(claim(hub, negotiation.connection_token, "u2"));
    EXPECT_EQ(claim(hub, negotiation.connection_token, "u1"), negotiation.connection_id);
    EXPECT_FALSE(claim(hub, negotiation.connection_token, "u1"));
    EXPECT_FALSE(claim(hub, "made-up", "u1"));
    auto forged = hub.negotiate("u1").connection_token;
    // The replacement is chosen to differ from the character already there: an A becomes B and
    // anything else becomes A.
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(claim(hub, forged, "u1"));

    // Another node with the same key takes a token negotiated here; one with another key not.
    Hub same_key;
    same_key.set_negotiate_key(std::string(32, 'k'));
    Hub other_key;
    const auto elsewhere = hub.negotiate("u1");
    // The refusal by other_key must leave the token usable, since same_key accepts it on the next
    // line.
    EXPECT_FALSE(claim(other_key, elsewhere.connection_token, "u1"));
    EXPECT_EQ(claim(same_key, elsewhere.connection_token, "u1"), elsewhere.connection_id);
}

namespace {

// Records what the hub hands a relay, and hands frames back when the test says so.
class RecordingRelay : public GroupRelay {
  public:
    // Reports the relay as up from the start, so the hub sends its publishes here instead of
    // writing them to its own connections.
    bool ready() const override { return true; }
    void opened(std::string_view group) override { log.push_back("open " + std::string(group)); }
    bool live(std::string_view group) const override { return live_groups.contains(group); }
    // std::less<> lets contains take a string_view without building a std::string.
    std::set<std::string, std::less<>> live_groups;
    void closed(std::string_view group) override { log.push_back("close " + std::string(group)); }
    void publish(std::string_view group, const Frame& frame) override {
        // Keeps the frame pointer itself, which lets a test check that two groups were given the
        // same frame.
        published.emplace_back(std::string(group), frame);
    }
    void user_left_group(std::string_view user, std::string_view group) override {
        log.push_back("leave " + std::string(user) + " " + std::string(group));
    }
    void user_closed(std::string_view user, std::string_view) override {
        log.push_back("close user " + std::string(user));
    }
    std::vector<std::string> log;
    std::vector<std::pair<std::string, Frame>> published;
};

}  // namespace

TEST(HubWithRelay, PublishesGoOutOnceAndAreWrittenOnlyWhenHandedBack) {
    Hub hub;
    RecordingRelay relay;
    // Both groups are live before anyone connects, so the handshake answer is not held back in
    // this test.
    relay.live_groups = {"user:alice", "server:s"};
    hub.set_relay(&relay);
    auto alice = connect(hub, "c1", "alice");
    hub.join("c1", groups::server("s"));
    // Joining twice must not open the group with the relay a second time; the log has one entry
    // for server:s.
    hub.join("c1", groups::server("s"));
    EXPECT_EQ(relay.log, (std::vector<std::string>{"open user:alice", "open server:s"}));

    hub.publish(groups::server("s"), "Posted", {{"n", 1}});
    // Members elsewhere are unknown here: a group without local members is published too.
    hub.publish_to_groups({groups::server("s"), groups::server("elsewhere")}, "Many", {});
    // One frame from the single publish plus one for each of the two groups.
    ASSERT_EQ(relay.published.size(), 3u);
    EXPECT_EQ(relay.published[1].second, relay.published[2].second);  // serialised once
    const auto frames_before = alice.link->frames.size();
    EXPECT_EQ(frames_before, 1u);  // the handshake answer only: nothing written yet
    // Stands for the relay bringing a frame back. Only this step writes it to local members, so
    // the publishing node does not send its own event twice.
    hub.deliver(relay.published[0].first, relay.published[0].second);
    EXPECT_EQ(alice.link->frames.size(), frames_before + 1);

    hub.remove_user_from_group("alice", groups::server("s"));
    EXPECT_FALSE(hub.in_group("c1", groups::server("s")));
    hub.close_user("alice", "bye");
    EXPECT_TRUE(alice.link->closed);
    hub.detach("c1");
    // The order matters: losing its last local member closes server:s, and the relay is then told
    // that alice left, for members held elsewhere. Her own group closes only on detach, not on
    // close_user.
    EXPECT_EQ(relay.log, (std::vector<std::string>{"open user:alice", "open server:s",
                                                   "close server:s", "leave alice server:s",
                                                   "close user alice", "close user:alice"}));
    // relay is declared after hub and so destroyed first; clearing the pointer keeps the hub from
    // holding a dead object.
    hub.set_relay(nullptr);
}

TEST(HubWithRelay, AJoinIsAnsweredOnceTheRelayCarriesTheGroupHere) {
    Hub hub;
    RecordingRelay relay;
    hub.set_relay(&relay);
    // The join happens inside the method, so the completion of this very call is what has to wait
    // for the group.
    hub.add_method("JoinRoom", [&hub](const Caller& caller, const nlohmann::json&) {
        hub.join(caller.connection_id, groups::channel("room"));
        return nlohmann::json();
    });
    const auto become_live = [&](const std::string& group) {
        // The group is added before the hub is told, so that live() already says yes if the hub
        // asks during the call.
        relay.live_groups.insert(group);
        hub.group_live(group);
    };
    auto alice = connect(hub, "c1", "alice");
    EXPECT_TRUE(alice.link->messages().empty());  // the handshake waits for the user's group
    become_live(groups::user("alice"));
    ASSERT_EQ(alice.link->messages().size(), 1u);

    hub.receive("c1", record({{"type", 1},
                              {"invocationId", "7"},
                              {"target", "JoinRoom"},
                              {"arguments", nlohmann::json::array()}}));
    EXPECT_EQ(alice.link->messages().size(), 1u);  // not answered: frames could still pass it by
    // A group that the call did not join must not release its answer.
    become_live(groups::channel("other"));
    EXPECT_EQ(alice.link->messages().size(), 1u);
    become_live(groups::channel("room"));
    ASSERT_EQ(alice.link->messages().size(), 2u);
    EXPECT_EQ(alice.link->messages()[1]["invocationId"], "7");

    // Once the relay goes, nothing is waited for.
    hub.receive("c1", record({{"type", 1},
                              {"invocationId", "8"},
                              {"target", "JoinRoom"},
                              {"arguments", nlohmann::json::array()}}));
    EXPECT_EQ(alice.link->messages().size(), 3u);  // "room" is live already
    // Leaving the room and clearing live_groups makes it not live again, so invocation 9 has to
    // wait as 7 did.
    hub.leave("c1", groups::channel("room"));
    relay.live_groups.clear();
    hub.receive("c1", record({{"type", 1},
                              {"invocationId", "9"},
                              {"target", "JoinRoom"},
                              {"arguments", nlohmann::json::array()}}));
    EXPECT_EQ(alice.link->messages().size(), 3u);
    hub.set_relay(nullptr);
    // Removing the relay releases the held answer, since frames no longer have to come through it;
    // otherwise the client would wait for good.
    EXPECT_EQ(alice.link->messages().size(), 4u);
}
