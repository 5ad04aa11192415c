#include "store/transaction_retry.hpp"

#include <chrono>
#include <random>
#include <thread>

namespace murmika::store {

void pause_before_retry(int attempt) {
    thread_local std::minstd_rand random(std::random_device{}());
    // 1-5 ms on the first retry, up to 1-25 ms on the last: enough for the winner to commit.
    std::uniform_int_distribution<int> spread(1'000, 5'000 * attempt);
    std::this_thread::sleep_for(std::chrono::microseconds(spread(random)));
}

}  // namespace murmika::store
