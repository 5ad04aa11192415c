/*
 * Drives the command dispatcher and its argument reader with a fake platform in place of real
 * windows and dialogs. A helper turns the callback answer into a value that records the answering
 * thread, which lets the tests compare threads as well as texts. A table of bad arguments pins the
 * exact refusal messages; the remaining tests cover unknown commands, threading and how typed
 * arguments are read.
 */
#include "commands/command_dispatcher.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "platform_fakes.hpp"

namespace murmika::commands {
namespace {

using nlohmann::json;

// The thread is noted inside the callback, because the waiting side could no longer tell where the
// answer was given.
struct Answered {
    CommandAnswer answer;
    std::thread::id thread;
};

// Dispatches and waits for the single answer.
Answered dispatch_and_wait(CommandDispatcher& dispatcher, const std::string& name,
                           CommandArguments arguments) {
    // Lives on this stack frame and is captured by reference, which works because the function
    // waits for the answer before returning. A command that never answers would hang the test
    // here, and a second set_value on the same promise would throw.
    std::promise<Answered> promise;
    auto future = promise.get_future();
    dispatcher.dispatch(name, std::move(arguments), [&promise](CommandAnswer answer) {
        promise.set_value(Answered{std::move(answer), std::this_thread::get_id()});
    });
    return future.get();
}

struct ArgumentCase {
    const char* command;
    json arguments;
    const char* expected_error;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show a failing
// case as command and JSON instead of raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.command << ' ' << c.arguments;
}

class ArgumentRefusal : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentRefusal, NamesCommandAndKeyBeforeTheBodyRuns) {
    testing::FakePlatform platform;
    CommandDispatcher dispatcher(platform.context);
    const auto& param = GetParam();
    const auto result = dispatch_and_wait(dispatcher, param.command, {param.arguments, {}});
    EXPECT_FALSE(result.answer.ok);
    ASSERT_TRUE(result.answer.value.is_string());
    EXPECT_EQ(result.answer.value.get<std::string>(), param.expected_error);
    // The fake save dialog must not have been asked, which shows for the download cases that the
    // refusal came before any user interaction.
    EXPECT_TRUE(platform.save_dialog.asked.empty());
}

// The rows cover missing keys, null, wrong types, a byte out of range (256 does not fit u8) and
// arguments that are no object at all. In the nested braces, a list whose elements are all pairs
// starting with a string becomes a JSON object, while {1, 256} becomes an array; that is why the
// empty ones are spelled json::array() and json::object(). For the cut text, the half character is
// dropped whole before the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentRefusal,
    ::testing::Values(
        ArgumentCase{"download_attachment_to_path",
                     {{"url", "https://a.example/f"}},
                     "invalid args `fileName` for command `download_attachment_to_path`: command "
                     "download_attachment_to_path missing required key fileName"},
        ArgumentCase{"download_attachment_to_path",
                     {{"url", nullptr}, {"fileName", "a.txt"}},
                     "invalid args `url` for command `download_attachment_to_path`: invalid "
                     "type: null, expected a string"},
        ArgumentCase{"open_external_url",
                     {{"url", 5}},
                     "invalid args `url` for command `open_external_url`: invalid type: integer "
                     "`5`, expected a string"},
        ArgumentCase{"sync_tray_menu_state",
                     {{"isAuthenticated", "yes"}, {"presencePreference", "online"}},
                     "invalid args `isAuthenticated` for command `sync_tray_menu_state`: invalid "
                     "type: string \"yes\", expected a boolean"},
        ArgumentCase{"sync_tray_menu_state",
                     {{"isAuthenticated", true}},
                     "invalid args `presencePreference` for command `sync_tray_menu_state`: "
                     "command sync_tray_menu_state missing required key presencePreference"},
        ArgumentCase{"upload_presigned_post",
                     {{"url", "https://a.example"},
                      {"fields", {{"key", 1}}},
                      {"fileName", "a"},
                      {"fileBytes", json::array()}},
                     "invalid args `fields` for command `upload_presigned_post`: invalid type: "
                     "integer `1`, expected a string"},
        ArgumentCase{"upload_presigned_post",
                     {{"url", "https://a.example"},
                      {"fields", json::object()},
                      {"fileName", "a"},
                      {"fileBytes", {1, 256}}},
                     "invalid args `fileBytes` for command `upload_presigned_post`: invalid "
                     "value: integer `256`, expected u8"},
        // The quoted text is cut at 40 bytes, here inside a two-byte character.
        ArgumentCase{"sync_tray_menu_state",
                     {{"isAuthenticated", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii\u078f"},
                      {"presencePreference", "online"}},
                     "invalid args `isAuthenticated` for command `sync_tray_menu_state`: invalid "
                     "type: string \"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii…\", expected a "
                     "boolean"},
        ArgumentCase{"check_for_app_update",
                     {{"manifestUrl", "x"}, {"publicKey", false}},
                     "invalid args `publicKey` for command `check_for_app_update`: invalid type: "
                     "boolean `false`, expected a string"},
        ArgumentCase{"install_app_update", json::array(),
                     "invalid args `manifestUrl` for command `install_app_update`: invalid type: "
                     "sequence, expected a map"}));

TEST(CommandDispatcher, UnknownCommandIsAnsweredAsNotFound) {
    testing::FakePlatform platform;
    CommandDispatcher dispatcher(platform.context);
    const auto result = dispatch_and_wait(dispatcher, "format_disk", {});
    EXPECT_FALSE(result.answer.ok);
    EXPECT_EQ(result.answer.value, json("command format_disk not found"));
    // The name list must agree with what dispatch accepts, so both are checked for the same
    // unknown name.
    EXPECT_FALSE(CommandDispatcher::is_command("format_disk"));
    EXPECT_TRUE(CommandDispatcher::is_command("install_app_update"));
}

TEST(CommandDispatcher, TraySyncAnswersBeforeReturningOnTheCallingThread) {
    testing::FakePlatform platform;
    CommandDispatcher dispatcher(platform.context);
    // Filled by reference from the callback without any waiting: if the answer came later, the
    // optional would still be empty when dispatch returns and the assertion would stop the test.
    std::optional<std::thread::id> answered_on;
    dispatcher.dispatch("sync_tray_menu_state",
                        {{{"isAuthenticated", true}, {"presencePreference", "online"}}, {}},
                        [&](CommandAnswer) { answered_on = std::this_thread::get_id(); });
    ASSERT_TRUE(answered_on.has_value());
    EXPECT_EQ(*answered_on, std::this_thread::get_id());
}

TEST(CommandDispatcher, OtherCommandsRunAsTasksOffTheCallingThread) {
    testing::FakePlatform platform;
    CommandDispatcher dispatcher(platform.context);
    // No browser may start from a unit test: the opener is one that cannot run.
    ::setenv("MURMIKA_URL_OPENER", "/nonexistent/murmika-opener", 1);
    // The opener variable is set before the dispatch and removed after the answer has arrived, so
    // it covers the whole time the task runs and does not leak into later tests.
    const auto result =
        dispatch_and_wait(dispatcher, "open_external_url", {{{"url", "ftp://a.example"}}, {}});
    ::unsetenv("MURMIKA_URL_OPENER");
    // The thread is what matters here. The answer just has to be a string; its wording and the ok
    // flag are left open.
    EXPECT_NE(result.thread, std::this_thread::get_id());
    EXPECT_TRUE(result.answer.value.is_string());
}

TEST(ArgumentReader, BytesFromTheBridgeWinOverTheJsonValue) {
    // The same key is filled in both places, and the JSON side holds a string, which is no list of
    // bytes. Reading 0, 1, 255 therefore shows that the bridge's bytes were used.
    CommandArguments arguments{{{"fileBytes", "ignored"}}, {{"fileBytes", {0, 1, 255}}}};
    ArgumentReader read("upload_presigned_post", arguments);
    const auto bytes = read.take_bytes("fileBytes");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes{0, 1, 255}));
    EXPECT_TRUE(arguments.bytes.empty());  // moved out, not copied
}

TEST(ArgumentReader, ReadsEveryTypeByExactKey) {
    CommandArguments arguments{
        {{"text", "t"}, {"flag", false}, {"map", {{"a", "b"}}}, {"list", {0, 7, 255}}}, {}};
    // The command name given here is free text for the reader and need not be a registered
    // command.
    ArgumentReader read("c", arguments);
    EXPECT_EQ(*read.text("text"), "t");
    EXPECT_FALSE(*read.boolean("flag"));
    EXPECT_EQ(read.text_map("map")->at("a"), "b");
    EXPECT_EQ(*read.take_bytes("list"), (Bytes{0, 7, 255}));
    // A second read of the same key still gives three bytes: a JSON list is converted and left in
    // place, unlike bytes from the bridge, which are gone after the first read.
    EXPECT_TRUE(read.take_bytes("list")->size() == 3);
    EXPECT_FALSE(read.text("Text"));  // keys are exact, not case-folded
}

}  // namespace
}  // namespace murmika::commands
