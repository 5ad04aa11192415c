// murmika-service: the local development service behind the desktop client.
//
//   murmika-service --listen 127.0.0.1:8787 --data-dir DIR [--public-origin URL]
//                   [--static DIR] [--demo] [--access-log] [--allow-private-link-previews]
//                   [--livekit-url URL --livekit-key KEY --livekit-secret SECRET]
//                   [--database sqlite:[PATH] | postgresql://USER@HOST[:PORT]/DBNAME]
//                   [--backplane redis://HOST:PORT[/DB]]
//                   [--node-id ID] [--secrets-dir DIR] [--objects-dir DIR]
//                   [--trusted-proxy ADDR]...
//                   [--objects s3://BUCKET?endpoint=http://HOST:PORT&region=REGION]
//
// Several nodes serve one community when they share the database, the secrets directory (the
// signing keys) and the stored files (one objects directory, or one S3 bucket with --objects)
// behind a load balancer, whose address is given with --trusted-proxy (docs/service.md).
//
// The terminal shows warnings and errors only; `--access-log` adds one line per request.
//
// The media server's secret may instead come from MURMIKA_LIVEKIT_SECRET in the environment: a
// command line is readable by every local user, a process's environment only by its owner.
// For the same reason the database may come from MURMIKA_DATABASE_URL (it can hold a password),
// the backplane from MURMIKA_BACKPLANE_URL and its password from MURMIKA_BACKPLANE_PASSWORD,
// and the object store's keys come only from MURMIKA_S3_ACCESS_KEY and MURMIKA_S3_SECRET_KEY.
//
// Threading: the service thread runs HTTP (Asio io_context), every handler and the hub's state;
// the database is used only from that thread, so no request ever waits for a lock and hub
// groups need none. Hub connections' sockets live on lanes, one event loop per core, which the
// hub hands frames to (docs/service.md). CPU-heavy steps (password hashing) run on a small
// worker pool and hand their result back.

#include <sodium.h>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "auth/access_tokens.hpp"
#include "auth/authenticator.hpp"
#include "auth/secret_key.hpp"
#include "auth/session_tokens.hpp"
#include "backplane/redis_backplane.hpp"
#include "backplane/redis_connection.hpp"
#include "backplane/redis_url.hpp"
#include "http/client_address.hpp"
#include "http/listener.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "hub/hub_endpoint.hpp"
#include "hub/lanes.hpp"
#include "link_previews/address_policy.hpp"
#include "link_previews/preview_resolver.hpp"
#include "node/node_health.hpp"
#include "node/node_id.hpp"
#include "objects/s3_object_store.hpp"
#include "store/database.hpp"
#include "store/database_location.hpp"
#include "store/migrations.hpp"
#include "uploads/upload_service.hpp"
#include "voice/media_server.hpp"
#include "work/worker_pool.hpp"

namespace {

namespace fs = std::filesystem;
using namespace murmika;

// Beyond this many waiting sign-ins (64 MiB of hashing memory each while running) the service
// answers "busy" rather than queue without limit.
constexpr std::size_t kMaxQueuedJobs = 64;

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;
    fs::path data_dir = "data";
    std::string database;   // empty: SQLite in the data directory
    std::string backplane;  // empty: one node alone
    std::string objects;    // empty: files in the data directory's objects/
    std::optional<std::string> public_origin;
    std::optional<fs::path> static_dir;
    bool demo = false;
    bool access_log = false;
    voice::MediaServerFlags media_server;
    bool allow_private_link_previews = false;
    std::string node_id;  // empty: host name and port
    std::optional<fs::path> secrets_dir;
    std::optional<fs::path> objects_dir;
    http::TrustedProxies trusted_proxies;
};

// Behind a balancer, how long a stopping node keeps answering (health 503) so that the balancer's
// checks see it leave before its connections close.
constexpr auto kDrainNotice = std::chrono::milliseconds(1500);
// How long a stopping node waits for the requests under way.
constexpr auto kDrainLimit = std::chrono::seconds(10);

void usage() {
    std::cerr << "usage: murmika-service --listen HOST:PORT --data-dir DIR [--public-origin URL]"
                 " [--static DIR] [--demo] [--access-log] [--allow-private-link-previews]\n"
                 "       [--livekit-url URL --livekit-key KEY --livekit-secret SECRET]\n"
                 "       [--database sqlite:[PATH] | postgresql://USER@HOST[:PORT]/DBNAME]\n"
                 "       [--backplane redis://HOST:PORT[/DB]]\n"
                 "       [--node-id ID] [--secrets-dir DIR] [--objects-dir DIR]"
                 " [--trusted-proxy ADDR]...\n"
                 "       [--objects s3://BUCKET?endpoint=http://HOST:PORT&region=REGION]\n"
                 "The secret may instead be given as MURMIKA_LIVEKIT_SECRET in the environment,\n"
                 "the database as MURMIKA_DATABASE_URL, the backplane as MURMIKA_BACKPLANE_URL\n"
                 "with its password in MURMIKA_BACKPLANE_PASSWORD (so that passwords stay off\n"
                 "the command line). The object store's keys are read from MURMIKA_S3_ACCESS_KEY\n"
                 "and MURMIKA_S3_SECRET_KEY only.\n";
}

bool parse_listen(std::string_view text, Options& options) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    auto host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const auto port_text = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535 ||
        host.empty()) {
        return false;
    }
    options.host = std::string(host);
    options.port = static_cast<std::uint16_t>(port);
    return true;
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (arg == "--listen") {
            const auto v = value();
            if (!v || !parse_listen(*v, options)) return std::nullopt;
        } else if (arg == "--data-dir") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.data_dir = fs::path(*v);
        } else if (arg == "--database") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.database = std::string(*v);
        } else if (arg == "--backplane") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.backplane = std::string(*v);
        } else if (arg == "--objects") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.objects = std::string(*v);
        } else if (arg == "--public-origin") {
            const auto v = value();
            if (!v) return std::nullopt;
            std::string origin(*v);
            while (!origin.empty() && origin.back() == '/') origin.pop_back();
            options.public_origin = origin;
        } else if (arg == "--static") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.static_dir = fs::path(*v);
        } else if (arg == "--node-id") {
            const auto v = value();
            if (!v || !node::is_valid_node_id(*v)) return std::nullopt;
            options.node_id = std::string(*v);
        } else if (arg == "--secrets-dir" || arg == "--objects-dir") {
            const auto v = value();
            if (!v || v->empty()) return std::nullopt;
            (arg == "--secrets-dir" ? options.secrets_dir : options.objects_dir) = fs::path(*v);
        } else if (arg == "--trusted-proxy") {
            const auto v = value();
            if (!v || !options.trusted_proxies.add(*v)) return std::nullopt;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--access-log") {
            options.access_log = true;
        } else if (arg == "--quiet") {
            // Older scripts ask for what is now the default.
            options.access_log = false;
        } else if (arg == "--allow-private-link-previews") {
            options.allow_private_link_previews = true;
        } else if (arg == "--livekit-url" || arg == "--livekit-key" || arg == "--livekit-secret") {
            const auto v = value();
            if (!v) return std::nullopt;
            auto& slot = arg == "--livekit-url"   ? options.media_server.url
                         : arg == "--livekit-key" ? options.media_server.key
                                                  : options.media_server.secret;
            slot = std::string(*v);
        } else {
            return std::nullopt;
        }
    }
    if (!options.media_server.secret) {
        if (const char* secret = std::getenv("MURMIKA_LIVEKIT_SECRET"); secret && *secret) {
            options.media_server.secret = std::string(secret);
        }
    }
    if (options.database.empty()) {
        if (const char* url = std::getenv("MURMIKA_DATABASE_URL"); url && *url) {
            options.database = url;
        }
    }
    if (options.backplane.empty()) {
        if (const char* url = std::getenv("MURMIKA_BACKPLANE_URL"); url && *url) {
            options.backplane = url;
        }
    }
    return options;
}

// The S3 store named by --objects, its bucket checked (and made when missing); null and a
// message on the terminal when it cannot be used. The message never carries the keys.
std::unique_ptr<objects::S3ObjectStore> open_object_store(const std::string& url) {
    const auto parsed = objects::parse_s3_location(url);
    if (!parsed.location) {
        std::cerr << "murmika-service: --objects: " << parsed.problem << '\n';
        return nullptr;
    }
    const char* access_key = std::getenv("MURMIKA_S3_ACCESS_KEY");
    const char* secret_key = std::getenv("MURMIKA_S3_SECRET_KEY");
    if (!access_key || !*access_key || !secret_key || !*secret_key) {
        std::cerr << "murmika-service: --objects needs MURMIKA_S3_ACCESS_KEY and "
                     "MURMIKA_S3_SECRET_KEY in the environment\n";
        return nullptr;
    }
    auto store = std::make_unique<objects::S3ObjectStore>(
        objects::S3Client(*parsed.location, {access_key, secret_key}));
    if (const auto problem = store->prepare(); !problem.empty()) {
        std::cerr << "murmika-service: cannot use the object store: " << problem << '\n';
        return nullptr;
    }
    return store;
}

bool database_is_empty(store::Database& db) {
    auto row = db.prepare("SELECT COUNT(*) FROM users");
    return row.step() && row.integer(0) == 0;
}

int run(const Options& options) {
    const auto media_server = voice::media_server_from_flags(options.media_server);
    if (!media_server.problem.empty()) {
        std::cerr << "murmika-service: " << media_server.problem << '\n';
        return 2;
    }
    // The database, keys and files are the user's alone: everything is created private, and the
    // directory of an older install is closed too.
    std::optional<backplane::RedisEndpoint> backplane_endpoint;
    if (!options.backplane.empty()) {
        const char* password = std::getenv("MURMIKA_BACKPLANE_PASSWORD");
        auto parsed = backplane::parse_redis_url(options.backplane, password ? password : "");
        if (!parsed.endpoint) {
            std::cerr << "murmika-service: " << parsed.problem << '\n';
            return 2;
        }
        backplane_endpoint = std::move(parsed.endpoint);
    }
    ::umask(077);
    fs::create_directories(options.data_dir);
    fs::permissions(options.data_dir, fs::perms::owner_all, fs::perm_options::replace);
    std::unique_ptr<store::Database> db;
    try {
        db = store::open_database(options.database, options.data_dir);
        store::apply_migrations(*db);
    } catch (const store::DatabaseError& error) {
        std::cerr << "murmika-service: cannot use the database: " << error.what() << '\n';
        return 2;
    }
    // One node alone: nobody can still be connected from an earlier run. With several, others
    // may well be (shared_presence.hpp).
    if (!backplane_endpoint) {
        db->prepare("UPDATE users SET presence = 'offline' WHERE presence <> 'offline'").run();
    }

    // Keys a node kept in its own data directory before it joined shared secrets come along.
    const auto own_secrets = options.data_dir / "secrets";
    const auto secrets = options.secrets_dir.value_or(own_secrets);
    fs::create_directories(secrets);
    fs::permissions(secrets, fs::perms::owner_all, fs::perm_options::replace);
    const auto key = [&](const char* name) {
        return auth::load_or_adopt_key(secrets / name, own_secrets / name);
    };
    const auth::AccessTokens access_tokens(key("access-token.key"));
    auth::SessionTokens session_tokens(*db);
    const auth::Authenticator authenticator(*db, access_tokens);

    // Declared before the service thread's loop: sockets of hub connections still held by its
    // pending tasks at the end belong to the lanes' loops, which must outlive them.
    hub::Lanes lanes;
    boost::asio::io_context io(1);
    // Password hashing and other CPU-heavy steps; the network thread only waits for sockets.
    work::WorkerPool workers(0, kMaxQueuedJobs);
    http::Router router;
    router.set_authenticator([&authenticator](const http::Request& request) {
        return authenticator.authenticate(request);
    });
    hub::Hub hub;
    // Every node with the same secrets accepts the negotiations of the others.
    hub.set_negotiate_key(key("hub-negotiate.key"));
    // Several nodes: publishing goes through Redis. Declared after the hub and the loop, so it
    // lets go of both first.
    std::optional<backplane::RedisBackplane> relay;
    if (backplane_endpoint) {
        relay.emplace(io, *backplane_endpoint, hub);
        relay->start();
    }
    // What else must agree between the nodes (throttles, presence) is kept in the same Redis.
    backplane::RedisConnection* shared_redis = relay ? &relay->redis() : nullptr;

    http::ListenerOptions listener_options;
    listener_options.host = options.host;
    listener_options.port = options.port;
    listener_options.static_dir = options.static_dir;
    listener_options.access_log = options.access_log;
    listener_options.trusted_proxies = options.trusted_proxies;
    http::Listener listener(io, listener_options, router, hub, lanes, authenticator, workers);
    listener.start();
    const auto host_text =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    const auto local_origin = "http://" + host_text + ":" + std::to_string(listener.port());
    const auto public_origin = options.public_origin.value_or(local_origin);
    listener.set_public_origin(public_origin);

    node::NodeHealth health(options.node_id.empty() ? node::default_node_id(listener.port())
                                                    : options.node_id);
    health.add_route(router);

    std::unique_ptr<uploads::UploadService> upload_service;
    if (options.objects.empty()) {
        upload_service = std::make_unique<uploads::UploadService>(
            *db, options.objects_dir.value_or(options.data_dir / "objects"),
            key("upload-signing.key"), public_origin);
    } else {
        if (options.objects_dir) {
            std::cerr << "murmika-service: --objects and --objects-dir name two places for the "
                         "same files; give one\n";
            return 2;
        }
        auto object_store = open_object_store(options.objects);
        if (!object_store) return 2;
        upload_service = std::make_unique<uploads::UploadService>(
            *db, std::move(object_store), key("upload-signing.key"), public_origin);
    }
    auto& uploads = *upload_service;
    uploads.remove_files_on(workers);
    const app::ServiceConfig config{options.data_dir, public_origin, media_server.server,
                                    options.allow_private_link_previews, health.node_id()};
    // Declared after the event loop it answers through, so its threads end first.
    link_previews::PreviewResolver previews(
        link_previews::address_policy(options.allow_private_link_previews));
    app::ServiceContext context{config,
                                *db,
                                router,
                                hub,
                                uploads,
                                access_tokens,
                                session_tokens,
                                &io,
                                &previews,
                                shared_redis,
                                backplane_endpoint ? &*backplane_endpoint : nullptr};
    hub::add_hub_routes(router, hub);
    uploads.add_routes(router);
    app::install_areas(context);

    if (options.demo && database_is_empty(*db)) {
        if (const auto* seed = app::demo_seed()) {
            const auto accounts = (*seed)(context);
            std::cout << "demo community ready; sign in with:\n";
            for (const auto& account : accounts) {
                std::cout << "  " << account.username << " / " << account.password << '\n';
            }
        } else {
            std::cout << "no demo seed is built into this service\n";
        }
    }

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    boost::asio::steady_timer drain(io);
    signals.async_wait([&](const boost::system::error_code& ec, int) {
        if (ec) return;
        // Health fails at once; behind a balancer the node keeps answering a moment so its
        // checks notice. Then: no new connections, hub clients told to reconnect (to another
        // node), the requests under way answered, and a moment for the close frames to leave.
        health.drain();
        drain.expires_after(options.trusted_proxies.empty() ? std::chrono::milliseconds(0)
                                                            : kDrainNotice);
        drain.async_wait([&](const boost::system::error_code&) {
            listener.drain(kDrainLimit, [&] {
                drain.expires_after(std::chrono::milliseconds(300));
                drain.async_wait([&](const boost::system::error_code&) { io.stop(); });
            });
            hub.close_all("The service is shutting down.");
        });
    });

    // On the backplane the node takes traffic once Redis answers: until then it could reach
    // neither the other nodes' members nor the shared counts.
    boost::asio::steady_timer readiness(io);
    std::function<void()> ready_when_joined = [&] {
        if (!relay || relay->ready()) {
            health.ready();
            return;
        }
        readiness.expires_after(std::chrono::milliseconds(50));
        readiness.async_wait([&](const boost::system::error_code& ec) {
            if (!ec) ready_when_joined();
        });
    };
    ready_when_joined();
    std::cout << "listening on " << local_origin << " as node " << health.node_id() << std::endl;
    io.run();
    // Nothing runs on the lanes any more while the hub, the listener and the loops let go of
    // what they hold.
    lanes.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        std::cerr << "murmika-service: cannot initialise the crypto library\n";
        return 1;
    }
    const auto options = parse_options(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    try {
        return run(*options);
    } catch (const std::exception& error) {
        std::cerr << "murmika-service: " << error.what() << '\n';
        return 1;
    }
}
