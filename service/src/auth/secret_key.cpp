#include "auth/secret_key.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace murmika::auth {
namespace {

constexpr std::size_t kKeyBytes = 32;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string load_or_create_key(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    {
        // O_EXCL: two starts racing never both write a key.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() >= 0) {
            std::string key(kKeyBytes, '\0');
            randombytes_buf(key.data(), key.size());
            if (::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
                throw std::runtime_error("cannot write key file " + file.string());
            }
            return key;
        }
    }
    std::ifstream in(file, std::ios::binary);
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (key.size() != kKeyBytes) {
        throw std::runtime_error("key file " + file.string() + " is damaged (wrong size)");
    }
    return key;
}

}  // namespace murmika::auth
