#pragma once
// Which pages may capture the microphone and the screen: only the app's own documents. A page the
// web view reaches any other way (a link opened inside it, a redirect) is refused.
#include <string_view>

#include "app/app_identity.hpp"

namespace murmika::app {

constexpr bool may_capture_media(std::string_view scheme, std::string_view host) {
    return scheme == kDocumentScheme && host == kDocumentHost;
}

}  // namespace murmika::app
