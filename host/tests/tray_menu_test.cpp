/*
 * Builds the tray menu, checks its starting look, and then checks how the client's sign-in state
 * and presence are copied onto it. TrayMenuState refers to the same entries as the menu it was
 * made from, so changes made through one are visible through the other. Fake native entries make
 * chosen updates fail, which shows the order of the steps and what is left behind when one stops.
 */
#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/host_log.hpp"
#include "tray/tray_menu_state.hpp"

namespace murmika::tray {
namespace {

// A plain copy of one entry's visible state, so that a whole menu can be compared in a single
// expectation.
struct Row {
    MenuEntryKind kind;
    std::string id;
    std::string label;
    bool enabled;
    bool checked;
};

// Walks depth first: a submenu's row comes directly before the rows of its children.
std::vector<Row> rows_of(const std::vector<std::shared_ptr<MenuEntry>>& entries) {
    std::vector<Row> rows;
    for (const auto& e : entries) {
        rows.push_back({e->kind(), e->id(), e->label(), e->enabled(), e->checked()});
        for (const auto& child : rows_of(e->children())) rows.push_back(child);
    }
    return rows;
}

// Lives in the same namespace as Row so that the comparison of two vectors finds it by
// argument-dependent lookup.
bool operator==(const Row& a, const Row& b) {
    return a.kind == b.kind && a.id == b.id && a.label == b.label && a.enabled == b.enabled &&
           a.checked == b.checked;
}

// Names every checked item, with a space after each, so two marks at once give "online dnd " and
// no mark gives an empty text.
std::string checked_presence(const TrayMenuState& state) {
    std::string checked;
    if (state.online_item->checked()) checked += "online ";
    if (state.idle_item->checked()) checked += "idle ";
    if (state.dnd_item->checked()) checked += "dnd ";
    if (state.offline_item->checked()) checked += "offline ";
    return checked;
}

// Collects the host's warnings for one test.
class LogCapture {
  public:
    LogCapture() {
        // The sink holds this object's address, so the capture must stay in place until its
        // destructor puts the previous sink back.
        previous_ = set_log_sink([this](std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { set_log_sink(previous_); }
    std::vector<std::string> lines;

  private:
    LogSink previous_;
};

// A native entry whose changes can be made to fail.
class FakeNative : public NativeMenuEntry {
  public:
    Result<Ok> set_enabled(bool) override { return broken ? fail("gone") : Result<Ok>(Ok{}); }
    Result<Ok> set_checked(bool) override { return broken ? fail("gone") : Result<Ok>(Ok{}); }
    bool broken = false;
};

TEST(TrayMenu, StartsWithTheSignedOutLook) {
    const TrayMenu menu = build_tray_menu();
    using K = MenuEntryKind;
    // Signed out means that the submenu and logout are disabled. The presence items inside stay
    // enabled themselves; their parent is what blocks them.
    const std::vector<Row> expected{
        {K::Item, "show", "Murmika'i Göster", true, false},
        {K::Submenu, "", "Durum değiştir", false, false},
        {K::CheckItem, "presence_online", "Çevrim içi", true, true},
        {K::CheckItem, "presence_idle", "Dışarıda", true, false},
        {K::CheckItem, "presence_dnd", "Meşgul", true, false},
        {K::CheckItem, "presence_offline", "Çevrim dışı", true, false},
        {K::Separator, "", "", true, false},
        {K::Item, "logout", "Çıkış yap", false, false},
        {K::Item, "quit", "Uygulamayı kapat", true, false},
    };
    EXPECT_EQ(rows_of(menu.entries), expected);
    // Many menu toolkits read an ampersand as the mark of a shortcut letter and would not show it.
    for (const auto& row : expected) EXPECT_EQ(row.label.find('&'), std::string::npos);
}

TEST(TrayMenuState, SyncMirrorsTheClientState) {
    struct Case {
        bool authenticated;
        const char* presence;
        const char* checked;
        const char* warning;  // empty when none is expected
    };
    // The presence is applied even when signed out. An unknown value, including a known one in
    // other letter case, falls back to online with a warning; quotes and line breaks in it are
    // escaped, so the warning stays on one line.
    const Case cases[] = {
        {true, "online", "online ", ""},
        {true, "idle", "idle ", ""},
        {false, "dnd", "dnd ", ""},
        {true, "offline", "offline ", ""},
        {true, "away", "online ", "unknown presence preference received: \"away\""},
        {true, "DND", "online ", "unknown presence preference received: \"DND\""},
        {true, "", "online ", "unknown presence preference received: \"\""},
        {true, "a\"b\n", "online ", "unknown presence preference received: \"a\\\"b\\n\""},
    };
    // One menu serves all cases, so each starts from the marks of the one before: "away" has to
    // clear offline as well as set online.
    const TrayMenu menu = build_tray_menu();
    const TrayMenuState state(menu);
    for (const auto& c : cases) {
        LogCapture log;
        ASSERT_TRUE(sync_tray_menu_state(state, c.authenticated, c.presence)) << c.presence;
        EXPECT_EQ(state.status_submenu->enabled(), c.authenticated);
        EXPECT_EQ(state.logout_item->enabled(), c.authenticated);
        EXPECT_EQ(checked_presence(state), c.checked) << c.presence;
        EXPECT_EQ(log.lines,
                  *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    // Show and quit are never touched.
    EXPECT_TRUE(menu.entries.front()->enabled());
    EXPECT_TRUE(menu.entries.back()->enabled());
}

TEST(TrayMenuState, StopsAtTheFirstMenuFailure) {
    const TrayMenu menu = build_tray_menu();
    const TrayMenuState state(menu);
    // Gives the failing change below a mark to clear, so that the steps before the failure can be
    // seen.
    ASSERT_TRUE(state.set_presence("idle"));
    auto broken = std::make_shared<FakeNative>();
    broken->broken = true;
    state.dnd_item->attach_native(broken);

    // online and idle are cleared, dnd fails, offline is never reached.
    state.offline_item->attach_native(std::make_shared<FakeNative>());
    EXPECT_FALSE(state.set_presence("offline"));
    // Nothing is rolled back: idle was already cleared, and the requested offline was not set.
    EXPECT_EQ(checked_presence(state), "");

    // The submenu and logout have no failing native entry here, so both are enabled before the
    // presence step fails.
    auto sync = sync_tray_menu_state(state, true, "dnd");
    ASSERT_FALSE(sync);
    EXPECT_EQ(sync.error(), kTrayUpdateFailed);

    // A failing submenu ends the sync before anything else changes.
    broken->broken = false;
    auto failing_submenu = std::make_shared<FakeNative>();
    failing_submenu->broken = true;
    state.status_submenu->attach_native(failing_submenu);
    EXPECT_FALSE(sync_tray_menu_state(state, false, "online"));
    // Still enabled from the earlier sync, although this call asked for signed out; logout was
    // therefore not reached.
    EXPECT_TRUE(state.logout_item->enabled());
    EXPECT_FALSE(state.online_item->checked());
}

}  // namespace
}  // namespace murmika::tray
