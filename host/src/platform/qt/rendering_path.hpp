#pragma once
// Chooses how the window draws; called before the QApplication exists.
#include <memory>

namespace murmika::platform::qt {

// Restores an environment variable to unset when it goes.
class TemporaryEnvironmentVariable {
  public:
    TemporaryEnvironmentVariable(const char* name, const char* value);
    ~TemporaryEnvironmentVariable();
    TemporaryEnvironmentVariable(const TemporaryEnvironmentVariable&) = delete;
    TemporaryEnvironmentVariable& operator=(const TemporaryEnvironmentVariable&) = delete;

  private:
    const char* name_;
};

// Without a GPU for the engine, the window draws through Qt Quick's software renderer and Qt
// loads no OpenGL at all. The returned variable (possibly none) is read while the QApplication
// is constructed; drop it right after, so that programs the host starts (a browser, a file
// manager) do not inherit it.
std::unique_ptr<TemporaryEnvironmentVariable> choose_rendering_path(int argc, char** argv);

}  // namespace murmika::platform::qt
