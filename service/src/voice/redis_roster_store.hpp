#pragma once

// Rosters shared by the nodes of a cluster through Redis. Every change is one atomic script
// (redis_roster_scripts), so whichever node receives a webhook decides it against the same state;
// the script's answer goes to the node that asked, which announces it. Each change is also
// published, numbered, and every node applies the numbers in order to its own copy, which the
// reads use. A copy that missed a number (the subscriber was away) reads the whole state again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "voice/roster_store.hpp"

namespace murmika::backplane {
class RedisConnection;
class RedisResult;
}  // namespace murmika::backplane

namespace murmika::voice {

class RedisRosterStore final : public RosterStore {
  public:
    static constexpr std::string_view kDefaultPrefix = "murmika:voice:";
    // A room's roster outlives its last change this long unless the leading node's sweep keeps
    // it; only rosters of a cluster that is gone get that old.
    static constexpr std::chrono::minutes kRoomLifetime{10};

    explicit RedisRosterStore(backplane::RedisConnection& redis,
                              std::string prefix = std::string(kDefaultPrefix));

    // The channel whose messages go to `on_change`.
    std::string changes_channel() const { return prefix_ + "changes"; }
    void on_change(const std::string& payload);
    // Reads the whole state again: when the node starts and whenever the changes channel may
    // have lost messages (the subscriber came back).
    void resync();

    const VoiceRosters& view() const override { return view_; }
    // The number of the last change the copy holds.
    std::uint64_t version() const { return version_; }
    void admit(RosterEntry entry, EntryDone done) override;
    void confirm(const std::string& room_id, const std::string& user_id,
                 const std::string& session_id, EntryDone done) override;
    void depart(const std::string& room_id, const std::string& user_id,
                const std::string& session_id, EntryDone done) override;
    void leave(const std::string& room_id, const std::string& user_id, EntryDone done) override;
    void expire_unconfirmed(std::chrono::steady_clock::time_point now,
                            std::chrono::steady_clock::duration grace, EntriesDone done) override;
    void set_can_publish(const std::string& user_id, bool can_publish,
                         bool can_share_screen) override;

  private:
    using ResultDone = std::function<void(const backplane::RedisResult&)>;
    void run(const std::string& script, std::vector<std::string> args, ResultDone done);
    // A script answering with one entry (or nil).
    void run_for_entry(const std::string& script, std::vector<std::string> args, EntryDone done);
    void snapshot_arrived(const backplane::RedisResult& result);

    backplane::RedisConnection& redis_;
    std::string prefix_;
    VoiceRosters view_;
    std::uint64_t version_ = 0;
    bool resyncing_ = false;
    std::vector<std::pair<std::uint64_t, std::string>> held_;  // changes during a resync
    // Answers that come after the store is gone find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace murmika::voice
