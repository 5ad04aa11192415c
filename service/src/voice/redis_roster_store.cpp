/*
 * Turns roster operations into EVAL commands and keeps a local copy of the rosters in step with
 * the published changes. An operation does not touch the copy itself: its answer goes to the
 * callback, while view_ moves only when on_change applies a published message or a snapshot
 * replaces it. version_ is the number of the last change applied, which lets on_change tell a
 * repeat from a gap. held_ keeps the messages that arrive while a snapshot is on its way.
 */
#include "voice/redis_roster_store.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "backplane/redis_connection.hpp"
#include "voice/redis_roster_scripts.hpp"
#include "voice/roster_entry_json.hpp"

namespace murmika::voice {

namespace scripts = redis_roster_scripts;
using backplane::RedisReply;
using backplane::RedisResult;
using nlohmann::json;

namespace {

// Text that is not JSON does not throw here: parse gives a discarded value, and
// roster_entry_from_json decides on it.
std::optional<RosterEntry> entry_of_text(const std::string& text) {
    const auto record = json::parse(text, nullptr, false);
    return roster_entry_from_json(record);
}

// A failed command and a script's nil both come out as nullopt, so callers of the store cannot
// tell them apart; the failure shows only in the log.
std::optional<RosterEntry> entry_of_reply(const RedisResult& result) {
    if (!result.ok() || result.reply().kind != RedisReply::Kind::text) return std::nullopt;
    return entry_of_text(result.reply().text);
}

void log_failure(const char* what, const RedisResult& result) {
    if (result.ok()) return;
    // The replace handler keeps dump from throwing when the error message holds invalid UTF-8.
    std::cerr << json({{"level", "warning"},
                       {"voiceRosters", what},
                       {"error", result.error().message}})
                     .dump(-1, ' ', false, json::error_handler_t::replace)
              << '\n';
}

std::string lifetime_ms() {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(RedisRosterStore::kRoomLifetime)
            .count());
}

}  // namespace

RedisRosterStore::RedisRosterStore(backplane::RedisConnection& redis, std::string prefix)
    : redis_(redis), prefix_(std::move(prefix)) {}

// When the store is gone before the answer comes, `done` is dropped without being called.
void RedisRosterStore::run(const std::string& script, std::vector<std::string> args,
                           ResultDone done) {
    // "0" declares no KEYS, so everything after it is ARGV: the prefix is ARGV[1], the lifetime
    // ARGV[2], and `args` start at ARGV[3]. Changing this order breaks the scripts that change
    // rosters.
    std::vector<std::string> argv{"EVAL", script, "0", prefix_, lifetime_ms()};
    for (auto& arg : args) argv.push_back(std::move(arg));
    redis_.command(argv, [alive = std::weak_ptr<int>(alive_),
                          done = std::move(done)](const RedisResult& result) {
        if (alive.lock()) done(result);
    });
}

void RedisRosterStore::run_for_entry(const std::string& script, std::vector<std::string> args,
                                     EntryDone done) {
    run(script, std::move(args), [done = std::move(done)](const RedisResult& result) {
        log_failure("change", result);
        done(entry_of_reply(result));
    });
}

void RedisRosterStore::admit(RosterEntry entry, EntryDone done) {
    run_for_entry(scripts::kAdmit, {roster_entry_to_json(entry).dump()}, std::move(done));
}

void RedisRosterStore::confirm(const std::string& room_id, const std::string& user_id,
                               const std::string& session_id, EntryDone done) {
    run_for_entry(scripts::kConfirm, {room_id, user_id, session_id}, std::move(done));
}

void RedisRosterStore::depart(const std::string& room_id, const std::string& user_id,
                              const std::string& session_id, EntryDone done) {
    run_for_entry(scripts::kDepart, {room_id, user_id, session_id, "session"}, std::move(done));
}

// The empty session only fills ARGV[5] so that "any" lands in ARGV[6]; the script does not read
// the session in that mode.
void RedisRosterStore::leave(const std::string& room_id, const std::string& user_id,
                             EntryDone done) {
    run_for_entry(scripts::kDepart, {room_id, user_id, "", "any"}, std::move(done));
}

void RedisRosterStore::expire_unconfirmed(std::chrono::steady_clock::time_point now,
                                          std::chrono::steady_clock::duration grace,
                                          EntriesDone done) {
    // Entries carry wall-clock admission times, and steady clocks of different machines cannot be
    // compared, so the cutoff is converted first. At wall time 100000 with a grace of 30 s it is
    // 70000.
    const auto cutoff = wall_milliseconds(now) -
                        std::chrono::duration_cast<std::chrono::milliseconds>(grace).count();
    run(scripts::kExpire, {std::to_string(cutoff)},
        [done = std::move(done)](const RedisResult& result) {
            log_failure("expiry", result);
            std::vector<RosterEntry> expired;
            if (result.ok()) {
                for (const auto& element : result.reply().elements) {
                    // Entries that cannot be read are left out. After a failed command the
                    // callback still runs, with an empty list.
                    if (auto entry = entry_of_text(element.text)) expired.push_back(*entry);
                }
            }
            done(std::move(expired));
        });
}

void RedisRosterStore::set_can_publish(const std::string& user_id, bool can_publish,
                                       bool can_share_screen) {
    run(scripts::kSetCanPublish, {user_id, can_publish ? "1" : "0", can_share_screen ? "1" : "0"},
        [](const RedisResult& result) { log_failure("publish rights", result); });
}

void RedisRosterStore::resync() {
    // One snapshot at a time: a request made while one is under way is covered by it and by the
    // messages held meanwhile.
    if (resyncing_) return;
    resyncing_ = true;
    // Sent without run(), because the snapshot script takes no lifetime. `this` is touched only
    // after `alive` has shown that the store still exists.
    redis_.command({"EVAL", scripts::kSnapshot, "0", prefix_},
                   [alive = std::weak_ptr<int>(alive_), this](const RedisResult& result) {
                       if (alive.lock()) snapshot_arrived(result);
                   });
}

void RedisRosterStore::snapshot_arrived(const RedisResult& result) {
    resyncing_ = false;
    // The held messages move to a local list because replaying them may find a new gap, and
    // on_change then starts another resync and appends to held_ during the loop. resyncing_ must
    // already be false, or the replay would only hold them again.
    auto held = std::move(held_);
    held_.clear();
    if (!result.ok() || result.reply().elements.empty()) {
        // Redis is away; the subscriber coming back asks again.
        log_failure("snapshot", result);
        // The old copy and its version stay. Held messages are dropped, and the gap this leaves in
        // the numbers makes a later change ask for a snapshot again.
        return;
    }
    const auto& elements = result.reply().elements;
    std::vector<RosterEntry> entries;
    // Element 0 is the version, so entries start at 1.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        if (auto entry = entry_of_text(elements[i].text)) entries.push_back(std::move(*entry));
    }
    view_.replace_all(std::move(entries));
    version_ = std::stoull(elements[0].text.empty() ? "0" : elements[0].text);
    for (const auto& [number, payload] : held) {
        // With a snapshot at 41 and 40, 41 and 42 held, only 42 is applied.
        if (number > version_) on_change(payload);
    }
}

void RedisRosterStore::on_change(const std::string& payload) {
    const auto change = json::parse(payload, nullptr, false);
    if (!change.is_object() || !change.contains("v") || !change["v"].is_number()) return;
    // Lua numbers are doubles and may be encoded in floating-point form, so both forms are read as
    // a double, exact up to 2^53.
    const auto number = static_cast<std::uint64_t>(change["v"].get<double>());
    if (resyncing_) {
        held_.emplace_back(number, payload);
        return;
    }
    if (number <= version_) return;  // already in the snapshot
    // With version_ at 7, message 8 is applied, but 9 is held and a snapshot requested.
    if (number != version_ + 1) {
        // A change went missing: the copy cannot be patched, only read again.
        held_.emplace_back(number, payload);
        resync();
        return;
    }
    // The number counts as applied even when the entry below cannot be read; otherwise the next
    // message would look like a gap.
    version_ = number;
    if (const auto put = change.find("put"); put != change.end()) {
        if (auto entry = roster_entry_from_json(*put)) view_.put(std::move(*entry));
    } else if (const auto del = change.find("del"); del != change.end() && del->is_object()) {
        const auto user = del->value("user_id", std::string());
        const auto room = del->value("room_id", std::string());
        // The room is compared so that a removal from one room cannot take out a user whom the
        // copy has in another.
        if (const auto* entry = view_.find(user); entry && entry->room_id == room)
            view_.remove(user);
    }
}

}  // namespace murmika::voice
