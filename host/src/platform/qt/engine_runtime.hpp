#pragma once
// Points the web engine at the Qt runtime the program was loaded with; called before the
// QApplication exists.
#include <memory>
#include <vector>

#include "platform/qt/temporary_environment.hpp"

namespace murmika::platform::qt {

using EngineEnvironment = std::vector<std::unique_ptr<TemporaryEnvironmentVariable>>;

// Names the engine's helper process, resources and locales inside the runtime that holds the
// loaded Qt Core, for each one the user has not named. The engine reads them while it starts its
// first processes; drop the result once the first page has loaded. A relocatable Qt would find
// the same files by itself; naming them keeps the folder replaceable by any Qt 6 build of the
// same layout, as the LGPL intends, and keeps the engine off another Qt's files.
EngineEnvironment point_engine_at_loaded_runtime();

}  // namespace murmika::platform::qt
