#pragma once

// What the voice rooms service asks of the media server: end a participant's session, change
// whether they may publish, list who is where (to rebuild rosters), and whether it answers at all.
// The room API client implements it; tests record the calls.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace murmika::voice {

struct MediaParticipant {
    std::string identity;
    std::string session_id;
    std::string name;
};
struct MediaRoom {
    std::string name;
    std::vector<MediaParticipant> participants;
};

class RoomControl {
  public:
    virtual ~RoomControl() = default;
    virtual void remove_participant(const std::string& room, const std::string& identity) = 0;
    // Publishing at all, and the screen sources within it.
    virtual void set_can_publish(const std::string& room, const std::string& identity,
                                 bool can_publish, bool can_share_screen) = 0;
    // Every room with its participants, or nullopt when the media server could not be asked.
    virtual void list_rooms(std::function<void(std::optional<std::vector<MediaRoom>>)> done) = 0;
    // true when the media server answered its room API within the call's limit.
    virtual void check_health(std::function<void(bool)> done) = 0;
};

}  // namespace murmika::voice
