/*
 * Exercises the two halves of an update: checking a minisign signature, and unpacking an archive
 * and swapping it in for the installed application folder. The signature tests use key pairs that
 * SigningKey creates, while the archive tests hand the output of make_tar_gz straight to
 * install_update_archive, with no signature involved. Each ArchiveInstall test starts from a
 * temporary root holding an application that reads "old program", so a refusal is proved by
 * comparing the whole root with that state. Two tests pass their own SwapOperations to make chosen
 * steps fail, and the start-up tests run recover_interrupted_update on what an interrupted swap
 * leaves behind.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "updater/archive_install.hpp"
#include "updater/minisign.hpp"
#include "updater_test_support.hpp"

namespace murmika::updater {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveMember;
using testing::make_tar_gz;
using testing::read_text_file;
using testing::SigningKey;
using Kind = ArchiveMember::Kind;

// A view, not a copy: the string has to outlive the call. Passing a temporary such as data + "!"
// works because it lives until the end of the full expression.
std::span<const std::byte> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

TEST(Minisign, VerifiesBothSignatureKindsAndRefusesTampering) {
    const SigningKey key;
    const SigningKey other;
    const std::string data = "update archive bytes";
    auto public_key = parse_minisign_public_key(key.public_key());
    ASSERT_TRUE(public_key) << public_key.error();

    // With false the tool signs in its current format, with true in the older one. Each must
    // accept its own data, refuse the data with one byte added, and refuse a key from another
    // pair.
    for (bool legacy : {false, true}) {
        const std::string signature = key.sign(data, legacy);
        EXPECT_TRUE(verify_minisign(*public_key, signature, bytes_of(data))) << legacy;
        EXPECT_FALSE(verify_minisign(*public_key, signature, bytes_of(data + "!"))) << legacy;
        auto foreign = parse_minisign_public_key(other.public_key());
        ASSERT_TRUE(foreign);
        EXPECT_FALSE(verify_minisign(*foreign, signature, bytes_of(data))) << legacy;
    }

    // A trusted comment changed after signing.
    const auto decode = [](const std::string& b64) {
        // Decoded bytes take less room than their base64 text, so a buffer of the text's length is
        // large enough. It is cut to the length that was really written.
        std::string out(b64.size(), '\0');
        std::size_t length = 0;
        sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), b64.data(),
                          b64.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
        out.resize(length);
        return out;
    };
    std::string file = decode(key.sign(data));
    // The leading newline matters: without it the search would stop inside "untrusted comment: "
    // on the first line. The pattern is 18 characters long, so at is the first character of the
    // comment itself.
    const auto at = file.find("\ntrusted comment: ") + 18;
    // Picks a replacement that differs from what is there, so the file really changes; here the
    // "m" of "murmika test release" becomes "X". The signed data stays the same, so the refusal
    // must come from the comment.
    file[at] = file[at] == 'X' ? 'Y' : 'X';
    EXPECT_FALSE(verify_minisign(*public_key, testing::to_base64(file), bytes_of(data)));

    EXPECT_FALSE(verify_minisign(*public_key, "bm90IGEgc2lnbmF0dXJl", bytes_of(data)));
    // "%" is not a base64 character, so this input cannot even be decoded.
    EXPECT_FALSE(verify_minisign(*public_key, "%%%", bytes_of(data)));
}

TEST(Minisign, ReadsTheKeyFileOrItsKeyLine) {
    const SigningKey key;
    const std::string file = [&] {
        std::string out(key.public_key().size(), '\0');
        std::size_t length = 0;
        sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                          key.public_key().data(), key.public_key().size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL);
        out.resize(length);
        return out;
    }();
    // The key is the second line of the file. Its 56 characters are base64 for 42 bytes: a 2-byte
    // algorithm mark, an 8-byte key id and the 32-byte key.
    const std::string key_line = file.substr(file.find('\n') + 1, 56);
    auto from_file = parse_minisign_public_key(key.public_key());
    auto from_line = parse_minisign_public_key(key_line);
    ASSERT_TRUE(from_file && from_line);
    EXPECT_EQ(from_file->key, from_line->key);
    // Pins the length of the encoded key file: 112 to 114 bytes make 38 groups of four characters,
    // which is 152.
    EXPECT_EQ(key.public_key().size(), 152u);
    EXPECT_FALSE(parse_minisign_public_key("not a key"));
    // This has the two-line shape of a key file, but four base64 characters hold just three bytes,
    // far short of the 42 a key needs.
    EXPECT_FALSE(parse_minisign_public_key(testing::to_base64("untrusted comment: x\nAAAA\n")));
}

class ArchiveInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep roots apart when several tests or test runs work
        // at the same time.
        root_ = fs::temp_directory_path() /
                ("murmika-install-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "murmika");
        std::ofstream(root_ / "murmika" / "murmika") << "old program";
        target_ = {root_ / "murmika", "murmika", {}};
    }
    void TearDown() override { fs::remove_all(root_); }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            names.push_back(fs::relative(entry.path(), root_).string());
        }
        // Directory iteration has no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    void expect_untouched() const {
        // The comparison is exact and includes dot names, so a staging or kept folder left behind
        // fails it just as a missing program does.
        EXPECT_EQ(listing(), (std::vector<std::string>{"murmika", "murmika/murmika"}));
        EXPECT_EQ(read_text_file(root_ / "murmika" / "murmika"), "old program");
    }

    fs::path root_;
    InstallTarget target_;
};

TEST_F(ArchiveInstall, ReplacesTheApplicationFolder) {
    // The archive's top folder carries a version in its name, yet its contents must end up
    // directly in root_/murmika. A symlink target is relative to the link's own folder
    // ("libx.so.1"), while a hard link names its target by the full path in the archive.
    const std::string archive = make_tar_gz({
        {Kind::Folder, "murmika-0.2.0/", "", 0755},
        {Kind::File, "murmika-0.2.0/murmika", "new program", 0755},
        {Kind::Folder, "murmika-0.2.0/lib", "", 0755},
        {Kind::File, "murmika-0.2.0/lib/libx.so.1", "library", 0644},
        {Kind::Symlink, "murmika-0.2.0/lib/libx.so", "libx.so.1"},
        {Kind::Symlink, "murmika-0.2.0/lib/up", "../murmika"},
        {Kind::Hardlink, "murmika-0.2.0/murmika-copy", "murmika-0.2.0/murmika"},
        {Kind::File, "murmika-0.2.0/setuid", "x", 04755},
    });
    const auto installed = install_update_archive(bytes_of(archive), target_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_text_file(root_ / "murmika" / "murmika"), "new program");
    // Reads through the symlink, so this also proves that the link was created and points at the
    // unpacked library.
    EXPECT_EQ(read_text_file(root_ / "murmika" / "lib" / "libx.so"), "library");
    EXPECT_EQ(read_text_file(root_ / "murmika" / "murmika-copy"), "new program");
    const auto perms = fs::status(root_ / "murmika" / "murmika").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    // The member was packed with mode 04755; the set-user-id bit must be gone after unpacking.
    EXPECT_EQ(fs::status(root_ / "murmika" / "setuid").permissions() & fs::perms::set_uid,
              fs::perms::none);
    // Nothing left beside the application folder.
    for (const auto& entry : fs::directory_iterator(root_)) {
        EXPECT_EQ(entry.path().filename(), "murmika");
    }
}

TEST_F(ArchiveInstall, RefusesHostileArchivesAndChangesNothing) {
    // Goes into all but the last three cases, so that those are refused for their bad member and
    // not because the program is missing.
    const ArchiveMember program{Kind::File, "app/murmika", "new", 0755};
    struct Case {
        const char* name;
        std::vector<ArchiveMember> members;
    };
    // The chained cases show why a link cannot be judged by its text alone. Read as text, app/esc
    // pointing to "sub/up/../.." ends at app. Once app/sub/up points to "..", sub/up is app
    // itself, and the two further steps end two levels above it. The reversed order covers an
    // outer link that is unpacked before the inner one exists.
    const std::vector<Case> cases = {
        {"absolute path", {program, {Kind::File, "/tmp/murmika-owned", "x"}}},
        {"dot-dot", {program, {Kind::File, "app/../../murmika-owned", "x"}}},
        {"dot-dot at start", {{Kind::File, "../murmika-owned", "x"}, program}},
        {"absolute link", {program, {Kind::Symlink, "app/etc", "/etc"}}},
        {"link leading out", {program, {Kind::Symlink, "app/out", "../../.."}}},
        {"write through a link",
         {program, {Kind::Symlink, "app/dir", "."}, {Kind::File, "app/dir/../../owned", "x"}}},
        {"chained links",
         {program,
          {Kind::Symlink, "app/sub/up", ".."},
          {Kind::Symlink, "app/esc", "sub/up/../.."}}},
        {"chained links, outer one first",
         {program,
          {Kind::Symlink, "app/esc", "sub/up/../.."},
          {Kind::Symlink, "app/sub/up", ".."}}},
        {"hard link through a link",
         {program,
          {Kind::Symlink, "app/here", "."},
          {Kind::Hardlink, "app/h", "app/here/murmika"}}},
        {"hard link out", {program, {Kind::Hardlink, "app/passwd", "/etc/passwd"}}},
        {"hard link up", {program, {Kind::Hardlink, "app/x", "../outside"}}},
        {"device file", {program, {Kind::CharDevice, "app/null", ""}}},
        {"fifo", {program, {Kind::Fifo, "app/pipe", ""}}},
        {"two top folders", {program, {Kind::File, "other/file", "x"}}},
        {"no program", {{Kind::File, "app/readme", "x"}}},
        {"file at top", {{Kind::File, "murmika", "x"}}},
        {"empty", {}},
    };
    // All cases share one target, which works because each has to leave the root exactly as it
    // found it.
    for (const auto& c : cases) {
        const auto result = install_update_archive(bytes_of(make_tar_gz(c.members)), target_);
        EXPECT_FALSE(result) << c.name;
        expect_untouched();
    }
    // The "absolute path" case names this file, which lies outside root_ where expect_untouched
    // would not see it.
    EXPECT_FALSE(fs::exists("/tmp/murmika-owned"));
    EXPECT_FALSE(install_update_archive(bytes_of("definitely not a tar.gz"), target_));
    expect_untouched();
}

TEST_F(ArchiveInstall, SwapSurvivesAFailureAtEachStep) {
    const std::string archive = make_tar_gz({{Kind::File, "app/murmika", "new", 0755}});
    struct Case {
        const char* name;
        bool exchange_supported;
        bool exchange_fails;
        int failing_rename;  // 1: old folder aside, 2: new folder in, 3: old folder back; 0: none
        bool installed;
    };
    // A failed exchange falls back to the two renames when it is reported as unsupported, and
    // otherwise ends the update. In the third case rename 1 moves the old folder aside, rename 2
    // fails, and rename 3 brings the old folder back, so the root looks untouched.
    const Case cases[] = {
        {"exchange fails", true, true, 0, false},
        {"no exchange, moving the old folder aside fails", false, true, 1, false},
        {"no exchange, moving the new folder in fails", false, true, 2, false},
        {"no exchange, two renames", false, true, 0, true},
    };
    for (const auto& c : cases) {
        int renames = 0;
        SwapOperations swap;
        swap.exchange = [&](const fs::path& a, const fs::path& b) -> Result<Ok, ExchangeFailure> {
            // The first field tells the installer that exchanging is not supported here, which is
            // what opens the way to the renames.
            if (c.exchange_fails) return fail(ExchangeFailure{!c.exchange_supported, "refused"});
            return exchange_paths(a, b);
        };
        swap.rename = [&](const fs::path& from, const fs::path& to) {
            // Calls are counted from 1, so a failing_rename of 0 never matches and every rename is
            // really carried out.
            if (++renames == c.failing_rename) return Result<Ok>(fail("disk went away"));
            return rename_path(from, to);
        };
        const auto result = install_update_archive(bytes_of(archive), target_, swap);
        EXPECT_EQ(static_cast<bool>(result), c.installed) << c.name;
        if (c.installed) {
            EXPECT_EQ(listing(), (std::vector<std::string>{"murmika", "murmika/murmika"}));
            EXPECT_EQ(read_text_file(root_ / "murmika" / "murmika"), "new");
            // Restores the starting content, so that a case placed after a successful one can
            // still be checked with expect_untouched.
            std::ofstream(root_ / "murmika" / "murmika") << "old program";
        } else {
            expect_untouched();
        }
    }
}

TEST_F(ArchiveInstall, AFolderKeptAsideIsPutBackOnTheNextStart) {
    const std::string archive = make_tar_gz({{Kind::File, "app/murmika", "new", 0755}});
    SwapOperations swap;
    swap.exchange = [](const fs::path&, const fs::path&) -> Result<Ok, ExchangeFailure> {
        return fail(ExchangeFailure{true, "not supported here"});
    };
    int renames = 0;
    swap.rename = [&](const fs::path& from, const fs::path& to) {
        // The first rename moves the old folder aside. The second, bringing the new folder in,
        // fails, and so does every later one, including the attempt to put the old folder back.
        // That leaves no application folder at all.
        if (++renames >= 2) return Result<Ok>(fail("disk went away"));
        return rename_path(from, to);
    };
    const auto result = install_update_archive(bytes_of(archive), target_, swap);
    ASSERT_FALSE(result);
    ASSERT_FALSE(fs::exists(root_ / "murmika"));
    fs::path kept;
    // Keeps the last entry seen, so it relies on the kept folder being the one thing left in
    // root_.
    for (const auto& entry : fs::directory_iterator(root_)) kept = entry.path();
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    ASSERT_EQ(kept.filename().string().rfind(".murmika.previous-", 0), 0u) << kept;
    // With the application folder gone, the error has to tell the user where the old program is.
    EXPECT_NE(result.error().find(kept.string()), std::string::npos) << result.error();

    // The program is started from the kept folder: the application folder comes back.
    const auto recovered = recover_interrupted_update({kept, "murmika", {}});
    ASSERT_TRUE(recovered) << recovered.error();
    // The result holds the restored folder, or no value when there was nothing to restore;
    // value_or("") turns the latter into an empty path, which fails the comparison.
    EXPECT_EQ(recovered->value_or(""), root_ / "murmika");
    expect_untouched();
}

TEST_F(ArchiveInstall, StartUpRemovesLeftoversButKeepsAnIntactApplication) {
    fs::create_directories(root_ / ".murmika.update-0123456789ab" / "app");
    fs::create_directories(root_ / ".murmika.previous-0123456789ab");
    // Belongs to an application of another name, so the clean-up for murmika must leave it in
    // place.
    fs::create_directories(root_ / ".other.previous-0123456789ab");
    const auto recovered = recover_interrupted_update(target_);
    ASSERT_TRUE(recovered);
    // Success without a value means that no folder had to be put back.
    EXPECT_FALSE(recovered->has_value());
    EXPECT_EQ(listing(), (std::vector<std::string>{".other.previous-0123456789ab", "murmika",
                                                   "murmika/murmika"}));

    // A kept folder whose application folder exists again is left alone.
    fs::create_directories(root_ / ".murmika.previous-0123456789ab");
    // Here the folder that the clean-up removed above is passed as the application folder itself,
    // as when the program runs from it. It must then neither be deleted nor moved over the intact
    // application.
    const auto kept =
        recover_interrupted_update({root_ / ".murmika.previous-0123456789ab", "murmika", {}});
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->has_value());
    EXPECT_TRUE(fs::exists(root_ / ".murmika.previous-0123456789ab"));
}

TEST_F(ArchiveInstall, LeavesTheUsersDataAlone) {
    const std::string archive = make_tar_gz({{Kind::File, "app/murmika", "new", 0755}});
    // The web engine profile in a folder of its own: replaced application, profile as it was.
    const fs::path data = root_ / "data" / "murmika";
    fs::create_directories(data / "QtWebEngine" / "murmika");
    std::ofstream(data / "QtWebEngine" / "murmika" / "Local Storage") << "signed in";
    InstallTarget separate = target_;
    // The profile lies outside the folder being replaced, so the update may go ahead.
    separate.user_data = {data};
    const auto installed = install_update_archive(bytes_of(archive), separate);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_text_file(root_ / "murmika" / "murmika"), "new");
    EXPECT_EQ(read_text_file(data / "QtWebEngine" / "murmika" / "Local Storage"), "signed in");

    // The application installed where the profile lives: the update is refused.
    const fs::path shared = root_ / "murmika";
    // The first half of the test installed "new"; this puts the old text back so that the last
    // check can tell whether the refused update wrote anything.
    std::ofstream(shared / "murmika") << "old program";
    fs::create_directories(shared / "QtWebEngine");
    std::ofstream(shared / "QtWebEngine" / "profile") << "signed in";
    InstallTarget sharing = target_;
    // Now the data folder is the application folder, and swapping it would take the profile away
    // with the old program.
    sharing.user_data = {shared};
    const auto refused = install_update_archive(bytes_of(archive), sharing);
    ASSERT_FALSE(refused);
    // Makes sure the refusal is about the user's data and not some other failure.
    EXPECT_NE(refused.error().find("user's data"), std::string::npos);
    EXPECT_EQ(read_text_file(shared / "QtWebEngine" / "profile"), "signed in");
    EXPECT_EQ(read_text_file(shared / "murmika"), "old program");
}

// Run under AddressSanitizer by make test-sanitize: a refusal late in a multi-entry archive, after
// the member was renamed for unpacking, still names the member.
TEST_F(ArchiveInstall, NamesTheMemberItCannotUnpack) {
    // The bad member comes last, after valid ones and the link it goes through, so unpacking is
    // well under way when the refusal happens.
    const std::string archive = make_tar_gz({
        {Kind::Folder, "app/", "", 0755},
        {Kind::File, "app/murmika", "new", 0755},
        {Kind::File, "app/readme", "text", 0644},
        {Kind::Symlink, "app/dir", "."},
        {Kind::File, "app/dir/written-through-a-link", "x", 0644},
    });
    const auto result = install_update_archive(bytes_of(archive), target_);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("app/dir/written-through-a-link"), std::string::npos)
        << result.error();
    expect_untouched();
}

}  // namespace
}  // namespace murmika::updater
