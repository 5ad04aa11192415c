#include "platform/qt/rendering_path.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <string>
#include <vector>

#include "app/rendering_mode.hpp"

namespace murmika::platform::qt {

std::unique_ptr<TemporaryEnvironmentVariable> choose_rendering_path(int argc, char** argv) {
    const auto engine_flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString();
    const auto libgl_always_software = qgetenv("LIBGL_ALWAYS_SOFTWARE").toStdString();
    app::RenderingInputs inputs{{}, engine_flags, libgl_always_software};
    for (int i = 1; i < argc; ++i) inputs.arguments.emplace_back(argv[i]);
    if (!app::prefers_software_rendering(inputs)) return nullptr;

    // A choice made in the environment by the user stays theirs.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    // The X11 platform plugin otherwise loads a GL driver at start-up for a context it would
    // share with the engine.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) return nullptr;
    return std::make_unique<TemporaryEnvironmentVariable>("QT_XCB_GL_INTEGRATION", "none");
}

}  // namespace murmika::platform::qt
