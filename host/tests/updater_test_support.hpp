#pragma once
// Release material made at test time: minisign keys and signatures (Debian's minisign tool) and
// gzip-compressed tar archives written member by member, hostile ones included.
#include <filesystem>
#include <string>
#include <vector>

namespace murmika::testing {

std::string to_base64(const std::string& bytes);

class SigningKey {
  public:
    SigningKey();  // a fresh key pair without a password, in a temporary folder
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // Base64 of the public-key file, as the update commands take it.
    const std::string& public_key() const { return public_key_; }
    // Base64 of the signature file for `data`.
    std::string sign(const std::string& data, bool legacy = false,
                     const std::string& trusted_comment = "murmika test release") const;

  private:
    std::filesystem::path dir_;
    std::string public_key_;
};

struct ArchiveMember {
    enum class Kind { File, Folder, Symlink, Hardlink, CharDevice, Fifo };
    Kind kind = Kind::File;
    std::string path;
    std::string content;  // file content, or link target
    int mode = 0644;
};

std::string make_tar_gz(const std::vector<ArchiveMember>& members);

std::string read_text_file(const std::filesystem::path& path);

}  // namespace murmika::testing
