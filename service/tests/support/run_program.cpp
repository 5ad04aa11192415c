/*
 * Starts a program directly with posix_spawnp, looking it up on PATH, and blocks until it ends.
 * The status is the program's own exit code; a failed spawn, a failed wait or death by a signal
 * gives -1.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace murmika::test_support {

int run_program(const ProgramRun& run) {
    // posix_spawnp wants mutable char pointers, while `run` is const. The pointers below aim into
    // these copies, so the vectors must stay unchanged until the spawn.
    std::vector<std::string> argv = run.argv;
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = run.extra_environment;
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (run.output_file) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.output_file->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The order matters: stderr copies the descriptor just opened on stdout, so both share one
        // file offset.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace murmika::test_support
