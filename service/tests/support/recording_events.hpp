/*
 * Each override turns its call into an entry in memory instead of sending anything, with the kind
 * of target and its id joined into one audience string. All announcements share one list in the
 * order of the calls, and removals go to a second list. No method clears either list, so a test
 * that reuses the object also sees what earlier steps recorded.
 */
#pragma once

// A stand-in for the hub that records every announcement, so tests can check who heard what.
// Audiences read "server:<id>", "channel:<id>", "user:<id>" or "conversation:<id>".

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "servers/community_events.hpp"

namespace murmika::test_support {

struct SentEvent {
    std::string audience;
    std::string event;
    nlohmann::json payload;
};

class RecordingEvents final : public servers::CommunityEvents {
  public:
    void to_server(const std::string& id, std::string_view event,
                   const nlohmann::json& payload) override {
        // The event name arrives as a view, so it is copied into a string that outlives the call.
        sent.push_back({"server:" + id, std::string(event), payload});
    }
    void to_channel(const std::string& id, std::string_view event,
                    const nlohmann::json& payload) override {
        sent.push_back({"channel:" + id, std::string(event), payload});
    }
    void to_user(const std::string& id, std::string_view event,
                 const nlohmann::json& payload) override {
        sent.push_back({"user:" + id, std::string(event), payload});
    }
    void to_conversation(const std::string& id, std::string_view event,
                         const nlohmann::json& payload) override {
        sent.push_back({"conversation:" + id, std::string(event), payload});
    }
    // "user@server" for each user dropped from a server's groups.
    void remove_from_server(const std::string& user, const std::string& server,
                            const std::vector<std::string>&) override {
        removed.push_back(user + "@" + server);
    }

    // An audience that heard the event twice appears once, and an event that was not sent gives an
    // empty set. To check counts, order or payloads, read "sent" itself.
    std::set<std::string> audiences_of(const std::string& event) const {
        std::set<std::string> out;
        for (const auto& s : sent) {
            if (s.event == event) out.insert(s.audience);
        }
        return out;
    }

    std::vector<SentEvent> sent;
    std::vector<std::string> removed;
};

}  // namespace murmika::test_support
