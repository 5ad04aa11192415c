#pragma once

// Signing keys live in the secrets directory (the data directory's `secrets/` unless
// `--secrets-dir` names one that several nodes share), created on first start with owner-only
// permissions. They are never built in and never printed.

#include <filesystem>
#include <string>

namespace murmika::auth {

// Reads the 32-byte key at `file`, or creates it (mode 0600) when absent. Throws
// std::runtime_error when the file exists with the wrong size or cannot be written.
std::string load_or_create_key(const std::filesystem::path& file);

// As load_or_create_key, but a node that used to keep its key at `earlier` (its own data
// directory, before it joined a shared secrets directory) brings it along when `file` does not
// exist yet, so the tokens and upload forms it handed out stay valid. The copy lands whole or not
// at all, and when several nodes bring theirs at once exactly one wins and all use it. `earlier`
// is left in place: going back to a node of its own finds it unchanged.
std::string load_or_adopt_key(const std::filesystem::path& file,
                              const std::filesystem::path& earlier);

}  // namespace murmika::auth
