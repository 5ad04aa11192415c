/*
 * Checks what policy a service origin and a variant produce, first as a list of directives and
 * then as text for a meta element. Tests pass sources_for to build_content_security_policy and
 * pick single directives out with sources_of. Comparing whole vectors pins the order of the
 * sources as well as their presence. A separate table covers how the variant is chosen from the
 * origin, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "app/content_security_policy.hpp"

namespace murmika::app {
namespace {

// Varies nothing but the origin. The second field stays empty, and expected lists that name
// murmika-app: get it from the two fields filled here.
PolicySources sources_for(std::string origin) {
    return PolicySources{std::move(origin), {}, "murmika-app:", {"murmika-app:"}};
}

std::vector<std::string> sources_of(const std::vector<PolicyDirective>& policy,
                                    const std::string& directive) {
    // Returns a copy of the first match, so of two directives with the same name the later one
    // would go unseen.
    for (const auto& [name, values] : policy) {
        if (name == directive) return values;
    }
    // ASSERT macros need a function that returns void, so a missing directive is recorded as a
    // non-fatal failure and the caller goes on with an empty list.
    ADD_FAILURE() << "no directive " << directive;
    return {};
}

TEST(ContentSecurityPolicy, DirectivesComeInTheFixedOrder) {
    const auto policy = build_content_security_policy(sources_for("https://murmika.example"),
                                                      PolicyVariant::production);
    std::vector<std::string> names;
    for (const auto& directive : policy) names.push_back(directive.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{"default-src", "base-uri", "form-action", "object-src",
                                        "frame-ancestors", "img-src", "media-src", "font-src",
                                        "style-src", "script-src", "worker-src", "connect-src"}));
}

TEST(ContentSecurityPolicy, ProductionTrustsTheServiceOriginAndItsSubdomainsOnly) {
    const auto policy = build_content_security_policy(sources_for("https://murmika.example"),
                                                      PolicyVariant::production);
    EXPECT_EQ(sources_of(policy, "img-src"),
              (std::vector<std::string>{"'self'", "murmika-app:", "data:", "blob:",
                                        "https://murmika.example", "https://*.murmika.example"}));
    EXPECT_EQ(sources_of(policy, "media-src"), sources_of(policy, "img-src"));
    // Fonts get neither blob: nor murmika-app:, which images and media do.
    EXPECT_EQ(sources_of(policy, "font-src"),
              (std::vector<std::string>{"'self'", "data:", "https://murmika.example",
                                        "https://*.murmika.example"}));
    EXPECT_EQ(sources_of(policy, "script-src"),
              (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'"}));
    // Both https sources come back with a wss twin, because a WebSocket connection has a scheme of
    // its own to match.
    EXPECT_EQ(sources_of(policy, "connect-src"),
              (std::vector<std::string>{"'self'", "murmika-app:", "https://murmika.example",
                                        "https://*.murmika.example", "wss://murmika.example",
                                        "wss://*.murmika.example"}));
}

TEST(ContentSecurityPolicy, DevelopmentAddsLoopbackOnAnyPortAndUnsafeEval) {
    const auto policy = build_content_security_policy(sources_for("http://127.0.0.1:8787"),
                                                      PolicyVariant::development);
    const auto scripts = sources_of(policy, "script-src");
    EXPECT_EQ(scripts.back(), "'unsafe-eval'");
    const auto images = sources_of(policy, "img-src");
    EXPECT_NE(std::find(images.begin(), images.end(), "http://127.0.0.1:*"), images.end());
    // WebSocket sources matter to connect-src alone, so the image list must stay without them; the
    // loop below looks for them where they belong.
    EXPECT_EQ(std::find(images.begin(), images.end(), "ws://localhost:*"), images.end());
    const auto connect = sources_of(policy, "connect-src");
    for (const char* source :
         {"http://localhost:*", "https://127.0.0.1:*", "ws://127.0.0.1:*", "wss://localhost:*"}) {
        EXPECT_NE(std::find(connect.begin(), connect.end(), source), connect.end()) << source;
    }
    // No wildcard subdomains of an address.
    EXPECT_EQ(std::find(connect.begin(), connect.end(), "https://*.127.0.0.1:8787"), connect.end());
}

TEST(ContentSecurityPolicy, VariantFollowsTheOrigin) {
    struct Case {
        const char* origin;
        PolicyVariant variant;
    };
    // The last case starts with the word localhost but is an ordinary domain name, so choosing the
    // variant by a prefix of the host would fail here.
    for (const auto& c : {Case{"http://127.0.0.1:8787", PolicyVariant::development},
                          Case{"http://localhost:5173", PolicyVariant::development},
                          Case{"http://[::1]:8787", PolicyVariant::development},
                          Case{"https://murmika.example", PolicyVariant::production},
                          Case{"https://localhost.example.org", PolicyVariant::production}}) {
        EXPECT_EQ(policy_variant_for(c.origin), c.variant) << c.origin;
    }
}

TEST(ContentSecurityPolicy, MetaTextLeavesOutFrameAncestors) {
    const auto policy = build_content_security_policy(sources_for("https://murmika.example"),
                                                      PolicyVariant::production);
    const auto text = render_policy_for_meta(policy);
    // Browsers ignore frame-ancestors in a meta element, so the text drops it although the built
    // policy holds it.
    EXPECT_EQ(text.find("frame-ancestors"), std::string::npos);
    // A search backwards from position 0 can match only at the start, which makes this a test of
    // the prefix.
    EXPECT_EQ(text.rfind("default-src 'self' murmika-app: data: blob:; base-uri 'self'; ", 0), 0u);
    // In the built list frame-ancestors stands between these two directives; dropping it must
    // leave one separator, not an empty entry.
    EXPECT_NE(text.find("; object-src 'none'; img-src "), std::string::npos);
}

}  // namespace
}  // namespace murmika::app
