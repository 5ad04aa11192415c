#pragma once

// Hub connections without sockets, for tests: frames are kept to be read back.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hub/hub.hpp"
#include "hub/protocol.hpp"

namespace murmika::test_support {

class FakeConnection : public hub::Connection {
  public:
    void send(hub::Frame frame) override { frames.push_back(frame); }
    void close() override { closed = true; }

    std::vector<nlohmann::json> messages() const {
        std::vector<nlohmann::json> out;
        for (const auto& frame : frames) {
            std::string buffer = *frame;
            for (const auto& record : hub::protocol::take_records(buffer)) {
                out.push_back(nlohmann::json::parse(record));
            }
        }
        return out;
    }

    std::vector<hub::Frame> frames;
    bool closed = false;
};

struct Client {
    std::string id;
    std::shared_ptr<FakeConnection> link = std::make_shared<FakeConnection>();
};

inline Client connect(hub::Hub& hub, const std::string& id, const std::string& user) {
    Client client{id};
    hub.attach(id, user, client.link);
    hub.receive(id, std::string(R"({"protocol":"json","version":1})") + '\x1e');
    return client;
}

}  // namespace murmika::test_support
