#pragma once
// A download's file while it arrives: written beside the target under a temporary name and
// renamed over the target only once everything is on disk, so a failed or cancelled download
// leaves the user's existing file (if any) untouched and no half-written file behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/result.hpp"

namespace murmika::transfer {

class PartFile {
  public:
    static Result<PartFile> create(const std::filesystem::path& target);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~PartFile();

    // Appends `bytes`; written out in large blocks.
    bool write(std::span<const std::byte> bytes);
    // Writes what is buffered, waits until it is on disk, and moves the file over the target.
    Result<Ok> commit();

  private:
    PartFile(int fd, std::filesystem::path temporary, std::filesystem::path target);
    bool flush();
    bool write_through(std::span<const std::byte> bytes);

    int fd_ = -1;
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    std::vector<std::byte> buffer_;
    std::size_t buffered_ = 0;
    // Written bytes whose write-back to the disk has not been started yet.
    std::uint64_t written_ = 0;
    std::uint64_t flushed_to_ = 0;
    bool committed_ = false;
};

}  // namespace murmika::transfer
