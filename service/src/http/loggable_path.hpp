#pragma once

// A request path as the logs show it (the access log and the error lines): invite codes are
// bearer secrets (anyone holding one may join), so they are left out.

#include <string>
#include <string_view>

namespace murmika::http {

std::string loggable_path(std::string_view path);

}  // namespace murmika::http
