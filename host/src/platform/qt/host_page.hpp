#pragma once
// The main window's page. It owns the engine's file chooser: every regular file the user picks
// is recorded in the picked-file registry, so that an upload of it can be read by the host
// from disk (see transfer/picked_files.hpp) instead of the engine reading it into the page.
#include <QWebEnginePage>

#include "transfer/picked_files.hpp"

namespace murmika::platform::qt {

class HostPage : public QWebEnginePage {
    Q_OBJECT
  public:
    HostPage(QWebEngineProfile* profile, transfer::PickedFiles& picked, QObject* parent);

  protected:
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                            const QStringList& accepted_mime_types) override;

  private:
    transfer::PickedFiles& picked_;
};

}  // namespace murmika::platform::qt
