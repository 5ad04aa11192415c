#pragma once
// Which release of a manifest fits this build: the platform key ("linux-x86_64",
// "darwin-aarch64"), tried first with the package kind appended when the build knows it.
#include <optional>
#include <string>
#include <vector>

namespace murmika::updater {

struct UpdateTarget {
    std::string os;    // "linux", "darwin"
    std::string arch;  // "x86_64", "aarch64"
    std::optional<std::string> package_kind;
};

// The running build. Linux builds are unpacked directories with no package kind of their own.
UpdateTarget current_update_target();

// Keys to look up, most specific first.
std::vector<std::string> platform_keys(const UpdateTarget& target);

}  // namespace murmika::updater
