#pragma once
// Recording stand-ins for the platform seams, for tests of command bodies and the dispatcher.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_context.hpp"

namespace murmika::testing {

class RecordingEvents : public platform::EventEmitter {
  public:
    void emit(const std::string& event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        emitted_.emplace_back(event, payload);
    }
    std::vector<std::pair<std::string, nlohmann::json>> emitted() {
        std::lock_guard lock(mutex_);
        return emitted_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> emitted_;
};

class FakeWindow : public platform::WindowControl {
  public:
    Result<Ok> show() override { return set_visible(true); }
    Result<Ok> hide() override { return set_visible(false); }
    Result<Ok> unminimize() override {
        minimized = false;
        return Ok{};
    }
    Result<Ok> set_focus() override {
        focused = true;
        return Ok{};
    }
    Result<bool> is_visible() override { return visible; }
    Result<bool> is_minimized() override { return minimized; }
    Result<bool> is_focused() override { return focused; }

    bool visible = true;
    bool minimized = false;
    bool focused = true;

  private:
    Result<Ok> set_visible(bool value) {
        visible = value;
        return Ok{};
    }
};

class ScriptedSaveDialog : public platform::SaveDialog {
  public:
    Result<std::optional<std::string>> ask_save_path(const std::string& suggested) override {
        std::lock_guard lock(mutex_);
        asked.push_back(suggested);
        return answer;
    }
    Result<std::optional<std::string>> answer = std::optional<std::string>{};
    std::vector<std::string> asked;

  private:
    std::mutex mutex_;
};

class RecordingLifecycle : public platform::AppLifecycle {
  public:
    void quit(int status) override { quits.push_back(status); }
    void restart() override { ++restarts; }
    std::vector<int> quits;
    int restarts = 0;
};

// A context wired to the fakes above, with its own runtime.
struct FakePlatform {
    commands::TaskRuntime runtime{2, 2};
    RecordingEvents events;
    FakeWindow window;
    ScriptedSaveDialog save_dialog;
    RecordingLifecycle lifecycle;
    commands::CommandContext context{runtime, events, window, save_dialog, lifecycle};
};

}  // namespace murmika::testing
