#pragma once

// The Redis scripts behind the shared rosters. Each runs atomically, so an admission, a
// confirmation and a departure racing on two nodes are decided in one order, and each change
// is published (numbered, on the changes channel) inside the same script: every node's copy sees
// the changes in the order they were made.
//
// Layout under a prefix P: P"room:"ROOM is a hash user -> entry (JSON) per room, P"users" maps
// each user to their room, P"rooms" is the set of rooms with entries, P"version" numbers the
// changes (and gives entries their join order), P"changes" is the channel. A room's hash expires
// a while after its last change unless the leading node's sweep keeps it, so rosters left behind
// by a cluster that went away do not live on.
//
// Every script takes ARGV[1] = P; those that change rosters also ARGV[2] = the rooms' lifetime
// in milliseconds.

#include <string>

namespace murmika::voice::redis_roster_scripts {

// ARGV[3] = the entry. Returns the entry it replaced, or nil.
extern const std::string kAdmit;
// ARGV[3..5] = room, user, session. Returns the entry when it became visible, or nil.
extern const std::string kConfirm;
// ARGV[3..5] = room, user, session; ARGV[6] = "session" (only that session) or "any". Returns
// the removed entry, or nil.
extern const std::string kDepart;
// ARGV[3] = wall-clock milliseconds before which an unconfirmed admission is stale. Returns the
// removed entries.
extern const std::string kExpire;
// ARGV[3..5] = user, "1"/"0" may publish, "1"/"0" may share a screen.
extern const std::string kSetCanPublish;
// Returns the version, then every entry.
extern const std::string kSnapshot;

}  // namespace murmika::voice::redis_roster_scripts
