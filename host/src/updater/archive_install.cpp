#include "updater/archive_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <memory>
#include <system_error>

namespace murmika::updater {
namespace {

namespace fs = std::filesystem;

struct ReaderCleanup {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterCleanup {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::string random_suffix() {
    std::array<unsigned char, 6> random{};
    randombytes_buf(random.data(), random.size());
    std::array<char, 13> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    return hex.data();
}

// A relative path without "." or ".." parts, as tar members must be here.
bool is_plain_relative(const fs::path& path) {
    if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// Where a symbolic link at `link` (relative to the top folder) pointing to `target` leads,
// if it stays inside the top folder.
bool link_stays_inside(const fs::path& link, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    fs::path resolved = link.parent_path();
    for (const auto& part : fs::path(target)) {
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            if (resolved.empty()) return false;
            resolved = resolved.parent_path();
        } else {
            resolved /= part;
        }
    }
    return true;
}

// Removes a folder tree, quietly: used for leftovers that nobody depends on.
void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

struct StagingFolder {
    fs::path path;
    ~StagingFolder() {
        if (!path.empty()) remove_quietly(path);
    }
};

// Unpacks the archive into `staging`; answers the path of its one top-level folder.
Result<fs::path> unpack(std::span<const std::byte> bytes, const fs::path& staging) {
    std::unique_ptr<archive, ReaderCleanup> reader(archive_read_new());
    std::unique_ptr<archive, WriterCleanup> writer(archive_write_disk_new());
    if (!reader || !writer) return fail("archive library unavailable");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // No ARCHIVE_EXTRACT_PERM: set-id bits are dropped and the umask applies.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return fail(std::string("archive cannot be read: ") + archive_error_string(reader.get()));
    }
    std::string top;
    int entries = 0;
    while (true) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            const char* why = archive_error_string(reader.get());
            return fail(std::string("archive is damaged: ") + (why ? why : "unknown"));
        }
        ++entries;
        const char* raw_name = archive_entry_pathname(entry);
        if (raw_name == nullptr) return fail("archive member without a name");
        const fs::path name = fs::path(raw_name).lexically_normal();
        if (name == "." && archive_entry_filetype(entry) == AE_IFDIR) {
            --entries;  // the "./" that tar writes for the folder it was run in
            continue;
        }
        if (!is_plain_relative(fs::path(raw_name)) || !is_plain_relative(name) ||
            name.string() == ".") {
            return fail(std::string("archive member has an unsafe path: ") + raw_name);
        }
        const std::string first = name.begin()->string();
        if (top.empty()) top = first;
        if (first != top) return fail("archive holds more than one top-level folder");
        const fs::path inside = name.lexically_relative(top);

        const mode_t type = archive_entry_filetype(entry);
        const bool hard_link = archive_entry_hardlink(entry) != nullptr;
        if (!hard_link && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            return fail(std::string("archive member is not a file, folder or link: ") + raw_name);
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !link_stays_inside(inside, target)) {
                return fail(std::string("archive link leads outside: ") + raw_name);
            }
        }
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            const fs::path linked = fs::path(hardlink).lexically_normal();
            if (!is_plain_relative(fs::path(hardlink)) || !is_plain_relative(linked) ||
                linked.begin()->string() != top) {
                return fail(std::string("archive hard link leads outside: ") + raw_name);
            }
            archive_entry_set_hardlink(entry, (staging / linked).c_str());
        }
        archive_entry_set_pathname(entry, (staging / name).c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return fail(std::string("cannot unpack ") + raw_name + ": " +
                        archive_error_string(writer.get()));
        }
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while (true) {
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read != ARCHIVE_OK)
                    return fail(std::string("archive data is damaged: ") + raw_name);
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                    return fail(std::string("cannot write ") + raw_name);
                }
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return fail(std::string("cannot finish ") + raw_name);
        }
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return fail("cannot finish unpacking");
    if (entries == 0 || top.empty()) return fail("archive is empty");
    const fs::path unpacked = staging / top;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(unpacked, error))) {
        return fail("archive's top-level entry is not a folder");
    }
    return unpacked;
}

}  // namespace

Result<Ok> rename_path(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return fail("cannot rename " + from.string() + " to " + to.string() + ": " +
                    std::error_code(errno, std::generic_category()).message());
    }
    return Ok{};
}

Result<Ok> install_update_archive(std::span<const std::byte> archive, const InstallTarget& target,
                                  const RenameFunction& rename) {
    if (sodium_init() < 0) return fail("cryptography library unavailable");
    const fs::path app_dir = target.app_dir.lexically_normal();
    const fs::path parent = app_dir.parent_path();
    const std::string base = app_dir.filename().string();

    // Staging beside the application keeps the final renames on one file system.
    StagingFolder staging;
    staging.path = parent / ("." + base + ".update-" + random_suffix());
    std::error_code error;
    if (!fs::create_directory(staging.path, error)) {
        staging.path.clear();
        return fail("cannot create the staging folder: " + error.message());
    }
    auto unpacked = unpack(archive, staging.path);
    if (!unpacked) return fail(unpacked.error());

    const fs::path program = *unpacked / target.executable;
    if (!fs::is_regular_file(fs::symlink_status(program, error))) {
        return fail("archive does not contain " + target.executable);
    }

    const fs::path previous = parent / ("." + base + ".previous-" + random_suffix());
    if (auto moved = rename(app_dir, previous); !moved) return fail(moved.error());
    if (auto placed = rename(*unpacked, app_dir); !placed) {
        if (auto restored = rename(previous, app_dir); !restored) {
            return fail(placed.error() + "; the previous version stays at " + previous.string() +
                        " (" + restored.error() + ")");
        }
        return fail(placed.error());
    }
    remove_quietly(previous);
    return Ok{};
}

}  // namespace murmika::updater
