#include "platform/qt/single_instance.hpp"

#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>

#include "app/deep_links.hpp"

namespace murmika::platform::qt {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
// A hand-over carries a few links; anything bigger is not from a launch of this program.
constexpr qint64 kMaximumHandOverBytes = 64 * 1024;

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

QString SingleInstance::socket_path() {
    // The runtime directory is private to the user and the session; the temporary directory
    // with the user id is the fallback.
    auto base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/murmika-%1").arg(getuid());
    QDir().mkpath(base);
    return base + QStringLiteral("/murmika-instance.sock");
}

bool SingleInstance::forward_to_running(const std::vector<std::string>& links) const {
    QLocalSocket socket;
    socket.connectToServer(socket_path());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QJsonArray list;
    for (const auto& link : links) list.append(QString::fromStdString(link));
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    socket.flush();
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(LinksReceived on_links) {
    on_links_ = std::move(on_links);
    const auto path = socket_path();
    if (!server_.listen(path)) {
        // A socket left by a copy that crashed: nobody answered on it, so it can go.
        QLocalServer::removeServer(path);
        if (!server_.listen(path)) return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (auto* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
                const auto data = socket->readAll();
                if (data.size() > kMaximumHandOverBytes) return;
                std::vector<std::string> arguments;
                for (const auto& item : QJsonDocument::fromJson(data).array()) {
                    arguments.push_back(item.toString().toStdString());
                }
                if (on_links_) on_links_(app::deep_links_in(arguments));
            });
        }
    });
    return true;
}

void SingleInstance::release() {
    server_.close();
}

}  // namespace murmika::platform::qt
