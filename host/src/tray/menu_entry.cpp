/*
 * Keeps an entry's recorded state in step with its native counterpart. Both setters return a
 * native error before touching their field; without a native entry they only record the value.
 */
#include "tray/menu_entry.hpp"

namespace murmika::tray {

MenuEntry::MenuEntry(MenuEntryKind kind, std::string id, std::string label, bool enabled,
                     bool checked)
    : kind_(kind),
      id_(std::move(id)),
      label_(std::move(label)),
      enabled_(enabled),
      checked_(checked) {}

Result<Ok> MenuEntry::set_enabled(bool enabled) {
    if (native_) {
        if (auto applied = native_->set_enabled(enabled); !applied) return applied;
    }
    enabled_ = enabled;
    return Ok{};
}

Result<Ok> MenuEntry::set_checked(bool checked) {
    // Checked before the native entry is reached, so other kinds are refused even when none is
    // attached.
    if (kind_ != MenuEntryKind::CheckItem) return fail("menu entry " + id_ + " has no check mark");
    if (native_) {
        if (auto applied = native_->set_checked(checked); !applied) return applied;
    }
    checked_ = checked;
    return Ok{};
}

}  // namespace murmika::tray
