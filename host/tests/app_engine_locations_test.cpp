/*
 * Checks which Qt WebEngine variables are proposed for an application folder, given the parts that
 * exist in it and the variables the user has already set. The fixture gives each test an empty
 * temporary folder, and the tests build up as much of a runtime there as they need. The predicate
 * passed in stands for the environment, so the real one is not touched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/engine_locations.hpp"

namespace murmika::app {
namespace {

namespace fs = std::filesystem;

class EngineLocations : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep test programs running at the same time apart. A folder
        // left by an earlier run under the same name is cleared before use.
        root_ = fs::temp_directory_path() /
                ("murmika-engine-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The helper is a plain file with dummy text and the other two parts are empty folders, so the
    // tests rely on paths existing, not on their content.
    void make_runtime() {
        fs::create_directories(root_ / "libexec");
        std::ofstream(root_ / "libexec/QtWebEngineProcess") << "helper";
        fs::create_directories(root_ / "resources");
        fs::create_directories(root_ / "translations/qtwebengine_locales");
    }

    fs::path root_;
};

// Drops values and order, so comparisons do not depend on the order in which variables are
// returned.
std::set<std::string> names_of(const std::vector<EngineVariable>& variables) {
    std::set<std::string> names;
    for (const auto& variable : variables) names.insert(variable.name);
    return names;
}

TEST_F(EngineLocations, NamesEachPartOfTheRuntime) {
    make_runtime();
    const auto variables = engine_variables_to_set(root_, [](std::string_view) { return false; });
    ASSERT_EQ(variables.size(), 3u);
    for (const auto& variable : variables) {
        if (variable.name == "QTWEBENGINEPROCESS_PATH") {
            EXPECT_EQ(variable.value, (root_ / "libexec/QtWebEngineProcess").string());
        } else if (variable.name == "QTWEBENGINE_RESOURCES_PATH") {
            EXPECT_EQ(variable.value, (root_ / "resources").string());
        } else if (variable.name == "QTWEBENGINE_LOCALES_PATH") {
            EXPECT_EQ(variable.value, (root_ / "translations/qtwebengine_locales").string());
        } else {
            ADD_FAILURE() << "unexpected " << variable.name;
        }
    }
}

TEST_F(EngineLocations, TheUsersOwnSettingWins) {
    make_runtime();
    const auto variables = engine_variables_to_set(
        root_, [](std::string_view name) { return name == "QTWEBENGINEPROCESS_PATH"; });
    // The predicate claims the process path as already set, so that name must be absent while the
    // other two are still proposed.
    EXPECT_EQ(names_of(variables),
              (std::set<std::string>{"QTWEBENGINE_RESOURCES_PATH", "QTWEBENGINE_LOCALES_PATH"}));
}

TEST_F(EngineLocations, NothingForAFolderThatIsNoRuntime) {
    // The system's Qt: libraries in /usr/lib/<triplet>, the engine's files elsewhere.
    fs::create_directories(root_ / "lib");
    EXPECT_TRUE(engine_variables_to_set(root_, [](std::string_view) { return false; }).empty());
    fs::create_directories(root_ / "resources");
    // Each part is judged by itself: adding one resources folder yields one variable, without the
    // helper or the locales being there.
    EXPECT_EQ(names_of(engine_variables_to_set(root_, [](std::string_view) { return false; })),
              (std::set<std::string>{"QTWEBENGINE_RESOURCES_PATH"}));
}

}  // namespace
}  // namespace murmika::app
