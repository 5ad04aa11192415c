#include "platform/qt/shell_application.hpp"

#include <QApplication>
#include <QIcon>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/app_identity.hpp"
#include "app/content_security_policy.hpp"
#include "app/deep_links.hpp"
#include "app/document_table.hpp"
#include "app/later_launch.hpp"
#include "commands/command_dispatcher.hpp"
#include "platform/qt/app_lifecycle.hpp"
#include "platform/qt/byte_drop.hpp"
#include "platform/qt/desktop_notifications.hpp"
#include "platform/qt/document_scheme.hpp"
#include "platform/qt/engine_runtime.hpp"
#include "platform/qt/global_shortcuts.hpp"
#include "platform/qt/main_window.hpp"
#include "platform/qt/rendering_path.hpp"
#include "platform/qt/script_bridge.hpp"
#include "platform/qt/shell_hooks.hpp"
#include "platform/qt/shell_operations.hpp"
#include "platform/qt/single_instance.hpp"
#include "platform/qt/window_control.hpp"
#include "transfer/picked_files.hpp"
#include "updater/update_flow.hpp"

namespace murmika::platform::qt {

namespace {

// Named, so that Qt keeps it on disk (the default profile is off the record): local storage,
// the session and the settings survive a restart.
const QString kProfileName = QStringLiteral("murmika");

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string client_policy(const std::string& byte_drop_source) {
    const std::string web_origin = MURMIKA_WEB_ORIGIN;
    const std::string api_origin = MURMIKA_API_ORIGIN;
    const auto scheme = std::string(app::kDocumentScheme);
    app::PolicySources sources{
        web_origin,
        api_origin == web_origin ? std::vector<std::string>{} : std::vector{api_origin},
        scheme + ":",
        // The bridge itself travels over QWebChannel's in-process transport; these name the
        // host's own origin for anything the page fetches from it.
        {scheme + ":", "http://" + scheme + ".localhost", "https://" + scheme + ".localhost"},
    };
    if (!byte_drop_source.empty()) sources.channel_sources.push_back(byte_drop_source);
    const auto policy =
        app::build_content_security_policy(sources, app::policy_variant_for(web_origin));
    return app::render_policy_for_meta(policy);
}

std::vector<std::string> arguments_of(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

int run_shell(int argc, char** argv) {
    // Start-up 1: components that must exist before the application object.
    register_document_scheme();
    // Variables the engine reads while it starts; they go once the first page has loaded.
    auto engine_environment = std::make_shared<EngineEnvironment>(point_engine_at_loaded_runtime());
    if (auto rendering_variable = choose_rendering_path(argc, argv)) {
        engine_environment->push_back(std::move(rendering_variable));
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("murmika"));
    QApplication::setApplicationDisplayName(qstring(app::kProductName));
    QApplication::setApplicationVersion(qstring(app::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("murmika"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/murmika/icons/32x32.png")));
    // Closing the window hides it; the application ends from the tray or the quit entry only.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto launch_links = app::deep_links_in(arguments_of(argc, argv));
    SingleInstance instance(&application);
    if (instance.forward_to_running(launch_links)) return EXIT_SUCCESS;
    // Only the running copy may touch the application folder.
    updater::recover_interrupted_update_at_start(updater::running_application_environment());

    // Start-up 2 and 3: documents, window, dispatcher, bridge.
    auto profile = std::make_unique<QWebEngineProfile>(kProfileName);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    ByteDrop byte_drop(
        QStringLiteral("%1://%2").arg(qstring(app::kDocumentScheme), qstring(app::kDocumentHost)),
        &application);
    if (!byte_drop.listen()) std::fprintf(stderr, "murmika: large uploads use the slow road\n");
    DocumentSchemeHandler documents(app::DocumentTable(app::embedded_documents()),
                                    client_policy(byte_drop.policy_source().toStdString()),
                                    &application);
    profile->installUrlSchemeHandler(QByteArray::fromStdString(std::string(app::kDocumentScheme)),
                                     &documents);

    commands::TaskRuntime runtime;
    transfer::PickedFiles picked_files;
    auto window = std::make_unique<MainWindow>(*profile, picked_files);
    QtWindowControl window_control(*window);
    QtAppLifecycle lifecycle(*window, instance);
    auto save_dialog = make_save_dialog(*window);

    ScriptBridge bridge(&application);
    commands::CommandContext context{runtime, bridge, window_control, *save_dialog, lifecycle};
    commands::CommandDispatcher dispatcher(context);
    bridge.set_dispatcher(&dispatcher);
    bridge.set_byte_drop(&byte_drop);
    bridge.set_picked_files(&picked_files);

    QWebChannel channel;
    channel.registerObject(QStringLiteral("murmikaShell"), &bridge);
    window->page().setWebChannel(&channel);

    QObject::connect(window.get(), &MainWindow::focus_changed, &bridge, [&bridge](bool focused) {
        bridge.emit(std::string(app::kWindowFocusEvent), focused);
    });
    QObject::connect(window.get(), &MainWindow::resized, &bridge, [&bridge](int width, int height) {
        bridge.emit(std::string(app::kWindowResizeEvent), {{"width", width}, {"height", height}});
    });

    // Start-up 4: the main window with the client. The engine fetches and parses the page on its
    // own threads and processes while the desktop services below come up over D-Bus; the page's
    // scripts, the first to need them, run only once this function has reached the event loop.
    QObject::connect(
        &window->page(), &QWebEnginePage::loadFinished, &application,
        [engine_environment] { engine_environment->clear(); }, Qt::SingleShotConnection);
    window->page().load(DocumentSchemeHandler::index_url());
    window->show();
    window->raise();
    window->activateWindow();

    DesktopNotifications notifications(bridge, &application);
    GlobalShortcuts shortcuts(bridge, &application);
    ShellOperations operations(*window, bridge, notifications, shortcuts, launch_links);
    bridge.set_operations(&operations);

    if (auto setup = run_setup_step(*window, context); !setup) {
        std::fprintf(stderr, "murmika: setup failed: %s\n", setup.error().c_str());
        return EXIT_FAILURE;
    }

    if (!instance.listen([&bridge, &window_control](const std::vector<std::string>& links) {
            app::handle_later_launch(window_control, bridge, links);
        })) {
        std::fprintf(stderr, "murmika: links from later launches cannot be received\n");
    }

    // Start-up 5: run until asked to exit.
    const int status = QApplication::exec();
    // The page goes before its profile, and the profile writes the page's storage to disk.
    window->allow_close();
    window.reset();
    profile.reset();
    std::fflush(nullptr);
    // Workers may be parked in a dialog or a transfer that waits for the main thread, which no
    // longer runs; joining them could hang the exit, so leave without waiting for them.
    std::_Exit(status);
}

}  // namespace

int run(int argc, char** argv) {
    try {
        return run_shell(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "murmika: the application could not run: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "murmika: the application could not run\n");
    }
    std::abort();
}

}  // namespace murmika::platform::qt
