/*
 * Splits a version text into three numbers, pre-release identifiers and build text, and puts two
 * parsed versions in order. Parsing peels the text from the right: the build part at the first
 * '+', then the pre-release at the first '-', so what remains must be the three numbers.
 * Comparison leans on what parsing has checked, above all that numeric pre-release identifiers
 * carry no leading zeros.
 */
#include "updater/semantic_version.hpp"

#include <algorithm>

namespace murmika::updater {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> parse_number(std::string_view text) {
    if (!all_digits(text)) return fail("version part is not a number");
    if (text.size() > 1 && text[0] == '0') return fail("version part has a leading zero");
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop below cannot overflow.
    if (text.size() > 18) return fail("version part is too large");
    std::uint64_t value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// `numeric_rule` is on for the pre-release and off for the build part: "1.0.0-01" is refused,
// "1.0.0+01" is accepted.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_rule) {
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // The empty check catches an empty text, a doubled dot and a trailing dot alike.
        if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) {
            return fail("malformed version identifier");
        }
        if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') {
            return fail("numeric identifier has a leading zero");
        }
        identifiers.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return identifiers;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    // The build part comes off first because it may itself hold a '-': "1.0.0+a-b" has no
    // pre-release.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        auto build = parse_identifiers(text.substr(plus + 1), false);
        if (!build) return fail(build.error());
        version.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    // Later dashes stay inside the identifiers: "1.0.0-rc-1" gives the single identifier "rc-1".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        auto prerelease = parse_identifiers(text.substr(dash + 1), true);
        if (!prerelease) return fail(prerelease.error());
        version.prerelease = std::move(*prerelease);
        text = text.substr(0, dash);
    }
    const std::size_t first = text.find('.');
    const std::size_t second =
        first == std::string_view::npos ? std::string_view::npos : text.find('.', first + 1);
    if (second == std::string_view::npos) return fail("version needs three numbers");
    auto major = parse_number(text.substr(0, first));
    auto minor = parse_number(text.substr(first + 1, second - first - 1));
    auto patch = parse_number(text.substr(second + 1));
    if (!major || !minor || !patch) return fail("malformed version number");
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    for (const auto& [x, y] :
         {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
        if (x != y) return x < y ? -1 : 1;
    }
    // A pre-release comes before its release.
    if (a.prerelease.empty() || b.prerelease.empty()) {
        return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
    }
    const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        const bool x_numeric = all_digits(x);
        const bool y_numeric = all_digits(y);
        if (x_numeric && y_numeric) {
            // Without leading zeros the longer number is the larger, and equal lengths compare
            // correctly as text. So "9" precedes "10" without conversion, and identifiers of any
            // length work.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
        } else if (x_numeric != y_numeric) {
            return x_numeric ? -1 : 1;
        } else if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.prerelease.size() == b.prerelease.size()) return 0;
    // With all shared identifiers equal, the shorter list comes first: "alpha" precedes "alpha.1".
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace murmika::updater
