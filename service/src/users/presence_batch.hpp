#pragma once

// Presence changes gathered over a short window before they are announced: a crowd coming
// online at once (a restart, a network coming back) costs one announcement per audience per
// window instead of one per person per audience member, and a user who went and came back
// within the window is not announced at all.

#include <map>
#include <string>
#include <vector>

namespace murmika::users {

class PresenceBatch {
  public:
    struct Change {
        std::string user_id;
        std::string status;
    };

    // Notes that the user's shown status went from `before` to `now`. True when this is the
    // first change of the window (the caller then arranges for take()).
    bool note(const std::string& user_id, const std::string& before, const std::string& now);
    // The changes whose latest status differs from the one shown before the window, in the
    // order the users were first noted; the window is closed.
    std::vector<Change> take();
    bool empty() const { return order_.empty(); }

  private:
    struct Pending {
        std::string before;
        std::string now;
    };
    std::map<std::string, Pending, std::less<>> pending_;
    std::vector<std::string> order_;
};

}  // namespace murmika::users
