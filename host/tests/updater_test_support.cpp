/*
 * Produces the inputs of the updater tests: real minisign keys and signatures, made by running the
 * command-line tool, and tar archives built in memory with libarchive. A SigningKey owns a
 * temporary folder in which the constructor creates the key pair and sign writes its payload and
 * signature; the destructor removes it. Keys and signatures leave here as base64 of the whole
 * file.
 */
#include "updater_test_support.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace murmika::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// without an exception.
std::string read_text_file(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

std::string to_base64(const std::string& bytes) {
    // The length from libsodium counts a terminating zero: one byte needs 4 characters plus 1, so
    // 5.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

namespace {

std::atomic<int> key_counter{0};

void run(const std::string& command) {
    // Any exit status but zero becomes an exception, so a missing minisign tool stops the test at
    // once instead of yielding empty keys.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

}  // namespace

SigningKey::SigningKey() {
    // The counter separates several keys within one process, the process id those of parallel
    // runs.
    dir_ = fs::temp_directory_path() /
           ("murmika-keys-" + std::to_string(::getpid()) + "-" + std::to_string(key_counter++));
    fs::create_directories(dir_);
    run("minisign -G -W -p '" + (dir_ / "key.pub").string() + "' -s '" +
        (dir_ / "key.sec").string() + "'");
    public_key_ = to_base64(read_text_file(dir_ / "key.pub"));
}

SigningKey::~SigningKey() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string SigningKey::sign(const std::string& data, bool legacy,
                             const std::string& trusted_comment) const {
    const fs::path file = dir_ / "payload";
    // The temporary stream is closed at the end of this statement, so the data is on disk before
    // minisign reads it. Each call reuses the same two file names, so calls on one key must not
    // overlap.
    std::ofstream(file, std::ios::binary) << data;
    run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + (dir_ / "key.sec").string() +
        "' -t '" + trusted_comment + "' -m '" + file.string() + "' -x '" +
        (dir_ / "payload.minisig").string() + "'");
    return to_base64(read_text_file(dir_ / "payload.minisig"));
}

std::string make_tar_gz(const std::vector<ArchiveMember>& members) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // libarchive hands over the compressed bytes in pieces and the callback appends them to out.
    // Returning the full length reports that everything was taken.
    archive_write_open(
        writer, &out, nullptr,
        [](archive*, void* user, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.path.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(member.mode));
        using Kind = ArchiveMember::Kind;
        switch (member.kind) {
            case Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The size is part of the tar header, so it must be known before the header is
                // written.
                archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
                break;
            case Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, member.content.c_str());
                break;
            case Kind::Hardlink:
                // A hard link is a regular entry with a target and no data of its own.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, member.content.c_str());
                break;
            case Kind::CharDevice:
                archive_entry_set_filetype(entry, AE_IFCHR);
                // The device exists just as a header in the archive, so no special rights are
                // needed to make one.
                archive_entry_set_rdev(entry, makedev(1, 3));
                break;
            case Kind::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        archive_write_header(writer, entry);
        // For links, content is the target already stored in the header and must not be written as
        // data.
        if (member.kind == Kind::File && !member.content.empty()) {
            archive_write_data(writer, member.content.data(), member.content.size());
        }
        archive_entry_free(entry);
    }
    // Closing flushes the last compressed bytes into out, so it has to happen before out is
    // returned.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

}  // namespace murmika::testing
