/*
 * Runs a real Hub over three lane threads and checks that published events arrive complete, in
 * order and off the publishing thread. Connections are spread over the lanes in turn, and one
 * leaves its group halfway through the run. Results are read only after the lanes have been
 * drained and stopped, because the recording vectors have no lock.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "hub/groups.hpp"
#include "hub/hub.hpp"
#include "hub/lanes.hpp"
#include "hub/protocol.hpp"

using namespace murmika::hub;

namespace {

// Records, on its lane's thread, the events it is sent and which thread sent them.
class RecordingConnection : public Connection {
  public:
    explicit RecordingConnection(IoLane& lane) : lane_(lane) {}
    Lane* lane() const override { return &lane_; }
    void send(Frame frame) override {
        threads.push_back(std::this_thread::get_id());
        // take_records cuts finished records out of the string it is given, so it works on a copy;
        // the frame itself is shared with other receivers.
        std::string buffer = *frame;
        for (const auto& record : protocol::take_records(buffer)) {
            const auto message = nlohmann::json::parse(record);
            // The handshake answer has no target and is left out, so targets holds events only.
            if (message.contains("target")) targets.push_back(message["target"]);
        }
    }
    void close() override { closed = true; }

    std::vector<std::thread::id> threads;
    std::vector<std::string> targets;
    bool closed = false;

  private:
    IoLane& lane_;
};

// Waits until every lane has run what was handed to it before now.
void settle(Lanes& lanes) {
    // Relies on next() going round the lanes in turn, so that size() calls reach each lane once.
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        std::promise<void> done;
        lanes.next().run([&done] { done.set_value(); });
        done.get_future().wait();
    }
}

}  // namespace

TEST(HubLanes, EventsReachEveryLaneInOrderOnTheLanesOwnThreads) {
    Hub hub;
    Lanes lanes(3);
    std::vector<std::shared_ptr<RecordingConnection>> links;
    for (int i = 0; i < 9; ++i) {
        const auto id = "c" + std::to_string(i);
        links.push_back(std::make_shared<RecordingConnection>(lanes.next()));
        hub.attach(id, "u" + std::to_string(i), links.back());
        hub.receive(id, std::string(R"({"protocol":"json","version":1})") + '\x1e');
        hub.join(id, groups::server("s1"));
    }
    constexpr int kEvents = 200;
    for (int i = 0; i < kEvents; ++i) {
        hub.publish(groups::server("s1"), "Event" + std::to_string(i), nlohmann::json::object());
        // Membership changes between publishes, as joins do while events flow.
        if (i == kEvents / 2) hub.leave("c0", groups::server("s1"));
    }
    settle(lanes);
    lanes.stop();
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& link = *links[i];
        // The first connection leaves right after event 100 is published, so it has events 0 to
        // 100, which is 101 of the 200.
        const auto expected = i == 0 ? kEvents / 2 + 1 : kEvents;
        ASSERT_EQ(link.targets.size(), static_cast<std::size_t>(expected)) << "connection " << i;
        for (int e = 0; e < expected; ++e) EXPECT_EQ(link.targets[e], "Event" + std::to_string(e));
        for (const auto& thread : link.threads) EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(link.threads.front(), links[i % 3]->threads.front()) << "one lane, one thread";
    }
}
