/*
 * Collects small writes in a block-sized buffer, passes them to a temporary file and renames that
 * file over the target at the end. Data goes from write() through flush() to write_through(),
 * while blocks that are large already skip the buffer. commit() must come last, since it closes
 * the descriptor and later writes are refused. Until the rename succeeds, destroying the object
 * removes the temporary file.
 */
#include "transfer/part_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/random_hex.hpp"

namespace murmika::transfer {
namespace {

constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
// Starting the disk write-back every few MiB while the download runs leaves the final fsync only
// the tail to wait for, instead of the whole file.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;

}  // namespace

Result<PartFile> PartFile::create(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    // Appending to the whole path keeps the file in the target's directory, so the rename stays
    // within one directory. O_EXCL below makes a name that is already taken an error instead of
    // overwriting that file.
    temporary += ".murmika-" + random_hex(6) + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot create the file");
    return PartFile(fd, std::move(temporary), target);
}

PartFile::PartFile(int fd, std::filesystem::path temporary, std::filesystem::path target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

// The source is left without a descriptor and marked committed, so its destructor neither closes
// nor deletes what this object now owns.
PartFile::PartFile(PartFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      buffer_(std::move(other.buffer_)),
      buffered_(std::exchange(other.buffered_, 0)),
      written_(other.written_),
      flushed_to_(other.flushed_to_),
      committed_(std::exchange(other.committed_, true)) {}

PartFile::~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
}

bool PartFile::write_through(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // One call may accept only part of the bytes, so the loop goes on with the rest; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    if (written_ - flushed_to_ >= kWriteBackStep) {
        // Only a hint; the fsync in commit() is what makes the file safe.
        ::sync_file_range(fd_, static_cast<off64_t>(flushed_to_),
                          static_cast<off64_t>(written_ - flushed_to_), SYNC_FILE_RANGE_WRITE);
        flushed_to_ = written_;
    }
    return true;
}

bool PartFile::flush() {
    const bool ok = write_through(std::span<const std::byte>(buffer_.data(), buffered_));
    buffered_ = 0;
    return ok;
}

bool PartFile::write(std::span<const std::byte> bytes) {
    if (fd_ < 0) return false;
    if (bytes.empty()) return true;
    // Buffered bytes go out first to keep the order. With 700,000 buffered, 400,000 more would
    // pass 1,048,576, so the 700,000 are flushed and the new bytes start an empty buffer.
    if (buffered_ + bytes.size() > kWriteBlock && !flush()) return false;
    if (bytes.size() >= kWriteBlock) return write_through(bytes);
    if (buffer_.size() < kWriteBlock) buffer_.resize(kWriteBlock);
    std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
    return true;
}

Result<Ok> PartFile::commit() {
    if (fd_ < 0) return fail("the file is closed");
    if (!flush() || ::fsync(fd_) != 0) return fail("cannot write the file");
    // The descriptor is given up before the result is known, so the destructor cannot close it a
    // second time.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) return fail("cannot write the file");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return fail("cannot move the file into place");
    }
    committed_ = true;
    return Ok{};
}

}  // namespace murmika::transfer
