#include "platform/qt/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QWebEnginePage>
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
#include <QWebEngineDesktopMediaRequest>
#endif
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include "app/app_identity.hpp"
#include "app/media_grant.hpp"
#include "platform/qt/host_page.hpp"

namespace murmika::platform::qt {

namespace {

constexpr QSize kInitialSize{1280, 800};
constexpr QSize kMinimumSize{900, 600};
// Without a system frame the window offers its own resize band along its edges.
constexpr int kResizeBand = 5;

Qt::Edges edges_at(const QPoint& point, const QSize& size) {
    Qt::Edges edges;
    if (point.x() < kResizeBand) edges |= Qt::LeftEdge;
    if (point.x() >= size.width() - kResizeBand) edges |= Qt::RightEdge;
    if (point.y() < kResizeBand) edges |= Qt::TopEdge;
    if (point.y() >= size.height() - kResizeBand) edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape cursor_for(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool main_diagonal =
            edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return main_diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

MainWindow::MainWindow(QWebEngineProfile& profile, transfer::PickedFiles& picked)
    : view_(new QWebEngineView(this)) {
    setObjectName(QString::fromUtf8(app::kMainWindowLabel.data(),
                                    static_cast<qsizetype>(app::kMainWindowLabel.size())));
    setWindowTitle(QString::fromUtf8(app::kProductName.data(),
                                     static_cast<qsizetype>(app::kProductName.size())));
    // The client draws its own title bar and drives the window through the bridge.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);

    auto* page = new HostPage(&profile, picked, view_);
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
                const bool media_feature = feature == QWebEnginePage::MediaAudioCapture ||
                                           feature == QWebEnginePage::DesktopVideoCapture ||
                                           feature == QWebEnginePage::DesktopAudioVideoCapture;
                const bool granted =
                    media_feature && app::may_capture_media(origin.scheme().toStdString(),
                                                            origin.host().toStdString());
                page->setFeaturePermission(origin, feature,
                                           granted ? QWebEnginePage::PermissionGrantedByUser
                                                   : QWebEnginePage::PermissionDeniedByUser);
            });

    // Where a source picker goes. Qt 6.4 has none: a granted DesktopVideoCapture captures the
    // whole primary screen. From Qt 6.7 the engine asks for the source through this signal; a
    // picker dialog would list the request's screens and windows and select the user's choice.
    // Until one exists, keep today's behaviour there too: the first screen.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    connect(page, &QWebEnginePage::desktopMediaRequested, this,
            [](const QWebEngineDesktopMediaRequest& request) {
                request.selectScreen(request.screensModel()->index(0, 0));
            });
#endif
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) quitting_ = true;
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        if (handle_edge_resize(watched, static_cast<QMouseEvent*>(event))) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handle_edge_resize(QObject* watched, QMouseEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this || isMaximized() || isFullScreen()) {
        return false;
    }
    const auto edges = edges_at(mapFromGlobal(event->globalPosition().toPoint()), size());
    if (edges == Qt::Edges()) {
        if (edge_cursor_) {
            view_->unsetCursor();
            edge_cursor_ = false;
        }
        return false;
    }
    if (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton) {
        view_->setCursor(cursor_for(edges));
        edge_cursor_ = true;
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton &&
        windowHandle() != nullptr) {
        return windowHandle()->startSystemResize(edges);
    }
    return false;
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
    // Maximising or restoring may not resize the window (a window manager can refuse, or the
    // size may already match); the page still has to redraw its maximise/restore control.
    if (event->type() == QEvent::WindowStateChange) Q_EMIT resized(width(), height());
}

}  // namespace murmika::platform::qt
