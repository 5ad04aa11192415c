/*
 * Checks that a cursor encoded from a three-string directory position decodes back to the same
 * position, and that decode answers nullopt for altered, foreign or made-up input.
 */
#include <gtest/gtest.h>

#include "members/directory_cursor.hpp"

namespace {

using murmika::members::DirectoryCursorCodec;
using murmika::members::DirectoryPosition;

// Repeats one byte through the key, so equal fills give codecs with equal keys, while 7 and 8 give
// different ones.
DirectoryCursorCodec::Key key_of(unsigned char fill) {
    DirectoryCursorCodec::Key key{};
    key.fill(fill);
    return key;
}

TEST(DirectoryCursor, RoundTripsIncludingUnicodeNames) {
    const DirectoryCursorCodec codec(key_of(7));
    for (const DirectoryPosition& p :
         {DirectoryPosition{"s1", "ayşe", "u-42"}, DirectoryPosition{"s", "", "u"},
          DirectoryPosition{"s1", "name with spaces & <tags>", "0"}}) {
        const auto cursor = codec.encode(p);
        EXPECT_EQ(cursor.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << "cursor must be URL-safe: " << cursor;
        EXPECT_EQ(codec.decode(cursor), p);
    }
}

TEST(DirectoryCursor, RefusesForgedTamperedAndForeignCursors) {
    const DirectoryCursorCodec codec(key_of(7));
    const DirectoryCursorCodec other(key_of(8));
    const std::string good = codec.encode({"s1", "bob", "u2"});

    std::string flipped = good;
    // Swapping in B when the character is already A guarantees a real change.
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';

    for (const std::string& bad :
         {std::string{}, std::string("not a cursor"), std::string("!!!!"), flipped,
          good.substr(0, good.size() - 2), other.encode({"s1", "bob", "u2"}),
          std::string(5000, 'A'), std::string("' OR 1=1 --")}) {
        EXPECT_EQ(codec.decode(bad), std::nullopt) << bad;
    }
}

TEST(DirectoryCursor, RandomKeysDiffer) {
    // Each call must draw its own key, so b cannot decode a cursor from a.
    const auto a = DirectoryCursorCodec::with_random_key();
    const auto b = DirectoryCursorCodec::with_random_key();
    EXPECT_EQ(b.decode(a.encode({"s", "n", "u"})), std::nullopt);
}

}  // namespace
