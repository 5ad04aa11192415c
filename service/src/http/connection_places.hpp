#pragma once

// How many connections the listener keeps open at once, and the places they hold: the cap
// stays below the process's descriptor limit, a share of it is kept for HTTP when the hub is
// full, and uploads in progress are counted on their own.

#include <cstddef>

namespace murmika::http {

// Connections at most, from the descriptor limit (raised to its hard limit first) less the
// descriptors already in use and a reserve for files, the database and refusals.
std::size_t connection_cap();

// Hub connections at most out of `connections`: an eighth (at least one place) stays for HTTP.
std::size_t hub_cap(std::size_t connections);

// One of a limited number of places (uploads in progress), held while it lives.
class CountedPlace {
  public:
    explicit CountedPlace(std::size_t& count) : count_(count) { ++count_; }
    ~CountedPlace() { --count_; }
    CountedPlace(const CountedPlace&) = delete;
    CountedPlace& operator=(const CountedPlace&) = delete;

  private:
    std::size_t& count_;
};

}  // namespace murmika::http
