#pragma once

// Runs a program without a shell and waits for it, for tests that drive the service binary or
// database tools.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace murmika::test_support {

struct ProgramRun {
    std::vector<std::string> argv;
    std::vector<std::string> extra_environment;        // NAME=VALUE, added to ours
    std::optional<std::filesystem::path> output_file;  // stdout and stderr, else inherited
};

// The exit status, or -1 when the program could not run or was killed.
int run_program(const ProgramRun& run);

}  // namespace murmika::test_support
