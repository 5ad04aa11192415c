#pragma once

// What carries the hub's group traffic between service nodes (the backplane). Without one the
// hub delivers to its own connections at once, as a single node does. With one, every publish
// goes out through the relay and comes back, to every node and to this one too, through
// Hub::deliver in the order the relay hands frames out; so all nodes write a group's frames
// in the same order. All calls run on the hub's thread.

#include <string_view>

#include "hub/hub.hpp"

namespace murmika::hub {

class GroupRelay {
  public:
    virtual ~GroupRelay() = default;

    // False while the relay cannot carry traffic: the hub takes no new connections then.
    virtual bool ready() const = 0;
    // This node's first member joined the group / its last member left it.
    virtual void opened(std::string_view group) = 0;
    // Frames published to the group from now on reach this node (its subscription is
    // confirmed); the relay calls Hub::group_live when an opened group becomes so.
    virtual bool live(std::string_view group) const = 0;
    virtual void closed(std::string_view group) = 0;
    // A frame for the group's members on every node.
    virtual void publish(std::string_view group, const Frame& frame) = 0;
    // A user's connections on every other node leave a group / end (this node has already
    // done so itself).
    virtual void user_left_group(std::string_view user_id, std::string_view group) = 0;
    virtual void user_closed(std::string_view user_id, std::string_view reason) = 0;
};

}  // namespace murmika::hub
