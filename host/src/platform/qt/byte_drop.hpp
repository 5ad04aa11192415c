#pragma once
// A fast road for large byte arguments (file uploads): the page posts the bytes to a loopback
// HTTP endpoint guarded by a random token and passes only a handle through the channel, which
// is far slower per byte. Handles are taken once and expire; everything stays in memory.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <optional>

#include "commands/command_arguments.hpp"

class QTcpSocket;

namespace murmika::platform::qt {

class ByteDrop : public QObject {
    Q_OBJECT
  public:
    ByteDrop(QString page_origin, QObject* parent);

    bool listen();
    // "http://127.0.0.1:PORT/bytes/TOKEN", or empty when not listening.
    QString upload_url() const;
    // The policy source that lets the page post there.
    QString policy_source() const;

    // The bytes posted under `handle`, once.
    std::optional<commands::Bytes> take(const QString& handle);

  private:
    struct Dropped {
        commands::Bytes bytes;
        std::chrono::steady_clock::time_point at;
    };
    struct Request {
        qint64 head_size = 0;
        QList<QByteArray> head_lines;
        bool head_done = false;
        qint64 length = -1;
        // Filled straight from the socket: the bytes are copied once on their way to the command.
        commands::Bytes body;
    };
    void on_ready_read(QTcpSocket* socket);
    // Reads the request line and headers; false once an answer was given.
    bool read_head(QTcpSocket* socket, Request& request);
    void finish(QTcpSocket* socket, int status, const QByteArray& body);
    void answer(QTcpSocket* socket, int status, const QByteArray& body);
    void forget_expired();

    QTcpServer server_;
    QString page_origin_;
    QByteArray token_;
    QHash<QString, Dropped> dropped_;
    QHash<QTcpSocket*, Request> requests_;
    qint64 held_bytes_ = 0;
};

}  // namespace murmika::platform::qt
