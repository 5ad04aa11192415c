#include "updater/archive_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include "core/random_hex.hpp"

namespace murmika::updater {
namespace {

namespace fs = std::filesystem;

// Names of the folders an update makes beside the application folder NAME:
// ".NAME.update-RANDOM" (unpacking) and ".NAME.previous-RANDOM" (the old folder, kept aside).
constexpr const char* kStagingMarker = ".update-";
constexpr const char* kPreviousMarker = ".previous-";

struct ReaderCleanup {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterCleanup {
    void operator()(archive* a) const { archive_write_free(a); }
};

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

// The cause libarchive gives for the last failure, never null.
std::string archive_cause(archive* a) {
    const char* why = archive_error_string(a);
    return why ? why : "unknown";
}

// True when `path` (relative to the top folder) passes through one of the symbolic links.
bool passes_through_link(const fs::path& path, const std::set<fs::path>& links) {
    fs::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        if (links.contains(prefix)) return true;
    }
    return false;
}

// Resolves every unpacked symbolic link on disk, chains of links included, and answers the
// first one that leads out of `root`. The textual check per member cannot see a chain such as
// "sub/up -> .." followed by "esc -> sub/up/../..".
std::optional<fs::path> first_escaping_link(const fs::path& root) {
    std::error_code error;
    const fs::path real_root = fs::canonical(root, error);
    if (error) return root;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_symlink(error)) continue;
        const fs::path resolved = fs::weakly_canonical(it->path(), error);
        if (error) return it->path();
        const fs::path inside = resolved.lexically_relative(real_root);
        if (inside.empty() || *inside.begin() == "..") return it->path();
    }
    if (error) return root;
    return std::nullopt;
}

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
        return fail("archive cannot be read: " + archive_cause(reader.get()));
    }
    std::string top;
    std::set<fs::path> links;  // symbolic links unpacked so far, relative to the top folder
    int entries = 0;
    while (true) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            return fail("archive is damaged: " + archive_cause(reader.get()));
        }
        ++entries;
        const char* raw_name = archive_entry_pathname(entry);
        if (raw_name == nullptr) return fail("archive member without a name");
        // A copy: the entry's own name is freed when the entry is renamed for unpacking below.
        const std::string member(raw_name);
        const fs::path name = fs::path(member).lexically_normal();
        if (name == "." && archive_entry_filetype(entry) == AE_IFDIR) {
            --entries;  // the "./" that tar writes for the folder it was run in
            continue;
        }
        if (!is_plain_relative(fs::path(member)) || !is_plain_relative(name) ||
            name.string() == ".") {
            return fail("archive member has an unsafe path: " + member);
        }
        const std::string first = name.begin()->string();
        if (top.empty()) top = first;
        if (first != top) return fail("archive holds more than one top-level folder");
        const fs::path inside = name.lexically_relative(top);

        const mode_t type = archive_entry_filetype(entry);
        const bool hard_link = archive_entry_hardlink(entry) != nullptr;
        if (!hard_link && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            return fail("archive member is not a file, folder or link: " + member);
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !link_stays_inside(inside, target)) {
                return fail("archive link leads outside: " + member);
            }
            links.insert(inside);
        }
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            const fs::path linked = fs::path(hardlink).lexically_normal();
            if (!is_plain_relative(fs::path(hardlink)) || !is_plain_relative(linked) ||
                linked.begin()->string() != top ||
                passes_through_link(linked.lexically_relative(top), links)) {
                return fail("archive hard link leads outside: " + member);
            }
            archive_entry_set_hardlink(entry, (staging / linked).c_str());
        }
        archive_entry_set_pathname(entry, (staging / name).c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return fail("cannot unpack " + member + ": " + archive_cause(writer.get()));
        }
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while (true) {
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read != ARCHIVE_OK) return fail("archive data is damaged: " + member);
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                    return fail("cannot write " + member);
                }
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return fail("cannot finish " + member);
        }
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return fail("cannot finish unpacking");
    if (entries == 0 || top.empty()) return fail("archive is empty");
    const fs::path unpacked = staging / top;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(unpacked, error))) {
        return fail("archive's top-level entry is not a folder");
    }
    if (const auto escaping = first_escaping_link(unpacked)) {
        return fail("archive link leads outside: " +
                    escaping->lexically_relative(staging).string());
    }
    return unpacked;
}

// True when `inner` is `outer` or lies inside it (both made absolute and free of links first).
bool is_within(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(fs::absolute(inner, error), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(outer, error), error);
    const fs::path relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

std::string errno_text(int number) {
    return std::error_code(number, std::generic_category()).message();
}

}  // namespace

Result<Ok> rename_path(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return fail("cannot rename " + from.string() + " to " + to.string() + ": " +
                    errno_text(errno));
    }
    return Ok{};
}

Result<Ok, ExchangeFailure> exchange_paths(const fs::path& first, const fs::path& second) {
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) {
        const int number = errno;
        return fail(ExchangeFailure{number == EINVAL || number == ENOSYS || number == ENOTSUP,
                                    "cannot exchange " + first.string() + " and " +
                                        second.string() + ": " + errno_text(number)});
    }
    return Ok{};
}

Result<Ok> install_update_archive(std::span<const std::byte> archive, const InstallTarget& target,
                                  const SwapOperations& swap) {
    if (sodium_init() < 0) return fail("cryptography library unavailable");
    const fs::path app_dir = target.app_dir.lexically_normal();
    const fs::path parent = app_dir.parent_path();
    const std::string base = app_dir.filename().string();
    for (const auto& data : target.user_data) {
        if (is_within(data, app_dir)) {
            return fail("the application folder " + app_dir.string() + " holds the user's data " +
                        data.string() + "; install the application in a folder of its own");
        }
    }

    // Staging beside the application keeps the swap on one file system.
    StagingFolder staging;
    staging.path = parent / ("." + base + kStagingMarker + random_hex(6));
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

    // One step: the new folder takes the application's place and the old one lands in staging,
    // which is removed with it.
    auto exchanged = swap.exchange(*unpacked, app_dir);
    if (exchanged) return Ok{};
    if (!exchanged.error().unsupported) return fail(exchanged.error().cause);

    const fs::path previous = parent / ("." + base + kPreviousMarker + random_hex(6));
    if (auto moved = swap.rename(app_dir, previous); !moved) return fail(moved.error());
    if (auto placed = swap.rename(*unpacked, app_dir); !placed) {
        if (auto restored = swap.rename(previous, app_dir); !restored) {
            return fail(placed.error() + "; the previous version stays at " + previous.string() +
                        " and is put back when the program is started from there (" +
                        restored.error() + ")");
        }
        return fail(placed.error());
    }
    remove_quietly(previous);
    return Ok{};
}

Result<std::optional<fs::path>> recover_interrupted_update(const InstallTarget& running,
                                                           const RenameFunction& rename) {
    const fs::path dir = running.app_dir.lexically_normal();
    const fs::path parent = dir.parent_path();
    const std::string name = dir.filename().string();
    std::error_code error;

    // Started from the folder an interrupted swap kept aside: it becomes the application again.
    if (const auto marker = name.find(kPreviousMarker);
        name.starts_with('.') && marker != std::string::npos && marker > 1) {
        const fs::path original = parent / name.substr(1, marker - 1);
        if (fs::exists(fs::symlink_status(original, error))) return std::optional<fs::path>{};
        if (auto restored = rename(dir, original); !restored) return fail(restored.error());
        return std::optional<fs::path>{original};
    }

    // The application is in place: what earlier updates left beside it is no longer needed.
    const std::string staging_prefix = "." + name + kStagingMarker;
    const std::string kept_prefix = "." + name + kPreviousMarker;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string sibling = it->path().filename().string();
        if (sibling.starts_with(staging_prefix) || sibling.starts_with(kept_prefix)) {
            remove_quietly(it->path());
        }
    }
    return std::optional<fs::path>{};
}

}  // namespace murmika::updater
