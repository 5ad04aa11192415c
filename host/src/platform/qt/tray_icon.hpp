#pragma once
// The tray icon and its menu: a native mirror of the core's tray menu model. Menu clicks and
// icon clicks go to the core's handlers; state changes from the client reach the QActions
// through the model's entries.
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "commands/command_context.hpp"
#include "tray/tray_actions.hpp"
#include "tray/tray_menu.hpp"
#include "tray/tray_menu_state.hpp"

class QMenu;

namespace murmika::platform::qt {

class TrayIcon : public QObject {
  public:
    TrayIcon(commands::CommandContext& context, QObject* parent);
    ~TrayIcon() override;

    tray::TrayMenuState& menu_state() { return *state_; }

  private:
    void add_entries(QMenu& menu, const std::vector<std::shared_ptr<tray::MenuEntry>>& entries);
    void on_activated(QSystemTrayIcon::ActivationReason reason);

    tray::TrayMenu model_;
    std::unique_ptr<tray::TrayMenuState> state_;
    tray::TrayHost host_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace murmika::platform::qt
