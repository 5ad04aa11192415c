#pragma once
// Serves the embedded client documents to the web view from the host's own secure scheme
// (murmika-app://localhost/...). HTML gets the content-security policy and the script bridge.
#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/document_table.hpp"

namespace murmika::platform::qt {

// Must run before the QApplication exists.
void register_document_scheme();

class DocumentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    DocumentSchemeHandler(app::DocumentTable table, std::string policy, QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    static QUrl index_url();

  private:
    struct ServedDocument {
        QByteArray body;
        QByteArray content_type;
    };

    // The bytes for a path and their Content-Type; host-owned scripts first, then the table.
    std::optional<ServedDocument> serve(const QString& path);
    std::optional<ServedDocument> prepare(const app::EmbeddedDocument* document) const;

    app::DocumentTable table_;
    std::string policy_;
    QByteArray channel_script_;
    QByteArray bridge_script_;
    // Documents already decompressed (and, for HTML, given the policy and the bridge): a reload
    // or a second window costs no decompression. Requests arrive on the main thread only.
    std::unordered_map<const app::EmbeddedDocument*, ServedDocument> prepared_;
};

}  // namespace murmika::platform::qt
