#include "app/deep_links.hpp"

#include <cctype>

#include "app/app_identity.hpp"

namespace murmika::app {

namespace {

// Links longer than this are not links a person opened; they are refused rather than forwarded.
constexpr std::size_t kMaximumLinkLength = 4096;

}  // namespace

bool is_deep_link(const std::string& argument) {
    const auto prefix_length = kDeepLinkScheme.size() + 1;
    if (argument.size() <= prefix_length || argument.size() > kMaximumLinkLength) return false;
    for (std::size_t i = 0; i < kDeepLinkScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(argument[i])) != kDeepLinkScheme[i]) {
            return false;
        }
    }
    return argument[kDeepLinkScheme.size()] == ':';
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments) {
    std::vector<std::string> links;
    for (const auto& argument : arguments) {
        if (is_deep_link(argument)) links.push_back(argument);
    }
    return links;
}

}  // namespace murmika::app
