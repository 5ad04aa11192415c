#pragma once
// Builds the desktop shell (window, web view, documents, bridge, components) and runs it until
// the application ends.
namespace murmika::platform::qt {

int run(int argc, char** argv);

}  // namespace murmika::platform::qt
