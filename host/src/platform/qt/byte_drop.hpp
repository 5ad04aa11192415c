#pragma once
// The byte drop (see commands/byte_drop_server.hpp) as the script bridge and the content
// policy see it: its address for the page, and handles turned back into bytes.
#include <QObject>
#include <QString>
#include <optional>

#include "commands/byte_drop_server.hpp"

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
    // Bytes the page is still posting under an ID it chose (see ByteDropServer).
    std::shared_ptr<IncomingBytes> claim_incoming(const QString& id);
    void abandon_incoming(const QString& id);

  private:
    commands::ByteDropServer server_;
};

}  // namespace murmika::platform::qt
