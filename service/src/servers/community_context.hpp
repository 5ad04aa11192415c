#pragma once

// What every community route handler works with: the database, the audience of live events,
// file uploads, the directory cursor codec and the cache of channel audiences. One instance lives
// for the whole service, on the network thread.

#include <functional>
#include <optional>
#include <string>

#include "members/directory_cursor.hpp"
#include "servers/channel_viewers.hpp"
#include "servers/community_events.hpp"
#include "store/database.hpp"

namespace murmika::uploads {
class UploadService;
}
namespace murmika::link_previews {
class PreviewResolver;
}

namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::servers {

struct CommunityContext {
    store::Database& db;
    CommunityEvents& events;
    uploads::UploadService* uploads = nullptr;  // absent in tests that send no files
    // The link previews the service resolved; a message carries only one of those (absent: none).
    link_previews::PreviewResolver* preview_resolver = nullptr;
    // Several nodes: the Redis they keep shared counts in; null on a single node.
    backplane::RedisConnection* shared_redis = nullptr;
    members::DirectoryCursorCodec cursors = members::DirectoryCursorCodec::with_random_key();
    ChannelViewerCache viewers{};
    // The voice channel a member of a server is connected to, if any. Set by the voice area;
    // unset, nobody counts as being in voice.
    std::function<std::optional<std::string>(const std::string& server_id,
                                             const std::string& user_id)>
        voice_channel_of = nullptr;
};

}  // namespace murmika::servers
