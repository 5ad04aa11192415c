/*
 * Replays status changes into a PresenceBatch and checks what take() then reports: one entry per
 * user whose status differs from the one before the window. Changes that cancel out, such as
 * online to offline to online, report nothing.
 */
#include <gtest/gtest.h>

#include "users/presence_batch.hpp"

using murmika::users::PresenceBatch;

namespace {

struct Step {
    const char* user;
    const char* before;
    const char* now;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<std::string, std::string>> announced;
};

}  // namespace

TEST(PresenceBatch, AnnouncesOnlyWhatChangedOverTheWindow) {
    const std::vector<Case> cases = {
        {"one user comes online", {{"a", "offline", "online"}}, {{"a", "online"}}},
        {"gone and back within the window",
         {{"a", "online", "offline"}, {"a", "offline", "online"}},
         {}},
        {"the last status counts",
         {{"a", "offline", "online"}, {"a", "online", "idle"}},
         {{"a", "idle"}}},
        {"users keep the order they first changed in",
         {{"b", "offline", "online"}, {"a", "offline", "online"}, {"b", "online", "dnd"}},
         {{"b", "dnd"}, {"a", "online"}}},
    };
    for (const auto& c : cases) {
        PresenceBatch batch;
        bool first = true;
        for (const auto& step : c.steps) {
            // note() returns true just for the change that opens a window, so later steps of a
            // case expect false.
            EXPECT_EQ(batch.note(step.user, step.before, step.now), first) << c.name;
            first = false;
        }
        std::vector<std::pair<std::string, std::string>> announced;
        for (const auto& change : batch.take())
            announced.emplace_back(change.user_id, change.status);
        EXPECT_EQ(announced, c.announced) << c.name;
        EXPECT_TRUE(batch.empty()) << c.name;
        // take() emptied the batch, so the next change must count as a first one again.
        EXPECT_TRUE(batch.note("z", "offline", "online")) << c.name << ": a new window opens";
    }
}
