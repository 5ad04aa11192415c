#pragma once

// What a custom emoji may be: its name, its image type and how many a server may hold.

#include <cstdint>
#include <string>
#include <string_view>

namespace murmika::emojis {

inline constexpr std::size_t kMaxEmojiNameLength = 32;
inline constexpr std::int64_t kMaxEmojiImageBytes = 512 * 1024;
inline constexpr std::int64_t kMaxEmojisPerServer = 100;
inline constexpr const char* kEmojiUploadPurpose = "server-emoji";

// The trimmed name; 400 "moderation.emoji_name_invalid" when it is empty, longer than 32
// characters or holds control characters.
std::string valid_emoji_name(std::string_view raw);

// PNG, GIF and WebP only (case-insensitive, parameters ignored).
bool is_emoji_image_type(std::string_view content_type);

}  // namespace murmika::emojis
