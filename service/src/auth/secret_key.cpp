/*
 * Keeps a 32-byte random key in a file that several starting processes may try to create. An
 * exclusive open, or a hard link that fails on an existing name, lets one of them place the file.
 * load_or_adopt_key only adds a step in front of load_or_create_key: it copies the earlier key
 * into place if there is none, and the ordinary path then reads whichever key ended up there.
 */
#include "auth/secret_key.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace murmika::auth {
namespace {

constexpr std::size_t kKeyBytes = 32;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // reused for another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string read_key(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string, so it ends here as well.
    if (key.size() != kKeyBytes) {
        throw std::runtime_error("key file " + file.string() + " is damaged (wrong size)");
    }
    return key;
}

// Writes `key` under a name of its own beside `file`, then links it into place: link() fails
// when `file` exists, so a key already there (another node's) is never replaced.
void place_key(const std::filesystem::path& file, const std::string& key) {
    auto staged = file;
    // A name no other node picks: every node that adopts at once stages its own copy.
    staged +=
        ".adopting-" + std::to_string(::getpid()) + "-" + std::to_string(randombytes_random());
    {
        // The inner block closes the descriptor before the link is made, and fsync comes first, so
        // the final name only appears once the contents have been flushed.
        FileDescriptor fd(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0 ||
            ::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size()) ||
            ::fsync(fd.get()) != 0) {
            ::unlink(staged.c_str());
            throw std::runtime_error("cannot write key file " + file.string());
        }
    }
    const int linked = ::link(staged.c_str(), file.c_str());
    // Saved at once, since the unlink below may overwrite errno.
    const int link_error = errno;
    ::unlink(staged.c_str());
    // EEXIST counts as success: another node's key is in place, and the caller goes on to read
    // that one.
    if (linked != 0 && link_error != EEXIST) {
        throw std::runtime_error("cannot write key file " + file.string());
    }
}

}  // namespace

std::string load_or_create_key(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    {
        // O_EXCL: two starts racing never both write a key.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        // Any failed open, not just an existing file, falls through to read_key, which throws if
        // it cannot get 32 bytes.
        if (fd.get() >= 0) {
            std::string key(kKeyBytes, '\0');
            randombytes_buf(key.data(), key.size());
            if (::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
                throw std::runtime_error("cannot write key file " + file.string());
            }
            return key;
        }
    }
    return read_key(file);
}

std::string load_or_adopt_key(const std::filesystem::path& file,
                              const std::filesystem::path& earlier) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && std::filesystem::is_regular_file(earlier, ec) &&
        std::filesystem::weakly_canonical(file, ec) !=
            std::filesystem::weakly_canonical(earlier, ec)) {
        std::filesystem::create_directories(file.parent_path());
        place_key(file, read_key(earlier));
    }
    // The key is read back from `file` instead of being returned from the copy, because another
    // node may have won the link.
    return load_or_create_key(file);
}

}  // namespace murmika::auth
