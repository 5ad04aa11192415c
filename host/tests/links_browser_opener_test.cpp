#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "links/browser_opener.hpp"

namespace murmika::links {
namespace {

namespace fs = std::filesystem;

// Points MURMIKA_URL_OPENER at a script that records its arguments, one file per call.
class OpenerStub : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("murmika-opener-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        const fs::path script = dir_ / "opener";
        // Written aside and renamed, so a reader never sees half a record.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << dir_.string()
                              << "/part-$$\" && mv \"" << dir_.string() << "/part-$$\" \""
                              << dir_.string() << "/call-$$\"\n";
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("MURMIKA_URL_OPENER", script.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("MURMIKA_URL_OPENER");
        fs::remove_all(dir_);
    }
    std::vector<std::string> wait_for_calls(std::size_t count) const {
        for (int i = 0; i < 500; ++i) {
            std::vector<std::string> calls;
            for (const auto& entry : fs::directory_iterator(dir_)) {
                if (entry.path().filename().string().rfind("call-", 0) != 0) continue;
                std::stringstream text;
                text << std::ifstream(entry.path()).rdbuf();
                calls.push_back(text.str());
            }
            if (calls.size() >= count) return calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    fs::path dir_;
};

TEST_F(OpenerStub, PassesTheUrlAsOneArgumentWithoutAShell) {
    const std::string url = "https://example.com/a%20b?x=1&y=$(touch%20pwned);rm";
    ASSERT_TRUE(open_url_in_default_browser(url));
    const auto calls = wait_for_calls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenerStub, SeveralCallsDoNotWaitForEachOther) {
    ASSERT_TRUE(open_url_in_default_browser("https://example.com/1"));
    ASSERT_TRUE(open_url_in_default_browser("https://example.com/2"));
    EXPECT_EQ(wait_for_calls(2).size(), 2u);
}

TEST(BrowserOpener, ReportsAnOpenerThatCannotStart) {
    ::setenv("MURMIKA_URL_OPENER", "/nonexistent/murmika-opener", 1);
    const auto result = open_url_in_default_browser("https://example.com/");
    ::unsetenv("MURMIKA_URL_OPENER");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kBrowserStartFailed);
}

TEST(BrowserOpener, DefaultsToTheDesktopOpener) {
    ::unsetenv("MURMIKA_URL_OPENER");
    EXPECT_EQ(url_opener_program(), "xdg-open");
}

}  // namespace
}  // namespace murmika::links
