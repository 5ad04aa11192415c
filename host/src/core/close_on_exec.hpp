#pragma once
// Open descriptors (sockets, the remote-debugging port, files) must not leak into a program this
// process starts, such as the restarted copy after an update.
namespace murmika {

// Marks every descriptor above standard error close-on-exec. Answers false when that could not
// be done for all of them.
bool mark_descriptors_close_on_exec();

}  // namespace murmika
