/*
 * Gives Qt callers the byte drop server in QString terms, converting to std::string and back. Both
 * addresses are built from the server's port, so they stay empty until listen() has succeeded.
 */
#include "platform/qt/byte_drop.hpp"

namespace murmika::platform::qt {

ByteDrop::ByteDrop(QString page_origin, QObject* parent)
    : QObject(parent), server_(page_origin.toStdString()) {}

bool ByteDrop::listen() {
    return server_.listen();
}

QString ByteDrop::upload_url() const {
    if (!server_.listening()) return {};
    return QStringLiteral("http://127.0.0.1:%1/bytes/%2")
        .arg(server_.port())
        .arg(QString::fromStdString(server_.token()));
}

// Carries neither path nor token, unlike upload_url(): the policy names the origin, not the full
// address.
QString ByteDrop::policy_source() const {
    if (!server_.listening()) return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.port());
}

std::optional<commands::Bytes> ByteDrop::take(const QString& handle) {
    return server_.take(handle.toStdString());
}

std::shared_ptr<IncomingBytes> ByteDrop::claim_incoming(const QString& id) {
    return server_.claim_incoming(id.toStdString());
}

void ByteDrop::abandon_incoming(const QString& id) {
    server_.abandon_incoming(id.toStdString());
}

}  // namespace murmika::platform::qt
