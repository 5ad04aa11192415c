#include "backplane/redis_url.hpp"

#include <charconv>

#include "http/request.hpp"

namespace murmika::backplane {
namespace {

constexpr std::string_view kScheme = "redis://";

std::optional<int> parse_number(std::string_view text, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit and reports no error for "63x",
    // so the end must be compared as well. It also accepts a minus sign, hence the check for
    // negative values.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string RedisEndpoint::loggable() const {
    // An IPv6 address has colons of its own, and the brackets set them apart from the port: "::1"
    // is shown as [::1]:6379/0.
    const auto shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port) + "/" + std::to_string(database);
}

RedisUrlParse parse_redis_url(std::string_view url, std::string_view environment_password) {
    RedisUrlParse result;
    if (!url.starts_with(kScheme)) {
        result.problem = "the backplane must be a redis://HOST:PORT[/DB] URL";
        return result;
    }
    auto rest = url.substr(kScheme.size());
    RedisEndpoint endpoint;

    std::string_view path;
    // The path is cut off at the first slash, before the credentials are looked for, so a slash
    // inside a password has to be written as %2F.
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        path = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    // The last @ separates the host, so "u:a@b@host" gives the password "a@b" and the host "host".
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const auto userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const auto colon = userinfo.find(':');
        const auto user = http::percent_decode(userinfo.substr(0, colon));
        const auto password = colon == std::string_view::npos
                                  ? std::optional<std::string>("")
                                  : http::percent_decode(userinfo.substr(colon + 1));
        if (!user || !password) {
            result.problem = "the backplane URL's credentials are not well encoded";
            return result;
        }
        // `redis://secret@host` is the old form with a password alone.
        if (colon == std::string_view::npos) {
            endpoint.password = *user;
        } else {
            endpoint.username = *user;
            endpoint.password = *password;
        }
    }

    std::string_view host = rest;
    std::string_view port_text;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            result.problem = "the backplane URL's host is not closed with ]";
            return result;
        }
        host = rest.substr(1, close - 1);
        const auto after = rest.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                result.problem = "the backplane URL has text after its host";
                return result;
            }
            port_text = after.substr(1);
        }
    } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port_text = rest.substr(colon + 1);
    }
    if (host.empty()) {
        result.problem = "the backplane URL has no host";
        return result;
    }
    endpoint.host = std::string(host);
    // "host:" with nothing after the colon leaves port_text empty, but is still sent to
    // parse_number(), which refuses it; without the second test it would quietly get the default
    // port.
    if (!port_text.empty() || rest.ends_with(':')) {
        const auto port = parse_number(port_text, 65535);
        if (!port || *port == 0) {
            result.problem = "the backplane URL's port is not a number from 1 to 65535";
            return result;
        }
        endpoint.port = *port;
    }
    // A lone trailing slash leaves the path empty and so keeps database 0.
    if (!path.empty()) {
        const auto database = parse_number(path, 1 << 20);
        if (!database) {
            result.problem = "the backplane URL's database is not a number";
            return result;
        }
        endpoint.database = *database;
    }
    if (endpoint.password.empty()) endpoint.password = std::string(environment_password);
    result.endpoint = std::move(endpoint);
    return result;
}

}  // namespace murmika::backplane
