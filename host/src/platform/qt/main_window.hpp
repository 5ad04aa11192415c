#pragma once
// The single frameless main window with the client's web view. A close request hides it; only a
// real quit of the application lets it close.
#include <QMainWindow>

class QWebEngineView;
class QWebEngineProfile;
class QWebEnginePage;
class QMouseEvent;

namespace murmika::transfer {
class PickedFiles;
}

namespace murmika::platform::qt {

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `picked` records the files the user picks in the page's file chooser.
    MainWindow(QWebEngineProfile& profile, transfer::PickedFiles& picked);

    QWebEnginePage& page() const;
    QWebEngineView& view() const { return *view_; }

    // Lets the next close event through (the application is ending).
    void allow_close() { quitting_ = true; }

  Q_SIGNALS:
    void focus_changed(bool focused);
    void resized(int width, int height);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void grant_media_features();
    // Starts a system resize when the pointer presses on the window's edge band.
    bool handle_edge_resize(QObject* watched, QMouseEvent* event);

    QWebEngineView* view_;
    bool quitting_ = false;
    bool edge_cursor_ = false;
};

}  // namespace murmika::platform::qt
