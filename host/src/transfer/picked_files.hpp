#pragma once
// Files the user picked in the host's own file chooser this session. The page never names a path:
// for a file it holds it may ask for a reference by what its File shows (name, size, modification
// time), which matches only a pick the chooser handed out. A reference is unguessable, is taken
// once and expires soon; picks themselves are bounded in number and age. The host then reads the
// file itself instead of the engine reading it and posting it to the host over loopback.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmika::transfer {

struct PickedFile {
    std::filesystem::path path;
    std::uint64_t size = 0;
    // Milliseconds since the Unix epoch, rounded down as the engine shows it (File.lastModified).
    std::int64_t modified_ms = 0;

    bool operator==(const PickedFile&) const = default;
};

// The regular file at `path` as it is now; nullopt for anything else or when it cannot be read.
std::optional<PickedFile> describe_file(const std::filesystem::path& path);

class PickedFiles {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaximumPicks = 64;
    static constexpr auto kPickLifetime = std::chrono::hours(1);
    static constexpr std::size_t kMaximumReferences = 64;
    static constexpr auto kReferenceLifetime = std::chrono::minutes(1);

    // The chooser handed `file` to the page.
    void record(PickedFile file, Clock::time_point now);
    // A fresh reference to a live pick shown to the page as `name`, `size`, `modified_ms`, when
    // the file on disk is still that one (the engine would refuse to read a changed file too).
    std::optional<std::string> refer(std::string_view name, std::uint64_t size,
                                     std::int64_t modified_ms, Clock::time_point now);
    // The pick behind `reference`, once and before it expires.
    std::optional<PickedFile> take(std::string_view reference, Clock::time_point now);

  private:
    struct Pick {
        PickedFile file;
        Clock::time_point at;
    };
    struct Reference {
        std::string token;
        PickedFile file;
        Clock::time_point at;
    };
    void forget_expired(Clock::time_point now);

    std::mutex mutex_;
    std::deque<Pick> picks_;
    std::deque<Reference> references_;
};

// A picked file opened for reading at any offset (an upload rewinds on a 307/308 redirect).
class OpenedFile {
  public:
    // Fails unless the file is still the picked one.
    static Result<OpenedFile> open(const PickedFile& file);

    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&&) = delete;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    std::uint64_t size() const { return size_; }
    // Bytes at `offset` into `into`: how many (0 at the end), or nullopt when reading fails.
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> into) const;

  private:
    OpenedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace murmika::transfer
