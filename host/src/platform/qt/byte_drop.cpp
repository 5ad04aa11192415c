#include "platform/qt/byte_drop.hpp"

#include <sodium.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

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

std::optional<commands::Bytes> ByteDrop::take(const QString& handle) {
    forget_expired();
    const auto found = dropped_.find(handle);
    if (found == dropped_.end()) return std::nullopt;
    commands::Bytes bytes = std::move(found->bytes);
    held_bytes_ -= static_cast<qint64>(bytes.size());
    dropped_.erase(found);
    return bytes;
}

void ByteDrop::forget_expired() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = dropped_.begin(); it != dropped_.end();) {
        if (now - it->at > kHandleLifetime) {
            held_bytes_ -= static_cast<qint64>(it->bytes.size());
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

bool ByteDrop::read_head(QTcpSocket* socket, Request& request) {
    // Line by line, so that no byte of the body is read into the head.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaximumRequestHead + 1);
        request.head_size += line.size();
        if (request.head_size > kMaximumRequestHead) {
            finish(socket, 400, {});
            return false;
        }
        if (line == "\r\n" || line == "\n") {
            request.head_done = true;
            break;
        }
        request.head_lines.append(line);
    }
    if (!request.head_done) {
        if (request.head_size + socket->bytesAvailable() > kMaximumRequestHead) {
            finish(socket, 400, {});
            return false;
        }
        return true;
    }
    const auto line = request.head_lines.value(0).trimmed().split(' ');
    if (line.size() < 2) {
        finish(socket, 400, {});
        return false;
    }
    const auto& method = line[0];
    const auto& path = line[1];
    if (!path.startsWith("/bytes/") || !same_token(path.mid(7), token_)) {
        finish(socket, 404, {});
        return false;
    }
    if (method == "OPTIONS") {
        finish(socket, 204, {});
        return false;
    }
    if (method != "POST") {
        finish(socket, 400, {});
        return false;
    }
    qint64 length = -1;
    for (const auto& header : request.head_lines) {
        const auto colon = header.indexOf(':');
        if (colon > 0 && header.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            length = header.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok) length = -1;
        }
    }
    if (length < 0) {
        finish(socket, 400, {});
        return false;
    }
    forget_expired();
    if (length > kMaximumBody || held_bytes_ + length > kMaximumHeld) {
        finish(socket, 413, {});
        return false;
    }
    request.length = length;
    request.head_lines.clear();
    // One allocation; its pages are touched only as the bytes arrive.
    request.body.reserve(static_cast<std::size_t>(length));
    return true;
}

void ByteDrop::on_ready_read(QTcpSocket* socket) {
    auto& request = requests_[socket];
    if (!request.head_done && !read_head(socket, request)) return;
    if (!request.head_done) return;
    const auto wanted = static_cast<std::size_t>(request.length);
    while (request.body.size() < wanted && socket->bytesAvailable() > 0) {
        const auto at = request.body.size();
        const auto room =
            std::min<std::size_t>(wanted - at, static_cast<std::size_t>(socket->bytesAvailable()));
        request.body.resize(at + room);
        const qint64 read = socket->read(reinterpret_cast<char*>(request.body.data() + at),
                                         static_cast<qint64>(room));
        request.body.resize(at + static_cast<std::size_t>(std::max<qint64>(read, 0)));
        if (read <= 0) break;
    }
    if (request.body.size() < wanted) return;
    const auto handle = QString::fromLatin1(random_hex(16));
    held_bytes_ += request.length;
    dropped_.insert(handle, Dropped{std::move(request.body), std::chrono::steady_clock::now()});
    finish(socket, 200, handle.toLatin1());
}

void ByteDrop::finish(QTcpSocket* socket, int status, const QByteArray& body) {
    requests_.remove(socket);
    answer(socket, status, body);
}

}  // namespace murmika::platform::qt
