/*
 * Remembers files the user chose, hands them out through one-time tokens and reads them from disk.
 * A file enters through record; refer matches name, size and time against the picks and stores a
 * copy under a random token; take removes that copy and returns it. OpenedFile::open then compares
 * the file on disk with that description before a byte is read. Both deques share one mutex, and
 * record, refer and take drop expired entries before using them.
 */
#include "transfer/picked_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/random_hex.hpp"

namespace murmika::transfer {

namespace {

std::optional<PickedFile> describe_stat(const std::filesystem::path& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Whole milliseconds: 12 s and 345,678,901 ns give 12345. refer compares this number exactly,
    // so the rounding matters.
    const auto ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 +
                    static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1'000'000;
    return PickedFile{path, static_cast<std::uint64_t>(st.st_size), ms};
}

}  // namespace

std::optional<PickedFile> describe_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return describe_stat(path, st);
}

// The caller must hold mutex_. An entry whose age equals its lifetime is already gone.
void PickedFiles::forget_expired(Clock::time_point now) {
    std::erase_if(picks_, [now](const Pick& pick) { return now - pick.at >= kPickLifetime; });
    std::erase_if(references_, [now](const Reference& reference) {
        return now - reference.at >= kReferenceLifetime;
    });
}

void PickedFiles::record(PickedFile file, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    forget_expired(now);
    // Picked again: only the newest description counts.
    std::erase_if(picks_, [&file](const Pick& pick) { return pick.file.path == file.path; });
    // Moved only after the erase above, which still reads file.path. New picks go to the back, so
    // the limit drops the oldest from the front.
    picks_.push_back(Pick{std::move(file), now});
    while (picks_.size() > kMaximumPicks) picks_.pop_front();
}

std::optional<std::string> PickedFiles::refer(std::string_view name, std::uint64_t size,
                                              std::int64_t modified_ms, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    forget_expired(now);
    // The newest matching pick: two picks alike in all three are the same file in practice.
    const auto pick = std::find_if(picks_.rbegin(), picks_.rend(), [&](const Pick& candidate) {
        const auto& file = candidate.file;
        return file.size == size && file.modified_ms == modified_ms &&
               file.path.filename().string() == name;
    });
    if (pick == picks_.rend()) return std::nullopt;
    // A file that is gone or no longer regular gives nullopt, which differs from every pick, so
    // this one comparison covers it too.
    if (describe_file(pick->file.path) != pick->file) return std::nullopt;
    std::string token = random_hex(16);
    // Stores a copy: the pick stays and can be referred to again under another token.
    references_.push_back(Reference{token, pick->file, now});
    while (references_.size() > kMaximumReferences) references_.pop_front();
    return token;
}

std::optional<PickedFile> PickedFiles::take(std::string_view reference, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    forget_expired(now);
    const auto found =
        std::find_if(references_.begin(), references_.end(),
                     [reference](const Reference& r) { return r.token == reference; });
    if (found == references_.end()) return std::nullopt;
    // Moved out before the erase, which invalidates the iterator.
    PickedFile file = std::move(found->file);
    references_.erase(found);
    return file;
}

Result<OpenedFile> OpenedFile::open(const PickedFile& file) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("the picked file could not be opened");
    // Owns the descriptor from here on, so the failure return below closes it.
    OpenedFile opened(fd, file.size);
    struct stat st {};
    // Checked on the open file itself: a file replaced since the pick is not sent.
    if (::fstat(fd, &st) != 0 || describe_stat(file.path, st) != file) {
        return fail("the picked file changed after it was picked");
    }
    return opened;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
    // Keeps the moved-from object's destructor from closing the descriptor now owned here.
    other.fd_ = -1;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> OpenedFile::read_at(std::uint64_t offset,
                                               std::span<std::byte> into) const {
    if (offset >= size_ || into.empty()) return 0;
    // Capped at the picked size, so bytes appended to the file later are not read.
    const auto room =
        static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
    for (;;) {
        // pread takes its own offset and leaves the file position alone, so rewinding is just a
        // smaller offset. A call interrupted by a signal is repeated.
        const auto n = ::pread(fd_, into.data(), room, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::nullopt;
    }
}

}  // namespace murmika::transfer
