// POST /api/link-previews/resolve: the title, description, site and image of a web page a user is
// about to share. The page is fetched by the service under the guards of page_fetcher, off the
// network thread and within the resolver's limits.

#include <memory>

#include "app/areas.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "link_previews/preview_resolver.hpp"
#include "link_previews/shared_preview_gate.hpp"

namespace murmika::link_previews {
namespace {

using http::ApiError;

constexpr std::size_t kMaxUrlLength = 2048;

// Maps a fetch failure to the status and code the client sees. The default covers unresolvable
// hosts, network errors, error statuses and too many redirects, which all read as an unavailable
// page.
ApiError failure_error(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::invalid_url:
            return ApiError::bad_request("link_previews.url_invalid", "The link is not valid.");
        case FetchFailure::refused_target:
            return ApiError::bad_request("link_previews.target_refused",
                                         "This address cannot be previewed.");
        case FetchFailure::not_html:
            return ApiError(422, "link_previews.not_html", "The link does not lead to a web page.");
        case FetchFailure::timed_out:
            return ApiError(504, "link_previews.timed_out", "The page took too long to answer.");
        default:
            return ApiError(502, "link_previews.unavailable", "The page could not be loaded.");
    }
}

http::Response error_response(const ApiError& error) {
    return http::Response::error(error.status(), error.code(), error.what(), error.metadata());
}

http::Response answer_for(const Resolution& resolution) {
    if (const auto* failure = std::get_if<FetchFailure>(&resolution)) {
        return error_response(failure_error(*failure));
    }
    return http::Response::json(answer_json(std::get<LinkPreview>(resolution)));
}

http::Response refusal_answer(PreviewResolver::Refusal refusal) {
    auto response =
        refusal == PreviewResolver::Refusal::user_busy
            ? http::Response::error(429, "link_previews.too_many",
                                    "Too many link previews at once. Try again in a moment.")
            : http::Response::error(503, "common.service_busy",
                                    "The service is busy. Try again in a moment.");
    response.headers.emplace_back("Retry-After", "1");
    return response;
}

void install(app::ServiceContext& context) {
    // The service hands every area one resolver, shared with the messages that keep previews.
    // Tools and tests that install the areas without one get a resolver of this area's own.
    static std::unique_ptr<PreviewResolver> own;
    if (!context.link_previews) {
        own = std::make_unique<PreviewResolver>(
            address_policy(context.config.allow_private_link_targets));
    }
    auto& resolver = context.link_previews ? *context.link_previews : *own;
    // Several nodes: a user's previews in flight are counted across all of them too.
    std::shared_ptr<SharedPreviewGate> gate;
    if (context.shared_redis && context.io) {
        gate = std::make_shared<SharedPreviewGate>(*context.shared_redis, *context.io,
                                                   ResolverLimits{}.per_user);
    }
    context.router.post("/api/link-previews/resolve", [&resolver, gate](http::Request& r) {
        const auto body = http::json_object_body(r);
        auto url = http::optional_string(body, "url").value_or("");
        if (url.empty() || url.size() > kMaxUrlLength) {
            throw ApiError::bad_request("link_previews.url_invalid", "The link is not valid.");
        }
        // The page is fetched on the resolver's threads; this thread goes on serving others.
        return http::Response::later([&resolver, gate, user = r.user_id,
                                      url = std::move(url)](const http::Responder& reply) {
            const auto resolve = [&resolver, gate, user, url, reply] {
                const auto refused =
                    resolver.resolve(user, url, [gate, user, reply](const Resolution& resolution) {
                        if (gate) gate->give_back(user);
                        reply.send(answer_for(resolution));
                    });
                if (refused) {
                    if (gate) gate->give_back(user);
                    reply.send(refusal_answer(*refused));
                }
            };
            if (!gate) {
                resolve();
                return;
            }
            gate->take(user, [resolve, reply](bool admitted) {
                if (admitted) {
                    resolve();
                } else {
                    reply.send(refusal_answer(PreviewResolver::Refusal::user_busy));
                }
            });
        });
    });
}

// The initialiser runs during static initialisation, which registers the area without an explicit
// call.
const bool area_registered = app::register_area({"link-previews", &install});

}  // namespace
}  // namespace murmika::link_previews
