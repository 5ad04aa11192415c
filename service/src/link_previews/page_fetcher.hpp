#pragma once

// Fetches the start of a web page for a link preview, guarded against request forgery: http and
// https only, every hop's host resolved here and checked by the address policy, the connection
// pinned to the checked address (no second lookup can swap it), redirects followed by hand and
// each target checked again, a connect timeout per hop and one deadline for all hops together,
// and a cap on the bytes read. Blocking: callers run it off the network thread.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <variant>

#include "link_previews/address_policy.hpp"

namespace murmika::link_previews {

struct FetchLimits {
    std::chrono::milliseconds connect_timeout{3000};
    std::chrono::milliseconds total_timeout{5000};  // for the whole fetch, redirects included
    std::size_t max_bytes = 512 * 1024;
    int max_redirects = 5;
};

struct FetchedPage {
    std::string final_url;
    std::string content_type;
    std::string body;  // at most max_bytes
};

enum class FetchFailure {
    invalid_url,     // not an absolute http(s) URL
    refused_target,  // resolves to an address the policy refuses
    unresolvable,    // no address for the host
    timed_out,
    too_many_redirects,
    http_error,  // an answer other than 2xx/3xx, or a redirect without a target
    not_html,
    network_error,
    abandoned,  // stopped through the stop token (the service is shutting down)
};

using FetchResult = std::variant<FetchedPage, FetchFailure>;

FetchResult fetch_page(const std::string& url, const AddressPolicy& may_connect,
                       const FetchLimits& limits = {}, std::stop_token stop = {});

}  // namespace murmika::link_previews
