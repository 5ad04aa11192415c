#include "platform/qt/document_scheme.hpp"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app/app_identity.hpp"
#include "app/index_document.hpp"

namespace murmika::platform::qt {

namespace {

QByteArray read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray to_bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The entry chunk and the workspace are a few hundred kB each.
constexpr std::size_t kKeptDocumentLimit = 1 << 20;

}  // namespace

void register_document_scheme() {
    QWebEngineUrlScheme scheme(to_bytes(app::kDocumentScheme));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Without SecureScheme the page is no secure context: no microphone, no AudioWorklet.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

DocumentSchemeHandler::DocumentSchemeHandler(app::DocumentTable table, std::string policy,
                                             QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      table_(table),
      policy_(std::move(policy)),
      // Qt ships the channel client as a resource; serving a copy from our own origin keeps it
      // under the policy's 'self'.
      channel_script_(read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))),
      bridge_script_(read_resource(QStringLiteral(":/murmika/script_bridge.js"))) {}

QUrl DocumentSchemeHandler::index_url() {
    return QUrl(QString::fromUtf8(to_bytes(app::kDocumentScheme)) + QStringLiteral("://") +
                QString::fromUtf8(to_bytes(app::kDocumentHost)) + QStringLiteral("/index.html"));
}

std::optional<DocumentSchemeHandler::ServedDocument> DocumentSchemeHandler::serve(
    const QString& path) {
    if (path == QLatin1String(app::kChannelScriptPath) ||
        path == QLatin1String(app::kBridgeScriptPath)) {
        auto body =
            path == QLatin1String(app::kChannelScriptPath) ? channel_script_ : bridge_script_;
        if (body.isEmpty()) return std::nullopt;
        return ServedDocument{std::move(body), "text/javascript; charset=utf-8"};
    }
    const auto* document = table_.resolve(path.toStdString());
    if (document == nullptr) return prepare(nullptr);
    if (const auto found = prepared_.find(document); found != prepared_.end()) {
        return found->second;  // shares the bytes, no copy
    }
    auto served = prepare(document);
    // The noise-suppression model and the like are loaded once per session at most; only the
    // documents of an ordinary start and reload stay decompressed.
    if (served && document->original_size <= kKeptDocumentLimit) {
        prepared_.emplace(document, *served);
    }
    return served;
}

std::optional<DocumentSchemeHandler::ServedDocument> DocumentSchemeHandler::prepare(
    const app::EmbeddedDocument* document) const {
    std::string content;
    std::string_view served_path = "/index.html";
    if (document == nullptr) {
        content = app::placeholder_document();
    } else {
        auto decompressed = app::decompress_document(*document);
        if (!decompressed) {
            qWarning("%s", decompressed.error().c_str());
            return std::nullopt;
        }
        content = std::move(*decompressed);
        served_path = document->path;
    }
    const auto type = app::mime_type_for(served_path);
    if (type.rfind("text/html", 0) == 0) {
        content = app::prepare_served_html(content, policy_,
                                           {app::kChannelScriptPath, app::kBridgeScriptPath});
    }
    return ServedDocument{QByteArray(content.data(), static_cast<qsizetype>(content.size())),
                          to_bytes(type)};
}

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const auto served = serve(job->requestUrl().path(QUrl::FullyDecoded));
    if (!served) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    auto* buffer = new QBuffer(job);  // owned by the job, which outlives the read
    buffer->setData(served->body);
    buffer->open(QIODevice::ReadOnly);
    job->reply(served->content_type, buffer);
}

}  // namespace murmika::platform::qt
