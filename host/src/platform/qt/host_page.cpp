#include "platform/qt/host_page.hpp"

#include <QFile>
#include <cstdlib>

namespace murmika::platform::qt {

HostPage::HostPage(QWebEngineProfile* profile, transfer::PickedFiles& picked, QObject* parent)
    : QWebEnginePage(profile, parent), picked_(picked) {}

QStringList HostPage::chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                                  const QStringList& accepted_mime_types) {
    QStringList chosen;
    // Automation (end-to-end tests, benchmarks) answers the chooser without a person: the paths,
    // one a line, or an empty value for "cancelled".
    if (const char* answer = std::getenv("MURMIKA_OPEN_DIALOG_ANSWER")) {
        chosen = QString::fromLocal8Bit(answer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (mode == FileSelectOpen && chosen.size() > 1) chosen = chosen.mid(0, 1);
    } else {
        chosen = QWebEnginePage::chooseFiles(mode, old_files, accepted_mime_types);
    }
    const auto now = transfer::PickedFiles::Clock::now();
    for (const QString& path : chosen) {
        // A folder's files are listed by the engine, not here: those are read the usual way.
        if (auto file = transfer::describe_file(QFile::encodeName(path).toStdString())) {
            picked_.record(std::move(*file), now);
        }
    }
    return chosen;
}

}  // namespace murmika::platform::qt
