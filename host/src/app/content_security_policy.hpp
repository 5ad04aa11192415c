#pragma once
// The content-security policy attached to the client document. The production variant trusts
// the service's https origin and its subdomains; the development variant (a loopback service)
// additionally allows any port on localhost and 127.0.0.1 and 'unsafe-eval' for dev tooling.
#include <string>
#include <utility>
#include <vector>

namespace murmika::app {

enum class PolicyVariant { production, development };

struct PolicySources {
    // The service's web origin, e.g. "https://murmika.example" or "http://127.0.0.1:8787".
    std::string web_origin;
    // Further service origins the client talks to (the API origin when it differs).
    std::vector<std::string> other_origins;
    // The host's document scheme as a source, e.g. "murmika-app:".
    std::string local_asset_source;
    // How the page reaches the host's script bridge.
    std::vector<std::string> channel_sources;
};

using PolicyDirective = std::pair<std::string, std::vector<std::string>>;

// A loopback web origin selects the development variant.
PolicyVariant policy_variant_for(const std::string& web_origin);

// Directives in their fixed order, frame-ancestors included.
std::vector<PolicyDirective> build_content_security_policy(const PolicySources& sources,
                                                           PolicyVariant variant);

// Text for a <meta http-equiv> element: frame-ancestors is ignored by browsers in a meta element
// (it only works as a response header, which this engine's scheme handler cannot set), so it is
// left out rather than sent for nothing. The host never frames its document either way.
std::string render_policy_for_meta(const std::vector<PolicyDirective>& policy);

}  // namespace murmika::app
