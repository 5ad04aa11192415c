#include "store/placeholders.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::store {
namespace {

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool is_tag_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Where quoted text that opens at `at` ends (one past its closing quote, or the end).
std::size_t skip_quoted(std::string_view sql, std::size_t at, char quote) {
    std::size_t i = at + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;  // a doubled quote stands for itself
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

// A dollar-quoted body ($$...$$ or $tag$...$tag$), as in function definitions; npos if the `$`
// at `at` does not open one.
std::size_t skip_dollar_quoted(std::string_view sql, std::size_t at) {
    std::size_t i = at + 1;
    if (i < sql.size() && is_digit(sql[i])) return std::string_view::npos;  // `$1` is no tag
    while (i < sql.size() && is_tag_char(sql[i])) ++i;
    if (i >= sql.size() || sql[i] != '$') return std::string_view::npos;
    const std::string_view tag = sql.substr(at, i - at + 1);
    const auto close = sql.find(tag, i + 1);
    return close == std::string_view::npos ? sql.size() : close + tag.size();
}

}  // namespace

NumberedSql number_parameters(std::string_view sql) {
    NumberedSql out;
    out.text.reserve(sql.size() + 8);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t end = i;
        if (c == '\'' || c == '"') {
            end = skip_quoted(sql, i, c);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '$') {
            const auto close = skip_dollar_quoted(sql, i);
            end = close == std::string_view::npos ? i + 1 : close;
        } else if (c == '?') {
            std::size_t digits = i + 1;
            while (digits < sql.size() && is_digit(sql[digits])) ++digits;
            // A bare `?` takes the number after the highest one so far, as SQLite numbers it.
            const int number = digits > i + 1
                                   ? std::stoi(std::string(sql.substr(i + 1, digits - i - 1)))
                                   : out.parameters + 1;
            out.parameters = std::max(out.parameters, number);
            out.text += '$';
            out.text += std::to_string(number);
            i = digits;
            continue;
        } else {
            end = i + 1;
        }
        out.text.append(sql.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace murmika::store
