#pragma once
// Bytes that are still arriving: one side (the byte drop's connection) fills a buffer of known
// length, the other (an upload) reads what has arrived so far and waits for the rest. Lets an
// upload start before the page has finished handing the file over.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace murmika {

class IncomingBytes {
  public:
    // The filling side. start() makes room for `length` bytes; false when it was started
    // before, given up, or the memory is not there.
    bool start(std::uint64_t length);
    // Where the next bytes go: the unfilled rest of the buffer (empty before start()).
    std::span<std::uint8_t> room();
    // `count` more bytes were written at the front of room().
    void filled(std::size_t count);
    // Nothing more will come: readers stop waiting and fail.
    void give_up();

    // Given up before every byte arrived.
    bool broken();

    // The reading side. Both wait while nothing changes for less than `stall`; nullopt when the
    // bytes were given up or nothing arrived for that long.
    std::optional<std::uint64_t> wait_length(std::chrono::milliseconds stall);
    // Copies bytes from `offset` into `into` once some have arrived: how many (0 at the end).
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> into,
                                       std::chrono::milliseconds stall);

  private:
    // Waits until `ready` holds; false when given up or stalled. The caller holds `lock`.
    template <class Ready>
    bool wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds stall, Ready ready);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint64_t length_ = 0;
    std::uint64_t filled_ = 0;
    bool started_ = false;
    bool given_up_ = false;
};

}  // namespace murmika
