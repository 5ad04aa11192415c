#pragma once
// One entry of the tray menu as the host knows it. Entries are shared handles: the menu model,
// TrayMenuState and the native menu all point at the same entry, and a change made through the
// handle reaches the native menu before the model records it.
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace murmika::tray {

enum class MenuEntryKind { Item, CheckItem, Submenu, Separator };

// The platform's counterpart of an entry (a menu action on the desktop).
class NativeMenuEntry {
  public:
    virtual ~NativeMenuEntry() = default;
    virtual Result<Ok> set_enabled(bool enabled) = 0;
    virtual Result<Ok> set_checked(bool checked) = 0;
};

class MenuEntry {
  public:
    MenuEntry(MenuEntryKind kind, std::string id, std::string label, bool enabled, bool checked);

    MenuEntryKind kind() const { return kind_; }
    const std::string& id() const { return id_; }
    const std::string& label() const { return label_; }
    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }
    // Entries of a submenu, top to bottom.
    const std::vector<std::shared_ptr<MenuEntry>>& children() const { return children_; }
    void append(std::shared_ptr<MenuEntry> child) { children_.push_back(std::move(child)); }

    // Applied to the native entry first (when one is attached); a native failure changes nothing.
    Result<Ok> set_enabled(bool enabled);
    Result<Ok> set_checked(bool checked);

    void attach_native(std::shared_ptr<NativeMenuEntry> native) { native_ = std::move(native); }

  private:
    MenuEntryKind kind_;
    std::string id_;
    std::string label_;
    bool enabled_;
    bool checked_;
    std::vector<std::shared_ptr<MenuEntry>> children_;
    std::shared_ptr<NativeMenuEntry> native_;
};

}  // namespace murmika::tray
