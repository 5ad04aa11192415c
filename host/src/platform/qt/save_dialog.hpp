#pragma once
// The system save dialog for attachment downloads, shown by the main thread while the asking
// worker waits.
#include <QObject>

#include "platform/save_dialog.hpp"

namespace murmika::platform::qt {

class QtSaveDialog : public SaveDialog {
  public:
    // `main_thread_object` lives on the main thread; the dialog runs there.
    explicit QtSaveDialog(QObject& main_thread_object) : main_thread_object_(main_thread_object) {}

    Result<std::optional<std::string>> ask_save_path(const std::string& suggested_name) override;

  private:
    QObject& main_thread_object_;
};

}  // namespace murmika::platform::qt
