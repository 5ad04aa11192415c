#pragma once

// A write transaction that runs again when a concurrent one won: PostgreSQL ends one of two
// transactions that wait on each other (deadlock) or whose reads another changed
// (serialization failure), and the loser may simply try again. Write paths whose transactions
// can meet another writer's (numbered positions, message sends) go through here.

#include <type_traits>
#include <utility>

#include "store/database.hpp"

namespace murmika::store {

// Tries after the first; a conflict that outlasts them is an error for the caller.
inline constexpr int kTransactionAttempts = 5;

// Sleeps a short, random while that grows with `attempt`, so two losers do not meet again at
// once.
void pause_before_retry(int attempt);

// Runs `work` in a transaction and commits it; on a serialization failure or deadlock, rolls
// back and runs it again in a new one, up to kTransactionAttempts times. `work` may run more
// than once: it must keep what it does outside the database (events, caches) until this
// returns. Any other error rolls back and propagates at once.
template <typename Work>
std::invoke_result_t<Work&> run_in_transaction(Database& db, Work&& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                tx.commit();
                return;
            } else {
                auto result = work();
                tx.commit();
                return result;
            }
        } catch (const DatabaseError& error) {
            if (!error.is_serialization_failure() || attempt >= kTransactionAttempts) throw;
        }
        pause_before_retry(attempt);
    }
}

}  // namespace murmika::store
