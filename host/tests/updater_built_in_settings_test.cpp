/*
 * Checks that the built-in update address and public key are exactly the values the build defines
 * as macros.
 */
#include <gtest/gtest.h>

#include "updater/built_in_update_settings.hpp"

namespace murmika::updater {
namespace {

TEST(BuiltInUpdateSettings, AnswerTheBuildSettings) {
    EXPECT_EQ(built_in_update_endpoint(), MURMIKA_UPDATE_MANIFEST_URL);
    EXPECT_EQ(built_in_update_public_key(), MURMIKA_UPDATE_PUBLIC_KEY);
}

}  // namespace
}  // namespace murmika::updater
