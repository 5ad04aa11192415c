/*
 * Reads an update manifest from JSON into a Release, stopping with a cause at the first field that
 * does not fit. The version, notes and date come from the top level, while the download address
 * and signature come from the chosen platform entry, or from the top level when there is no
 * "platforms" member. Text fields go through text_field, and the date must also pass the RFC 3339
 * check.
 */
#include "updater/release_manifest.hpp"

#include <nlohmann/json.hpp>

namespace murmika::updater {
namespace {

using nlohmann::json;

// Reads exactly `count` digits, so "07" gives 7 but "7:" fails. On failure `value` may hold a
// partial number.
bool digits_at(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, as it indexes the table. Century years are leap years only when
// divisible by 400: February has 29 days in 2000 and 28 in 1900.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A null member counts as missing. An optional one then gives an empty string, the same as a
// present "", so callers that must tell them apart look at the document again.
Result<std::string> text_field(const json& object, const char* key, bool required) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return fail(std::string("manifest lacks \"") + key + "\"");
        return std::string();
    }
    if (!it->is_string()) return fail(std::string("manifest field \"") + key + "\" is not text");
    return it->get<std::string>();
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The order matters: the length test comes before the first direct index. Twenty characters
    // are the 19 of date and time plus at least a one-letter zone.
    if (!digits_at(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
        !digits_at(text, 5, 2, month) || text[7] != '-' || !digits_at(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits_at(text, 11, 2, hour) ||
        text[13] != ':' || !digits_at(text, 14, 2, minute) || text[16] != ':' ||
        !digits_at(text, 17, 2, second)) {
        return false;
    }
    // The month range is tested before days_in_month uses it. Second 60 is let through for leap
    // seconds.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60) {
        return false;
    }
    std::size_t at = 19;
    // A fraction needs at least one digit: ".5Z" passes, ".Z" does not.
    if (text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return false;
    }
    if (at >= text.size()) return false;
    if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
    int offset_hour = 0, offset_minute = 0;
    // The offset must be the last six characters, such as "+02:00"; the length test keeps the
    // direct index in range and refuses trailing text.
    return (text[at] == '+' || text[at] == '-') && at + 6 == text.size() &&
           digits_at(text, at + 1, 2, offset_hour) && text[at + 3] == ':' &&
           digits_at(text, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

Result<Release> parse_release_manifest(std::string_view json_text,
                                       const std::vector<std::string>& platform_keys) {
    // With exceptions turned off, bad JSON comes back as a discarded value.
    const json document = json::parse(json_text, nullptr, false);
    if (document.is_discarded()) return fail("manifest is not valid JSON");
    if (!document.is_object()) return fail("manifest is not a JSON object");

    Release release;
    auto version = text_field(document, "version", true);
    if (!version) return fail(version.error());
    auto parsed = parse_semantic_version(*version);
    if (!parsed) return fail("manifest version \"" + *version + "\" is invalid: " + parsed.error());
    release.version = *version;
    release.parsed_version = std::move(*parsed);

    auto notes = text_field(document, "notes", false);
    if (!notes) return fail(notes.error());
    // Set only when really present, so an empty text stays distinct from no notes.
    if (document.contains("notes") && !document["notes"].is_null()) release.notes = *notes;

    auto pub_date = text_field(document, "pub_date", false);
    if (!pub_date) return fail(pub_date.error());
    if (document.contains("pub_date") && !document["pub_date"].is_null()) {
        if (!is_rfc3339_date_time(*pub_date)) return fail("manifest pub_date is not RFC 3339");
        release.pub_date = *pub_date;
    }

    const json* entry = nullptr;
    std::string where = "manifest";
    if (const auto platforms = document.find("platforms"); platforms != document.end()) {
        if (!platforms->is_object()) return fail("manifest \"platforms\" is not an object");
        // The order of `platform_keys` decides, not that of the manifest: with keys "a", "b" and
        // entries for both, "a" is taken. Later keys are fallbacks for a missing entry only, not
        // for a malformed one.
        for (const auto& key : platform_keys) {
            if (const auto found = platforms->find(key); found != platforms->end()) {
                // Points into `document`, which must stay alive and unchanged until the fields are
                // read.
                entry = &*found;
                where = "platform entry " + key;
                break;
            }
        }
        if (entry == nullptr) {
            std::string wanted;
            for (const auto& key : platform_keys) wanted += (wanted.empty() ? "" : ", ") + key;
            return fail("manifest has no entry for " + wanted);
        }
        if (!entry->is_object()) return fail(where + " is not an object");
    } else {
        entry = &document;
    }
    auto url = text_field(*entry, "url", true);
    if (!url) return fail(where + ": " + url.error());
    auto signature = text_field(*entry, "signature", true);
    if (!signature) return fail(where + ": " + signature.error());
    release.url = *url;
    release.signature = *signature;
    return release;
}

}  // namespace murmika::updater
