#pragma once
// A value or an error, for the edges of core modules (std::expected arrives with a newer
// standard library than Debian 12's; this keeps the same shape so it can be swapped later).
#include <string>
#include <utility>
#include <variant>

namespace murmika {

template <class E>
struct Failure {
    E error;
};

template <class E = std::string>
Failure<E> fail(E error) {
    return Failure<E>{std::move(error)};
}
inline Failure<std::string> fail(const char* error) {
    return Failure<std::string>{error};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

  private:
    std::variant<T, E> state_;
};

// Success without a value.
struct Ok {};

}  // namespace murmika
