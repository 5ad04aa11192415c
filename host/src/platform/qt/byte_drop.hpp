#pragma once
// A fast road for large byte arguments (file uploads): the page posts the bytes to a loopback
// HTTP endpoint guarded by a random token and passes only a handle through the channel, which
// is far slower per byte. Handles are taken once and expire; everything stays in memory.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <optional>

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
    std::optional<QByteArray> take(const QString& handle);

  private:
    struct Dropped {
        QByteArray bytes;
        std::chrono::steady_clock::time_point at;
    };
    struct Request {
        QByteArray data;
        qint64 body_start = -1;
        qint64 length = -1;
    };
    void on_ready_read(QTcpSocket* socket);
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
