#pragma once
// An environment variable the host sets for a while and takes away again, so that programs it
// starts later (a browser, a file manager) do not inherit it.
#include <string>

namespace murmika::platform::qt {

// Restores an environment variable to unset when it goes.
class TemporaryEnvironmentVariable {
  public:
    TemporaryEnvironmentVariable(std::string name, const std::string& value);
    ~TemporaryEnvironmentVariable();
    TemporaryEnvironmentVariable(const TemporaryEnvironmentVariable&) = delete;
    TemporaryEnvironmentVariable& operator=(const TemporaryEnvironmentVariable&) = delete;

  private:
    std::string name_;
};

}  // namespace murmika::platform::qt
