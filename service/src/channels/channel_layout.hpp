#pragma once

// The drag-and-drop layout of a server's channel list, sent as a whole.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::channels {

struct CategoryPlacement {
    std::string id;
    std::int64_t position = 0;
};
struct ChannelPlacement {
    std::string id;
    std::optional<std::string> category_id;
    std::int64_t position = 0;
};
struct Layout {
    std::vector<CategoryPlacement> categories;
    std::vector<ChannelPlacement> channels;
};

// Reads {categories:[{id,position}], channels:[{id,categoryId,position}]}; 400 on any wrong type.
Layout read_layout(const nlohmann::json& body);

// Applies it in one transaction after checking every id belongs to the server (404 otherwise,
// and nothing changes). Items not named keep their place.
void apply_layout(store::Database& db, const std::string& server_id, const Layout& layout);

}  // namespace murmika::channels
