/*
 * Answers two questions from its arguments alone: whether one member may act on another, and when
 * a requested timeout ends. A textual end time goes through parse_iso_time, which moves one cursor
 * across the string with two small helpers, settling the shape first and most ranges last.
 * timeout_end then holds the result against the caller's `now`. Malformed and out-of-range input
 * both come back as nullopt, so a caller cannot tell them apart.
 */
#include "members/moderation_rules.hpp"

#include <cctype>

namespace murmika::members {

using permissions::Permission;

bool may_moderate(const servers::MemberAccess& actor, const ModerationTarget& target,
                  Permission permission) {
    const bool self = target.user_id == actor.user_id;
    // Decided before the owner shortcut, so an owner is also refused every action on themselves
    // except a move. The rank test is skipped here because nobody ranks below themselves.
    if (self) return permission == Permission::MoveMembers && actor.has(Permission::MoveMembers);
    if (actor.is_owner()) return true;
    // Equal ranks are refused: an actor of rank 5 may act on rank 4 but not on another 5.
    return actor.has(permission) && !target.is_owner && target.rank < actor.rank;
}

namespace {

// Reads exactly `width` digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t width) {
    // Checked up front so the loop cannot index past the end. On either failure `pos` stays where
    // it was.
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        // The cast matters: isdigit is undefined for negative values, which bytes above 0x7F
        // become where char is signed.
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_iso_time(std::string_view text) {
    using namespace std::chrono;
    std::size_t pos = 0;
    const auto y = digits(text, pos, 4);
    if (!y || !expect(text, pos, '-')) return std::nullopt;
    const auto mo = digits(text, pos, 2);
    if (!mo || !expect(text, pos, '-')) return std::nullopt;
    const auto d = digits(text, pos, 2);
    if (!d || !expect(text, pos, 'T')) return std::nullopt;
    const auto h = digits(text, pos, 2);
    if (!h || !expect(text, pos, ':')) return std::nullopt;
    const auto mi = digits(text, pos, 2);
    if (!mi) return std::nullopt;
    int seconds = 0;
    int millis = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const auto s = digits(text, pos, 2);
        if (!s) return std::nullopt;
        seconds = *s;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            int scale = 100;
            std::size_t count = 0;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                // ".25" gives 2 * 100 + 5 * 10 = 250 ms. Digits after the third are consumed but
                // dropped, so ".1239" gives 123.
                if (count < 3) millis += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
                ++count;
            }
            if (count == 0) return std::nullopt;
        }
    }
    minutes offset{0};
    // The branch is empty because expect has already consumed the 'Z' and the offset stays zero. A
    // time with no zone at all ends in the last branch and is refused.
    if (expect(text, pos, 'Z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '+' ? 1 : -1;
        ++pos;
        const auto oh = digits(text, pos, 2);
        if (!oh || !expect(text, pos, ':')) return std::nullopt;
        const auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        // The sign covers hours and minutes together. "12:00+02:00" has an offset of 120 minutes,
        // which is subtracted below to give 10:00 UTC.
        offset = minutes(sign * (*oh * 60 + *om));
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)),
                              day(static_cast<unsigned>(*d))};
    // ok() rejects days such as 30 February, so sys_days only sees real dates. A leap second
    // written as 60 is refused.
    if (!date.ok() || *h > 23 || *mi > 59 || seconds > 59) return std::nullopt;
    // The clock counts nanoseconds and overflows past 2262; no end time that far out is valid.
    if (*y < 1970 || *y > 2200) return std::nullopt;
    return sys_days(date) + hours(*h) + minutes(*mi) + std::chrono::seconds(seconds) +
           milliseconds(millis) - offset;
}

std::optional<std::chrono::system_clock::time_point> timeout_end(
    std::optional<std::int64_t> duration_minutes, const std::optional<std::string>& until_utc,
    std::chrono::system_clock::time_point now) {
    using std::chrono::minutes;
    const auto longest = now + minutes(kMaxTimeoutMinutes);
    if (duration_minutes && !until_utc) {
        if (*duration_minutes < 1 || *duration_minutes > kMaxTimeoutMinutes) return std::nullopt;
        return now + minutes(*duration_minutes);
    }
    if (until_utc && !duration_minutes) {
        const auto end = parse_iso_time(*until_utc);
        // An end equal to `now` is refused, while one exactly at the longest duration is accepted.
        if (!end || *end <= now || *end > longest) return std::nullopt;
        return end;
    }
    // Reached when both forms were given or neither was.
    return std::nullopt;
}

}  // namespace murmika::members
