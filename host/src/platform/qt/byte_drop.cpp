#include "platform/qt/byte_drop.hpp"

#include <sodium.h>

#include <QHostAddress>
#include <QTcpSocket>

namespace murmika::platform::qt {

namespace {

constexpr qint64 kMaximumRequestHead = 8 * 1024;
// One attachment and all pending ones together; larger uploads are refused by the service anyway.
constexpr qint64 kMaximumBody = 512LL * 1024 * 1024;
constexpr qint64 kMaximumHeld = 1024LL * 1024 * 1024;
constexpr auto kHandleLifetime = std::chrono::minutes(5);

QByteArray random_hex(std::size_t bytes) {
    QByteArray raw(static_cast<qsizetype>(bytes), '\0');
    randombytes_buf(raw.data(), bytes);
    return raw.toHex();
}

bool same_token(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

}  // namespace

ByteDrop::ByteDrop(QString page_origin, QObject* parent)
    : QObject(parent), page_origin_(std::move(page_origin)) {
    if (sodium_init() < 0) return;
    token_ = random_hex(32);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (auto* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                requests_.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { on_ready_read(socket); });
        }
    });
}

bool ByteDrop::listen() {
    return !token_.isEmpty() && server_.listen(QHostAddress::LocalHost, 0);
}

QString ByteDrop::upload_url() const {
    if (!server_.isListening()) return {};
    return QStringLiteral("http://127.0.0.1:%1/bytes/%2")
        .arg(server_.serverPort())
        .arg(QString::fromLatin1(token_));
}

QString ByteDrop::policy_source() const {
    if (!server_.isListening()) return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

std::optional<QByteArray> ByteDrop::take(const QString& handle) {
    forget_expired();
    const auto found = dropped_.find(handle);
    if (found == dropped_.end()) return std::nullopt;
    QByteArray bytes = std::move(found->bytes);
    held_bytes_ -= bytes.size();
    dropped_.erase(found);
    return bytes;
}

void ByteDrop::forget_expired() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = dropped_.begin(); it != dropped_.end();) {
        if (now - it->at > kHandleLifetime) {
            held_bytes_ -= it->bytes.size();
            it = dropped_.erase(it);
        } else {
            ++it;
        }
    }
}

void ByteDrop::answer(QTcpSocket* socket, int status, const QByteArray& body) {
    const QByteArray reason = status == 200   ? "OK"
                              : status == 204 ? "No Content"
                              : status == 413 ? "Payload Too Large"
                              : status == 404 ? "Not Found"
                                              : "Bad Request";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    head += "Access-Control-Allow-Origin: " + page_origin_.toLatin1() + "\r\n";
    head += "Access-Control-Allow-Methods: POST\r\n";
    head += "Access-Control-Allow-Private-Network: true\r\n";
    head += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

void ByteDrop::on_ready_read(QTcpSocket* socket) {
    auto& request = requests_[socket];
    request.data.append(socket->readAll());
    if (request.body_start < 0) {
        const auto head_end = request.data.indexOf("\r\n\r\n");
        if (head_end < 0) {
            if (request.data.size() > kMaximumRequestHead) finish(socket, 400, {});
            return;
        }
        const auto lines = request.data.left(head_end).split('\n');
        const auto line = lines.value(0).trimmed().split(' ');
        if (line.size() < 2) return finish(socket, 400, {});
        const auto& method = line[0];
        const auto& path = line[1];
        if (!path.startsWith("/bytes/") || !same_token(path.mid(7), token_)) {
            return finish(socket, 404, {});
        }
        if (method == "OPTIONS") return finish(socket, 204, {});
        if (method != "POST") return finish(socket, 400, {});
        qint64 length = -1;
        for (const auto& header : lines) {
            const auto colon = header.indexOf(':');
            if (colon > 0 && header.left(colon).trimmed().toLower() == "content-length") {
                bool ok = false;
                length = header.mid(colon + 1).trimmed().toLongLong(&ok);
                if (!ok) length = -1;
            }
        }
        if (length < 0) return finish(socket, 400, {});
        forget_expired();
        if (length > kMaximumBody || held_bytes_ + length > kMaximumHeld) {
            return finish(socket, 413, {});
        }
        request.body_start = head_end + 4;
        request.length = length;
        request.data.reserve(request.body_start + length);
    }
    if (request.data.size() - request.body_start < request.length) return;
    const auto handle = QString::fromLatin1(random_hex(16));
    held_bytes_ += request.length;
    dropped_.insert(handle, Dropped{request.data.mid(request.body_start, request.length),
                                    std::chrono::steady_clock::now()});
    finish(socket, 200, handle.toLatin1());
}

void ByteDrop::finish(QTcpSocket* socket, int status, const QByteArray& body) {
    requests_.remove(socket);
    answer(socket, status, body);
}

}  // namespace murmika::platform::qt
