/*
 * Hands bytes from one filling thread to readers through a single buffer, with one mutex and one
 * condition variable. The filler calls start, then repeats room and filled; readers wait for the
 * length and then copy from offsets below the filled mark.
 */
#include "core/incoming_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace murmika {

bool IncomingBytes::start(std::uint64_t length) {
    std::unique_ptr<std::uint8_t[]> buffer;
    try {
        // Not zeroed: every byte is written by the filling side before a reader may see it.
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        // Giving up wakes waiting readers at once instead of leaving them to run into their stall
        // limit.
        give_up();
        return false;
    }
    {
        const std::lock_guard lock(mutex_);
        // A second start leaves the first buffer in place, so spans and pointers into it stay
        // valid.
        if (started_ || given_up_) return false;
        buffer_ = std::move(buffer);
        length_ = length;
        started_ = true;
    }
    changed_.notify_all();
    return true;
}

std::span<std::uint8_t> IncomingBytes::room() {
    const std::lock_guard lock(mutex_);
    if (!started_) return {};
    return {buffer_.get() + filled_, static_cast<std::size_t>(length_ - filled_)};
}

void IncomingBytes::filled(std::size_t count) {
    {
        const std::lock_guard lock(mutex_);
        // The mark is capped at length_, which keeps the subtraction in room from wrapping around.
        filled_ = std::min<std::uint64_t>(length_, filled_ + count);
    }
    changed_.notify_all();
}

void IncomingBytes::give_up() {
    {
        const std::lock_guard lock(mutex_);
        given_up_ = true;
    }
    changed_.notify_all();
}

bool IncomingBytes::broken() {
    const std::lock_guard lock(mutex_);
    // Giving up after the last byte arrived does no harm: the data is complete and does not count
    // as broken.
    return given_up_ && !(started_ && filled_ == length_);
}

template <class Ready>
bool IncomingBytes::wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds stall,
                         Ready ready) {
    // ready is tested before given_up_, so bytes that arrived before the end can still be read.
    // Each change starts a new wait: with a 30 second stall, a piece every 20 seconds keeps the
    // reader going.
    while (!ready()) {
        if (given_up_) return false;
        const auto before = filled_;
        const bool was_started = started_;
        if (!changed_.wait_for(lock, stall, [&] {
                return given_up_ || ready() || filled_ != before || started_ != was_started;
            })) {
            return false;  // nothing moved for `stall`
        }
    }
    return true;
}

std::optional<std::uint64_t> IncomingBytes::wait_length(std::chrono::milliseconds stall) {
    std::unique_lock lock(mutex_);
    if (!wait(lock, stall, [this] { return started_; })) return std::nullopt;
    return length_;
}

std::optional<std::size_t> IncomingBytes::read_at(std::uint64_t offset, std::span<std::byte> into,
                                                  std::chrono::milliseconds stall) {
    std::unique_lock lock(mutex_);
    // An offset at or past the end is also ready, otherwise a reader that has everything would
    // wait for bytes that never come.
    if (!wait(lock, stall, [&] { return started_ && (filled_ > offset || offset >= length_); })) {
        return std::nullopt;
    }
    if (offset >= length_) return 0;
    // With 4 of 10 bytes filled, a read of 8 at offset 2 returns 2.
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), filled_ - offset));
    const std::uint8_t* from = buffer_.get() + offset;
    lock.unlock();  // bytes below filled_ are never written again
    std::memcpy(into.data(), from, count);
    return count;
}

}  // namespace murmika
