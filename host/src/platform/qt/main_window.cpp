#include "platform/qt/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/app_identity.hpp"

namespace murmika::platform::qt {

namespace {

constexpr QSize kInitialSize{1280, 800};
constexpr QSize kMinimumSize{900, 600};

}  // namespace

MainWindow::MainWindow(QWebEngineProfile& profile) : view_(new QWebEngineView(this)) {
    setObjectName(QString::fromUtf8(app::kMainWindowLabel.data(),
                                    static_cast<qsizetype>(app::kMainWindowLabel.size())));
    setWindowTitle(QString::fromUtf8(app::kProductName.data(),
                                     static_cast<qsizetype>(app::kProductName.size())));
    // The client draws its own title bar and drives the window through the bridge.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);

    auto* page = new QWebEnginePage(&profile, view_);
    view_->setPage(page);
    setCentralWidget(view_);

    auto* settings = page->settings();
    // Voice starts its AudioContext without a click (e.g. when resuming a call after a reload).
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    grant_media_features();

    // QApplication::quit() closes every window first; a quit must not be mistaken for a close
    // request that only hides.
    qApp->installEventFilter(this);
}

QWebEnginePage& MainWindow::page() const {
    return *view_->page();
}

void MainWindow::grant_media_features() {
    auto* page = view_->page();
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                const bool granted = feature == QWebEnginePage::MediaAudioCapture ||
                                     feature == QWebEnginePage::DesktopVideoCapture ||
                                     feature == QWebEnginePage::DesktopAudioVideoCapture;
                page->setFeaturePermission(origin, feature,
                                           granted ? QWebEnginePage::PermissionGrantedByUser
                                                   : QWebEnginePage::PermissionDeniedByUser);
            });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) quitting_ = true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    // The session, hub connection and voice stay alive; the tray brings the window back.
    event->ignore();
    hide();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Q_EMIT resized(width(), height());
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) Q_EMIT focus_changed(isActiveWindow());
}

}  // namespace murmika::platform::qt
