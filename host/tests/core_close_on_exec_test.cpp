/*
 * Opens a pipe and a socket without the close-on-exec flag, calls mark_descriptors_close_on_exec
 * and checks that they now carry it. The call changes the whole process, not just these
 * descriptors.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/close_on_exec.hpp"

namespace murmika {
namespace {

TEST(CloseOnExec, MarksEveryDescriptorAboveStandardError) {
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket_fd, 0);
    const int stderr_flags = ::fcntl(STDERR_FILENO, F_GETFD);
    for (const int fd : {pipe_ends[0], pipe_ends[1], socket_fd}) {
        // Without this check the test could pass on descriptors that already had the flag.
        ASSERT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }

    EXPECT_TRUE(mark_descriptors_close_on_exec());

    for (const int fd : {pipe_ends[0], pipe_ends[1], socket_fd}) {
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    }
    // The standard streams stay inherited.
    EXPECT_EQ(::fcntl(STDERR_FILENO, F_GETFD), stderr_flags);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::close(socket_fd);
}

}  // namespace
}  // namespace murmika
