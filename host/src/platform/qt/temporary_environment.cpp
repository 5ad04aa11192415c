/*
 * Holds an environment variable for the object's lifetime: the constructor overwrites any existing
 * value, and the destructor removes the variable instead of bringing that value back.
 */
#include "platform/qt/temporary_environment.hpp"

#include <QByteArray>
#include <QtGlobal>
#include <utility>

namespace murmika::platform::qt {

TemporaryEnvironmentVariable::TemporaryEnvironmentVariable(std::string name,
                                                           const std::string& value)
    : name_(std::move(name)) {
    qputenv(name_.c_str(), QByteArray::fromStdString(value));
}

TemporaryEnvironmentVariable::~TemporaryEnvironmentVariable() {
    qunsetenv(name_.c_str());
}

}  // namespace murmika::platform::qt
