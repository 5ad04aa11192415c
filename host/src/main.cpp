/*
 * Hands the command line to the Qt shell and returns its status as the process exit code.
 */
#include "platform/qt/shell_application.hpp"

int main(int argc, char** argv) {
    return murmika::platform::qt::run(argc, argv);
}
