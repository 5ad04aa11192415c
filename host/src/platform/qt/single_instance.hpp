#pragma once
// One running copy per user session. A second launch hands its murmika: links to the first
// over a local socket and ends; the first delivers them to the page as the deep-link event.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace murmika::platform::qt {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    using LinksReceived = std::function<void(const std::vector<std::string>&)>;

    explicit SingleInstance(QObject* parent);

    // True when another copy is running and took `links`; this copy should then exit.
    bool forward_to_running(const std::vector<std::string>& links) const;

    // Starts answering later launches.
    bool listen(LinksReceived on_links);

    // Stops answering, so that a restarted copy becomes the running one.
    void release();

  private:
    static QString socket_path();

    QLocalServer server_;
    LinksReceived on_links_;
};

}  // namespace murmika::platform::qt
