#pragma once

// Where sign-in attempts are counted: in this process on a single node (LoginThrottle), or in
// Redis when several nodes serve one community, so that N nodes do not give a guesser N times
// the allowance. Both keep the same rules (login_throttle.hpp); the sign-in route sees only this.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace murmika::accounts {

class SignInThrottle {
  public:
    // An admitted attempt, counted as under way until its outcome is reported. Dropped without
    // an outcome (the check never ran), it counts as nothing.
    class Attempt {
      public:
        virtual ~Attempt() = default;
        virtual void failed() = 0;
        virtual void succeeded() = 0;
    };

    struct Admission {
        std::unique_ptr<Attempt> attempt;  // null: refused for now
        std::chrono::seconds retry_after{0};
    };
    using Admitted = std::function<void(Admission)>;

    virtual ~SignInThrottle() = default;

    // `account` names the account asked for, `address` the client (http/client_address.hpp).
    // Calls `done` exactly once on the calling thread's event loop, possibly before returning.
    virtual void admit(const std::string& account, const std::string& address, Admitted done) = 0;
};

class LoginThrottle;

// The single-node throttle: counts in this process.
std::unique_ptr<SignInThrottle> make_local_sign_in_throttle();
// An admission of an in-process throttle, in this interface's terms.
SignInThrottle::Admission admit_locally(LoginThrottle& throttle, const std::string& account,
                                        const std::string& address);

}  // namespace murmika::accounts
