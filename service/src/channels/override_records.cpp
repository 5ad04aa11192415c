/*
 * Serves the permission overrides of one scope as JSON and swaps the whole set for one sent in a
 * request body. A replacement first parses each item into a Rule and checks its target against
 * roles or server_members, then compares the new set with the stored one, and only then opens a
 * transaction that deletes the old rows and inserts the new. Whatever the first two stages refuse
 * is thrown before anything is written. The order of the array goes into the position column,
 * which override_list sorts by, so rules are read back in the order they were sent.
 */
#include "channels/override_records.hpp"

#include <set>

#include "http/api_error.hpp"
#include "permissions/grant_rules.hpp"
#include "permissions/permission.hpp"
#include "servers/server_access.hpp"
#include "store/ids.hpp"

namespace murmika::channels {

using http::ApiError;
using permissions::PermissionSet;

namespace {

// One parsed item of the request. At most one of the two ids is set, depending on target_type; for
// "Everyone" both stay empty.
struct Rule {
    std::string target_type;
    std::optional<std::string> role_id;
    std::optional<std::string> user_id;
    PermissionSet allow;
    PermissionSet deny;
};

// Throws a 400 that names the offending field. Being noreturn, it lets callers use the value they
// just checked without an else branch.
[[noreturn]] void invalid(const std::string& field) {
    throw ApiError::bad_request("common.request_invalid", "The permission rules are not valid.",
                                {{"field", field}});
}

// A missing or null field counts as an empty set, so an item may give only its allow or only its
// deny list. One name that does not resolve rejects the whole request, not just that name.
PermissionSet names_field(const nlohmann::json& item, const char* field) {
    const auto it = item.find(field);
    if (it == item.end() || it->is_null()) return {};
    if (!it->is_array()) invalid(field);
    std::vector<std::string> names;
    for (const auto& n : *it) {
        if (!n.is_string()) invalid(field);
        names.push_back(n.get<std::string>());
    }
    const auto set = permissions::permission_set_from_names(names);
    if (!set) invalid(field);
    return *set;
}

// Absent and null both give nullopt, and the caller decides whether that is an error; a value of
// another type is a 400 here.
std::optional<std::string> id_field(const nlohmann::json& item, const char* field) {
    const auto it = item.find(field);
    if (it == item.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) invalid(field);
    return it->get<std::string>();
}

// The statement must have exactly two placeholders, bound in the order a, b. Only the presence of
// a row matters.
bool exists(store::Database& db, const char* sql, const std::string& a, const std::string& b) {
    auto s = db.prepare(sql);
    s.bind_all(a, b);
    return s.step();
}

// Turns a Rule into the form overrides_beyond compares, with empty strings for unset ids. Any
// unknown target_type would fall through to Everyone, so call it only on rules whose type has been
// validated.
permissions::PermissionOverride as_override(const Rule& rule) {
    const auto target = rule.target_type == "Role"     ? permissions::OverrideTarget::Role
                        : rule.target_type == "Member" ? permissions::OverrideTarget::Member
                                                       : permissions::OverrideTarget::Everyone;
    return {target, rule.role_id.value_or(""), rule.user_id.value_or(""), rule.allow, rule.deny};
}

}  // namespace

nlohmann::json override_list(store::Database& db, const std::string& scope_kind,
                             const std::string& scope_id) {
    auto s = db.prepare(
        "SELECT id, target_type, target_role_id, target_user_id, allow_bits, deny_bits "
        "FROM permission_overrides WHERE scope_kind = ? AND scope_id = ? ORDER BY position");
    s.bind_all(scope_kind, scope_id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) {
        const auto role = s.optional_text(2);
        const auto user = s.optional_text(3);
        // The bits are stored as a signed integer; the cast back to unsigned restores the same
        // pattern, including the top bit.
        list.push_back(
            {{"id", s.text(0)},
             {"targetType", s.text(1)},
             {"targetRoleId", role ? nlohmann::json(*role) : nlohmann::json(nullptr)},
             {"targetUserId", user ? nlohmann::json(*user) : nlohmann::json(nullptr)},
             {"allowPermissions", PermissionSet(static_cast<std::uint64_t>(s.integer(4))).names()},
             {"denyPermissions", PermissionSet(static_cast<std::uint64_t>(s.integer(5))).names()}});
    }
    return list;
}

void replace_overrides(store::Database& db, const std::string& server_id,
                       const std::string& scope_kind, const std::string& scope_id,
                       PermissionSet held, const nlohmann::json& body) {
    const auto it = body.find("overrides");
    if (it == body.end() || !it->is_array()) invalid("overrides");
    std::vector<Rule> rules;
    std::set<std::string> targets;
    for (const auto& item : *it) {
        if (!item.is_object()) invalid("overrides");
        const auto type = item.find("targetType");
        if (type == item.end() || !type->is_string()) invalid("targetType");
        Rule rule{type->get<std::string>(), std::nullopt, std::nullopt,
                  names_field(item, "allowPermissions"), names_field(item, "denyPermissions")};
        if (rule.target_type == "Everyone") {
            // nothing to resolve
        } else if (rule.target_type == "Role") {
            rule.role_id = id_field(item, "targetRoleId");
            if (!rule.role_id) invalid("targetRoleId");
            // The role must belong to this server, and the system default role is excluded, so
            // naming it here ends in the same 404 as an unknown id.
            if (!exists(
                    db,
                    "SELECT 1 FROM roles WHERE id = ? AND server_id = ? AND is_system_default = 0",
                    *rule.role_id, server_id)) {
                throw ApiError::not_found("roles.role_not_found", "Role not found.");
            }
        } else if (rule.target_type == "Member") {
            rule.user_id = id_field(item, "targetUserId");
            if (!rule.user_id) invalid("targetUserId");
            if (!exists(db, "SELECT 1 FROM server_members WHERE user_id = ? AND server_id = ?",
                        *rule.user_id, server_id)) {
                throw ApiError::not_found("moderation.member_not_found", "Member not found.");
            }
        } else {
            invalid("targetType");
        }
        // The key is the type plus whichever id is set, such as "Role:r1" or "Member:u1". Every
        // Everyone rule gives "Everyone:", so a second one is a duplicate and is refused.
        const auto key =
            rule.target_type + ":" + rule.role_id.value_or("") + rule.user_id.value_or("");
        if (!targets.insert(key).second) invalid("overrides");
        rules.push_back(std::move(rule));
    }

    std::vector<permissions::PermissionOverride> next;
    for (const auto& rule : rules) next.push_back(as_override(rule));
    // Needs the stored rules as they were, so it has to run before the delete below. A single
    // entry in the result refuses the whole request.
    if (!permissions::overrides_beyond(held, servers::load_overrides(db, scope_kind, scope_id),
                                       next)
             .empty()) {
        throw ApiError::forbidden("messages.operation_forbidden",
                                  "You do not have permission to do this.");
    }

    // Delete and inserts share one transaction, so a failed insert cannot leave the scope with
    // half its rules. An empty array is valid and simply clears the scope.
    store::Transaction tx(db);
    db.prepare("DELETE FROM permission_overrides WHERE scope_kind = ? AND scope_id = ?")
        .bind_all(scope_kind, scope_id)
        .run();
    std::int64_t position = 0;
    for (const auto& rule : rules) {
        // Each rule gets a fresh id even if it did not change, so override ids do not survive a
        // replacement.
        db.prepare(
              "INSERT INTO permission_overrides(id, server_id, scope_kind, scope_id, target_type, "
              "target_role_id, target_user_id, allow_bits, deny_bits, position) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(store::new_id(), server_id, scope_kind, scope_id, rule.target_type,
                      rule.role_id, rule.user_id, static_cast<std::int64_t>(rule.allow.bits()),
                      static_cast<std::int64_t>(rule.deny.bits()), position++)
            .run();
    }
    tx.commit();
}

}  // namespace murmika::channels
