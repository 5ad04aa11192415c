/*
 * Adapts the in-memory LoginThrottle to the SignInThrottle interface; admit_locally does the
 * conversion, both for the throttle made here and for the Redis-backed one when Redis gives no
 * usable reply.
 */
#include "accounts/login_throttle.hpp"
#include "accounts/sign_in_throttle.hpp"

namespace murmika::accounts {
namespace {

class LocalAttempt : public SignInThrottle::Attempt {
  public:
    explicit LocalAttempt(LoginThrottle::Attempt attempt) : attempt_(std::move(attempt)) {}
    void failed() override { attempt_.failed(); }
    void succeeded() override { attempt_.succeeded(); }

  private:
    LoginThrottle::Attempt attempt_;
};

class LocalSignInThrottle : public SignInThrottle {
  public:
    void admit(const std::string& account, const std::string& address, Admitted done) override {
        // Calls done before admit returns, on the caller's own thread.
        done(admit_locally(throttle_, account, address));
    }

  private:
    LoginThrottle throttle_;
};

}  // namespace

SignInThrottle::Admission admit_locally(LoginThrottle& throttle, const std::string& account,
                                        const std::string& address) {
    auto admission = throttle.admit(account, address);
    if (!admission) return {nullptr, admission.retry_after};
    // Moving leaves the source attempt without state, so its destructor releases nothing; the
    // wrapper alone now holds the place, and destroying it unreported frees that place uncounted.
    return {std::make_unique<LocalAttempt>(std::move(*admission.attempt)), {}};
}

std::unique_ptr<SignInThrottle> make_local_sign_in_throttle() {
    return std::make_unique<LocalSignInThrottle>();
}

}  // namespace murmika::accounts
