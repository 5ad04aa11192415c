/*
 * Builds the Qt tray icon and a QMenu that copies a menu model entry by entry, and keeps the two
 * joined in both directions. Clicks leave through host_, as an entry's id or as a translated icon
 * event. State changes come back through the ActionMirror that add_entries attaches to items,
 * check items and submenus. The wiring is done once, in the constructor, and the menu is filled
 * before the icon is shown.
 */
#include "platform/qt/tray_icon.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace murmika::platform::qt {
namespace {

// Carries a model entry's state to its QAction (main thread only).
class ActionMirror : public tray::NativeMenuEntry {
  public:
    explicit ActionMirror(QAction* action) : action_(action) {}
    Result<Ok> set_enabled(bool enabled) override {
        // The QPointer turns null when Qt destroys the action, so a model entry that outlives the
        // menu gets an error here and not a dangling pointer.
        if (!action_) return fail("tray menu entry no longer exists");
        action_->setEnabled(enabled);
        return Ok{};
    }
    Result<Ok> set_checked(bool checked) override {
        if (!action_) return fail("tray menu entry no longer exists");
        // setChecked does not emit triggered, the signal add_entries listens to, so a state pushed
        // from the model does not come back as a click.
        action_->setChecked(checked);
        return Ok{};
    }

  private:
    QPointer<QAction> action_;
};

// For example, "Save & Quit" becomes "Save && Quit", which Qt draws with one ampersand.
QString label_without_accelerator(const std::string& label) {
    // A single "&" would make the next letter an accelerator.
    return QString::fromStdString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// host_ takes the raw pointer state_.get(), and state_ is built from model_, so the class must
// keep declaring model_, state_ and host_ in that order.
TrayIcon::TrayIcon(commands::CommandContext& context, QObject* parent)
    : QObject(parent),
      model_(tray::build_tray_menu()),
      state_(std::make_unique<tray::TrayMenuState>(model_)),
      host_{context.window, context.events, context.lifecycle, state_.get()},
      menu_(std::make_unique<QMenu>()) {
    add_entries(*menu_, model_.entries);
    icon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    icon_->setObjectName(
        QString::fromUtf8(tray::kTrayIconId.data(), static_cast<int>(tray::kTrayIconId.size())));
    icon_->setToolTip(
        QString::fromUtf8(tray::kTrayTooltip.data(), static_cast<int>(tray::kTrayTooltip.size())));
    // setContextMenu does not take ownership; the menu stays with menu_.
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::on_activated);
    icon_->show();
}

// Left to its QObject parent, the icon would be deleted in ~QObject, after the menu_ member is
// already gone.
TrayIcon::~TrayIcon() {
    // The icon refers to the menu; it goes first.
    delete icon_;
}

void TrayIcon::add_entries(QMenu& menu,
                           const std::vector<std::shared_ptr<tray::MenuEntry>>& entries) {
    for (const auto& entry : entries) {
        switch (entry->kind()) {
            case tray::MenuEntryKind::Separator:
                menu.addSeparator();
                break;
            case tray::MenuEntryKind::Submenu: {
                QMenu* submenu = menu.addMenu(label_without_accelerator(entry->label()));
                submenu->menuAction()->setEnabled(entry->enabled());
                // A submenu is switched on and off through its menuAction, the action that stands
                // for it in the parent menu.
                entry->attach_native(std::make_shared<ActionMirror>(submenu->menuAction()));
                add_entries(*submenu, entry->children());
                break;
            }
            case tray::MenuEntryKind::Item:
            case tray::MenuEntryKind::CheckItem: {
                QAction* action = menu.addAction(label_without_accelerator(entry->label()));
                action->setObjectName(QString::fromStdString(entry->id()));
                action->setEnabled(entry->enabled());
                if (entry->kind() == tray::MenuEntryKind::CheckItem) {
                    action->setCheckable(true);
                    action->setChecked(entry->checked());
                }
                entry->attach_native(std::make_shared<ActionMirror>(action));
                // The id is captured by value because the loop's entry reference is gone by the
                // time of a click. Qt has already flipped a check item when triggered arrives.
                connect(action, &QAction::triggered, this,
                        [this, id = entry->id()] { tray::handle_tray_menu_click(host_, id); });
                break;
            }
        }
    }
}

void TrayIcon::on_activated(QSystemTrayIcon::ActivationReason reason) {
    using tray::TrayButtonState;
    using tray::TrayIconEventKind;
    using tray::TrayMouseButton;
    tray::TrayIconEvent event;
    switch (reason) {
        // Qt reports a finished left click as Trigger; the menu itself opens on Context.
        case QSystemTrayIcon::Trigger:
            event = {TrayIconEventKind::Click, TrayMouseButton::Left, TrayButtonState::Up};
            break;
        case QSystemTrayIcon::DoubleClick:
            event = {TrayIconEventKind::DoubleClick, TrayMouseButton::Left, TrayButtonState::Up};
            break;
        case QSystemTrayIcon::MiddleClick:
            event = {TrayIconEventKind::Click, TrayMouseButton::Middle, TrayButtonState::Up};
            break;
        case QSystemTrayIcon::Context:
            event = {TrayIconEventKind::Click, TrayMouseButton::Right, TrayButtonState::Up};
            break;
        // Other reasons, such as Unknown, have no counterpart in the core's events and send
        // nothing.
        default:
            return;
    }
    tray::handle_tray_icon_event(host_, event);
}

}  // namespace murmika::platform::qt
