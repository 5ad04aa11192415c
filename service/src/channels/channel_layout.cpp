/*
 * Reads a channel layout from JSON and writes it to the database in two separate steps.
 * read_layout() checks only the shape of the body, and apply_layout() then checks every id against
 * the server before it updates a row. Positions are stored as sent, with no renumbering and no
 * check for gaps or duplicates.
 */
#include "channels/channel_layout.hpp"

#include "http/api_error.hpp"

namespace murmika::channels {

using http::ApiError;

namespace {

[[noreturn]] void invalid(const char* field) {
    throw ApiError::bad_request("common.request_invalid", "The layout is not valid.",
                                {{"field", field}});
}

// Returns a reference into the body, which must outlive it, or to one shared empty array when the
// field is absent or null. A list left out therefore means no changes of that kind.
const nlohmann::json& list_field(const nlohmann::json& body, const char* field) {
    static const nlohmann::json kEmpty = nlohmann::json::array();
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return kEmpty;
    if (!it->is_array()) invalid(field);
    return *it;
}

// The SQL must take the item's id first and the server's id second.
bool belongs(store::Database& db, const char* sql, const std::string& id,
             const std::string& server_id) {
    auto s = db.prepare(sql);
    s.bind_all(id, server_id);
    return s.step();
}

}  // namespace

Layout read_layout(const nlohmann::json& body) {
    Layout layout;
    for (const auto& item : list_field(body, "categories")) {
        // The order matters: on a const JSON object, operator[] may not be used with a missing
        // key, so contains() has to come first. A position such as 1.5 is refused, as it is not
        // stored as an integer.
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string() ||
            !item.contains("position") || !item["position"].is_number_integer()) {
            invalid("categories");
        }
        layout.categories.push_back(
            {item["id"].get<std::string>(), item["position"].get<std::int64_t>()});
    }
    for (const auto& item : list_field(body, "channels")) {
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string() ||
            !item.contains("position") || !item["position"].is_number_integer()) {
            invalid("channels");
        }
        ChannelPlacement p{item["id"].get<std::string>(), std::nullopt,
                           item["position"].get<std::int64_t>()};
        // A missing categoryId and a null one both leave category_id unset, and apply_layout()
        // writes that too. A channel sent without its category thus moves to the top level, even
        // if only its position was meant to change.
        if (const auto cat = item.find("categoryId"); cat != item.end() && !cat->is_null()) {
            if (!cat->is_string()) invalid("channels");
            p.category_id = cat->get<std::string>();
        }
        layout.channels.push_back(std::move(p));
    }
    return layout;
}

void apply_layout(store::Database& db, const std::string& server_id, const Layout& layout) {
    const auto not_found = [] {
        return ApiError::not_found("channels.channel_not_found",
                                   "A channel or category was not found.");
    };
    constexpr const char* kCategoryOf =
        "SELECT 1 FROM server_categories WHERE id = ? AND server_id = ?";
    constexpr const char* kChannelOf = "SELECT 1 FROM channels WHERE id = ? AND server_id = ?";
    for (const auto& c : layout.categories) {
        if (!belongs(db, kCategoryOf, c.id, server_id)) throw not_found();
    }
    for (const auto& c : layout.channels) {
        if (!belongs(db, kChannelOf, c.id, server_id)) throw not_found();
        // The target category is checked as well, so a channel cannot be moved into a category of
        // another server.
        if (c.category_id && !belongs(db, kCategoryOf, *c.category_id, server_id))
            throw not_found();
    }
    store::Transaction tx(db);
    for (const auto& c : layout.categories) {
        db.prepare("UPDATE server_categories SET position = ? WHERE id = ?")
            .bind_all(c.position, c.id)
            .run();
    }
    // These updates match by id alone and rely on the checks above for the server.
    for (const auto& c : layout.channels) {
        db.prepare("UPDATE channels SET position = ?, category_id = ? WHERE id = ?")
            .bind_all(c.position, c.category_id, c.id)
            .run();
    }
    tx.commit();
}

}  // namespace murmika::channels
