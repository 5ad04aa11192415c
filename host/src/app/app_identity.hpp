#pragma once
// The application's identity and the names the host shows to the system and the page.
#include <string_view>

namespace murmika::app {

inline constexpr std::string_view kProductName = "Murmika";
inline constexpr std::string_view kVersion = MURMIKA_VERSION;
inline constexpr std::string_view kIdentifier = "com.vorn.murmika.beta";
// Desktop links handed to the application by the system ("murmika://invite/abc").
inline constexpr std::string_view kDeepLinkScheme = "murmika";
// The host's own secure scheme serving the embedded client documents.
inline constexpr std::string_view kDocumentScheme = "murmika-app";
inline constexpr std::string_view kDocumentHost = "localhost";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kShellName = "murmika-shell";

// Host events sent by the shell itself (the host's own areas add theirs).
inline constexpr std::string_view kDeepLinkEvent = "murmika://deep-link";
inline constexpr std::string_view kWindowFocusEvent = "murmika://window-focus-changed";
inline constexpr std::string_view kWindowResizeEvent = "murmika://window-resized";
inline constexpr std::string_view kNotificationActionEvent = "murmika://notification-action";
inline constexpr std::string_view kGlobalShortcutEvent = "murmika://global-shortcut";

}  // namespace murmika::app
