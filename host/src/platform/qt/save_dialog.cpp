#include "platform/qt/save_dialog.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QThread>
#include <cstdlib>

#include "platform/qt/main_thread.hpp"

namespace murmika::platform::qt {

Result<std::optional<std::string>> QtSaveDialog::ask_save_path(const std::string& suggested_name) {
    if (QApplication::instance() == nullptr || QApplication::closingDown()) {
        return fail("the application is closing");
    }
    // Automation (end-to-end tests, benchmarks) answers the dialog without a person: the path
    // to save to, or an empty value for "cancelled".
    if (const char* answer = std::getenv("MURMIKA_SAVE_DIALOG_ANSWER")) {
        if (*answer == '\0') return std::optional<std::string>{};
        return std::optional<std::string>{std::string(answer)};
    }
    if (QThread::currentThread() == main_thread_object_.thread()) {
        // A modal dialog from the main thread would need the caller's event loop to be free.
        return fail("the save dialog must be asked for from a worker");
    }
    return on_main_thread(
        &main_thread_object_, [&suggested_name]() -> Result<std::optional<std::string>> {
            // No parent, title, filter or folder: the desktop picks its usual place.
            QFileDialog dialog(nullptr);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(QString::fromStdString(suggested_name));
            if (dialog.exec() != QDialog::Accepted) return std::optional<std::string>{};
            const QStringList chosen = dialog.selectedFiles();
            if (chosen.isEmpty()) return std::optional<std::string>{};
            return std::optional<std::string>{QFile::encodeName(chosen.front()).toStdString()};
        });
}

}  // namespace murmika::platform::qt
