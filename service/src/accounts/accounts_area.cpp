// Sign-in, registration, token refresh, sign-out and the web-to-desktop handoff (/api/auth/...).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "accounts/account_rules.hpp"
#include "accounts/shared_sign_in_throttle.hpp"
#include "accounts/sign_in_throttle.hpp"
#include "app/areas.hpp"
#include "auth/access_tokens.hpp"
#include "auth/authenticator.hpp"
#include "auth/passwords.hpp"
#include "auth/session_tokens.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "legal/legal_catalog.hpp"
#include "servers/name_rules.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"
#include "users/user_repository.hpp"

namespace murmika::accounts {
namespace {

using http::ApiError;
using nlohmann::json;

// The signed-in answer shared by registration, password sign-in and handoff exchange. Every call
// issues a new refresh token, which is why refresh builds its own answer around the rotated one.
json auth_response(app::ServiceContext& context, const users::User& user) {
    return {{"user", users::own_user_json(user)},
            {"accessToken", context.access_tokens.issue(user.id, user.username)},
            {"refreshToken", context.session_tokens.issue_refresh_token(user.id)}};
}

// Runs the cheap checks first, then hashes the password on a worker, and creates the account back
// on the network thread. Success answers 201 with tokens, so the new user is signed in at once.
http::Response register_account(app::ServiceContext& context, const http::Request& request) {
    const auto body = http::json_object_body(request);
    const auto username = http::optional_string(body, "username").value_or("");
    // The e-mail address and display name are trimmed, but the user name and password are taken as
    // sent: " bob" is refused by the user name rule instead of being corrected.
    const auto email = http::trim(http::optional_string(body, "email").value_or(""));
    const auto password = http::optional_string(body, "password").value_or("");
    const auto display_name = http::trim(http::optional_string(body, "displayName").value_or(""));

    if (username.empty() || email.empty() || password.empty()) {
        throw ApiError::bad_request("auth.credential_required",
                                    "User name, e-mail and password are required.");
    }
    if (!is_valid_username(username)) {
        throw ApiError::bad_request("auth.username_invalid", "The user name is not valid.");
    }
    if (!is_valid_email(email)) {
        throw ApiError::bad_request("auth.email_invalid", "The e-mail address is not valid.");
    }
    if (!is_valid_password(password)) {
        throw ApiError::bad_request("auth.credential_required",
                                    "The password must be at least 8 characters long.",
                                    {{"minLength", kMinPasswordLength}});
    }
    // The display name is optional, so an empty one passes. Its limit of 64 counts characters, not
    // bytes.
    if (http::utf8_length(display_name) > kMaxDisplayNameLength ||
        servers::has_control_or_bidi_override(display_name)) {
        throw ApiError::bad_request("common.request_invalid", "The display name is too long.",
                                    {{"field", "displayName"}});
    }

    std::set<std::pair<std::string, std::string>> accepted;
    const auto documents = body.find("acceptedLegalDocuments");
    if (documents != body.end() && documents->is_array()) {
        for (const auto& document : *documents) {
            // A missing key yields a null value here, which is not a string, so an incomplete
            // entry is skipped and does not fail the whole request.
            if (document.is_object() && document.value("slug", json()).is_string() &&
                document.value("version", json()).is_string()) {
                accepted.emplace(document["slug"].get<std::string>(),
                                 document["version"].get<std::string>());
            }
        }
    }
    for (const auto& required : legal::required_documents()) {
        // Slug and version must both match, so having accepted an earlier version of a document
        // does not count. Extra entries are ignored.
        if (!accepted.contains({required.slug, required.version})) {
            throw ApiError::bad_request("auth.legal_documents_required",
                                        "The current legal documents must be accepted.",
                                        {{"slug", required.slug}});
        }
    }

    // Holds copies of the name and address because its second call comes after this function has
    // returned.
    const auto refuse_taken = [&context, username, email] {
        users::UserRepository users(context.db);
        if (users.username_taken(username)) {
            throw ApiError::conflict("auth.username_taken", "This user name is taken.");
        }
        if (users.email_taken(email)) {
            throw ApiError::conflict("auth.email_taken",
                                     "This e-mail address is already registered.");
        }
    };
    refuse_taken();
    // Hashing takes tens of milliseconds of CPU: it runs on a worker; the names are checked
    // again afterwards because another registration may have taken them meanwhile.
    return http::Response::after([&context, refuse_taken, username, email, display_name, password] {
        // The hash is the one thing done on the worker; the database is used before and after it,
        // in the parts that run on the network thread.
        auto hash = auth::hash_password(password);
        return std::function<http::Response()>(
            [&context, refuse_taken, username, email, display_name, hash = std::move(hash)] {
                // A name taken in the meantime throws here, before the transaction is opened.
                refuse_taken();
                users::UserRepository users(context.db);
                store::Transaction tx(context.db);
                const auto user = users.create({username, email, display_name, hash});
                // The acceptances are written in the same transaction as the account, so the
                // commit covers both together.
                for (const auto& required : legal::required_documents()) {
                    context.db
                        .prepare(
                            "INSERT INTO legal_acceptances(user_id, slug, version, accepted_at)"
                            " VALUES (?, ?, ?, ?)")
                        .bind_all(user.id, required.slug, required.version, store::now_timestamp())
                        .run();
                }
                // The tokens are issued before the commit: if that throws, the commit is not
                // reached.
                auto response = auth_response(context, user);
                tx.commit();
                return http::Response::json(response, 201);
            });
    });
}

// Refused before any hashing: a throttled guess costs the service nothing.
http::Response too_many_attempts(std::chrono::seconds retry_after) {
    const auto wait = retry_after.count();
    // The waiting time appears in the text for people and in the details for clients that count
    // down by themselves.
    return http::Response::error(
        429, "auth.too_many_attempts",
        "Too many sign-in attempts. Try again in " + std::to_string(wait) + " seconds.",
        {{"retryAfterSeconds", wait}});
}

// The password check of an admitted attempt: hashed on a worker, the outcome counted back on
// the network thread.
http::Response check_password(app::ServiceContext& context,
                              std::shared_ptr<SignInThrottle::Attempt> attempt,
                              std::optional<users::User> user, std::string password) {
    // Stays empty both for an unknown name and for an account that has no password hash; the decoy
    // stands in for either.
    const auto stored = user && user->password_hash ? std::optional(*user->password_hash)
                                                    : std::optional<std::string>();
    return http::Response::after([&context, attempt, user, stored, password] {
        // An unknown name costs the same hashing time as a wrong password, so a caller cannot
        // tell which names exist by timing the answer.
        static const std::string decoy = auth::hash_password("decoy password for timing");
        // The length comes first, so an overlong password is turned away without hashing. The test
        // for a stored hash comes last: the decoy is still hashed against, but even a password
        // that matches it cannot sign anyone in.
        const bool password_ok = password.size() <= kMaxPasswordLength &&
                                 auth::verify_password(stored.value_or(decoy), password) &&
                                 stored.has_value();
        return std::function<http::Response()>([&context, attempt, user, password_ok] {
            if (!password_ok) {
                // The failure is recorded before the throw, as nothing after the throw would run.
                attempt->failed();
                throw ApiError::unauthorized("auth.invalid_credentials",
                                             "The username or password is incorrect.");
            }
            // The attempt counts as a success once the password is right, even if the account
            // turns out to be gone or banned just below.
            attempt->succeeded();
            // The account may have changed while the password was checked.
            users::UserRepository users(context.db);
            // Reading user is valid here because password_ok requires a stored hash, and that
            // exists only when a user was found.
            const auto current = users.find(user->id);
            if (!current) {
                throw ApiError::unauthorized("auth.invalid_credentials",
                                             "The username or password is incorrect.");
            }
            // A ban is reported after the password has proved right, so someone with a wrong
            // password sees the ordinary refusal. This call has to leave by an exception, because
            // the next line hands out tokens.
            if (current->platform_banned) auth::refuse_platform_banned();
            return http::Response::json(auth_response(context, *current));
        });
    });
}

// Finds the account, asks the throttle for admission, and goes on to check_password when an
// attempt is granted. The answer is sent through the responder, since admission is reported
// through a callback.
http::Response login(app::ServiceContext& context, SignInThrottle& throttle,
                     const http::Request& request) {
    const auto body = http::json_object_body(request);
    const auto identifier = http::trim(http::optional_string(body, "identifier").value_or(""));
    auto password = http::optional_string(body, "password").value_or("");
    // A missing field and an empty one are treated alike, and neither reaches the throttle.
    if (identifier.empty() || password.empty()) {
        throw ApiError::bad_request("auth.credential_required",
                                    "User name or e-mail and password are required.");
    }
    users::UserRepository users(context.db);
    auto user = users.find_by_identifier(identifier);
    // An existing account counts once whether it is named by user name or e-mail; unknown names
    // count by what was typed.
    auto account = user ? "user " + user->id : "name " + identifier;
    // Lower case makes "Anna" and "anna" share one count when the name is unknown. The "user " and
    // "name " prefixes keep a typed name from sharing the count of an account whose id reads the
    // same. The unsigned char parameter is needed because tolower is undefined for negative
    // values.
    std::transform(account.begin(), account.end(), account.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Everything needed later is copied or moved into the closure, including the remote address,
    // so that it does not hold on to the request.
    return http::Response::later([&context, &throttle, account = std::move(account),
                                  address = request.remote_address, user = std::move(user),
                                  password = std::move(password)](http::Responder responder) {
        throttle.admit(account, address,
                       [&context, responder, user, password](SignInThrottle::Admission admission) {
                           // No attempt means that the throttle refused, and retry_after then says
                           // how long to wait. Both branches send exactly one answer.
                           if (!admission.attempt) {
                               responder.send(too_many_attempts(admission.retry_after));
                               return;
                           }
                           // Passing the attempt on ties the later failed or succeeded call to
                           // this admission.
                           responder.send(check_password(context, std::move(admission.attempt),
                                                         user, password));
                       });
    });
}

// The refresh token a request names, as refresh and sign-out take it.
std::string refresh_token_of(const http::Request& request) {
    const auto body = http::json_object_body(request);
    auto token = http::optional_string(body, "token").value_or("");
    if (token.empty()) {
        throw ApiError::bad_request("auth.credential_required", "The refresh token is required.");
    }
    return token;
}

// Trades a refresh token for a new one and a new access token. The account is read again each
// time, so a deleted, bot or banned account is stopped at its next refresh.
http::Response refresh(app::ServiceContext& context, const http::Request& request) {
    const auto token = refresh_token_of(request);
    // Rotation comes first because the token is what identifies the user; the account checks can
    // start only after it.
    const auto rotation = context.session_tokens.rotate_refresh_token(token);
    if (!rotation) {
        throw ApiError::unauthorized("auth.refresh_token_invalid",
                                     "The refresh token is invalid or has expired.");
    }
    users::UserRepository users(context.db);
    const auto user = users.find(rotation->user_id);
    if (!user) {
        throw ApiError::unauthorized("auth.session_user_unavailable",
                                     "The signed-in account no longer exists.");
    }
    if (user->is_bot) {
        // By now the rotation has already produced a new token, so refusing the request is not
        // enough: all of the account's tokens are revoked too. The ban below does the same.
        context.session_tokens.revoke_all(user->id);
        throw ApiError::bad_request("auth.refresh_bot_unsupported",
                                    "Bot accounts cannot refresh sessions.");
    }
    if (user->platform_banned) {
        context.session_tokens.revoke_all(user->id);
        auth::refuse_platform_banned();
    }
    // Returns the token from the rotation. Using auth_response here would issue a further refresh
    // token besides it.
    return http::Response::json(
        {{"user", users::own_user_json(*user)},
         {"accessToken", context.access_tokens.issue(user->id, user->username)},
         {"refreshToken", rotation->refresh_token}});
}

// Ends the session the refresh token belongs to. The answer is the same whether the token was
// current, replaced or unknown, so it tells a caller nothing about tokens it does not hold.
http::Response logout(app::ServiceContext& context, const http::Request& request) {
    // An empty or missing token is still refused with a bad request; for anything else the outcome
    // of the revocation is not looked at.
    context.session_tokens.revoke_family(refresh_token_of(request));
    return http::Response::no_content();
}

// The desktop app's side of the handoff: it trades the code for its own tokens. The code alone
// identifies the user, so the route is open to callers who are not signed in.
http::Response exchange_handoff(app::ServiceContext& context, const http::Request& request) {
    const auto body = http::json_object_body(request);
    const auto code = http::trim(http::optional_string(body, "code").value_or(""));
    if (code.empty()) {
        throw ApiError::bad_request("auth.handoff_code_required", "A handoff code is required.");
    }
    const auto user_id = context.session_tokens.consume_handoff_code(code);
    if (!user_id) {
        throw ApiError::bad_request("auth.handoff_code_invalid",
                                    "The handoff code is invalid or has expired.");
    }
    users::UserRepository users(context.db);
    // Time passes between issuing a code and using it, so the account is looked up again and may
    // be gone or banned by now.
    const auto user = users.find(*user_id);
    if (!user) {
        throw ApiError::unauthorized("auth.session_user_unavailable",
                                     "The signed-in account no longer exists.");
    }
    if (user->platform_banned) auth::refuse_platform_banned();
    return http::Response::json(auth_response(context, *user));
}

// The web site's side of the handoff: a signed-in user asks for a code to open the desktop app
// with (murmika://auth?code=...).
http::Response mint_handoff(app::ServiceContext& context, const http::Request& request) {
    // The code is tied to the user id on the request, so this handler depends on its route
    // requiring a signed-in user.
    const auto code = context.session_tokens.issue_handoff_code(request.user_id);
    return http::Response::json(
        {{"code", code}, {"expiresInSeconds", auth::SessionTokens::kHandoffLifetime.count()}}, 201);
}

void install(app::ServiceContext& context) {
    auto& router = context.router;
    const auto bind = [&context](
                          http::Response (*handler)(app::ServiceContext&, const http::Request&)) {
        // Adapts a handler to the one-argument form that the router calls. The context is held by
        // reference and must outlive the routes.
        return [&context, handler](http::Request& request) { return handler(context, request); };
    };
    router.post("/api/auth/register", bind(register_account), http::Access::anyone);
    // Every sign-in of this service (of every node, when there are several) counts against the
    // same throttle.
    router.post(
        "/api/auth/login",
        [&context, throttle = std::shared_ptr<SignInThrottle>(
                       context.shared_redis && context.io
                           ? make_shared_sign_in_throttle(*context.shared_redis, *context.io)
                           : make_local_sign_in_throttle())](http::Request& request) {
            // The throttle is created once, when the routes are installed, and the handler owns
            // it; creating one per request would forget every earlier attempt. It is the shared
            // kind when both Redis and the io object are present, and otherwise local to this
            // process. The reference passed to login stays valid as long as the route exists.
            return login(context, *throttle, request);
        },
        http::Access::anyone);
    router.post("/api/auth/refresh", bind(refresh), http::Access::anyone);
    router.post("/api/auth/logout", bind(logout), http::Access::anyone);
    router.post("/api/auth/handoff/exchange", bind(exchange_handoff), http::Access::anyone);
    // The one route here without Access::anyone, because mint_handoff reads the user id of the
    // signed-in caller.
    router.post("/api/auth/handoff", bind(mint_handoff));
}

// Runs during static initialisation, before main, and hands over install to be called with a
// context later. Everything in this file has internal linkage, so no other code refers to it by
// name; if it were packed into a static library, the linker could drop it and the routes with it.
const bool registered = app::register_area({"accounts", &install});

}  // namespace
}  // namespace murmika::accounts
