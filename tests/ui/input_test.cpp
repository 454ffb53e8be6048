#include "fixture.h"

#include "core/clock.h"
#include "ui/statusbar.h"

using namespace tarvo;

TEST_F(UiTest, PushFrontComesBeforeTypedKeys) {
    backend.script({'a', 'b'});
    ui.input.push_front(keys::kEsc);
    EXPECT_EQ(ui.input.next_key(), keys::kEsc);
    EXPECT_EQ(ui.input.read_key(), keys::kEsc);
    ui.input.push_front(std::vector<int>{'x', 'y'});
    EXPECT_EQ(ui.input.read_key(), 'x');
    EXPECT_EQ(ui.input.read_key(), 'y');
    EXPECT_EQ(ui.input.read_key(), 'a');
    EXPECT_EQ(ui.input.last_key(), 'a');
    EXPECT_EQ(ui.input.next_key(), 'b');
    EXPECT_EQ(ui.input.read_key(std::chrono::milliseconds(0)), 'b');
    EXPECT_EQ(ui.input.read_key(std::chrono::milliseconds(0)), 0);  // nothing waiting
}

TEST_F(UiTest, KeyBindingsStack) {
    std::vector<std::string> ran;
    ui.input.set_key(keys::kF2, [&](int) { ran.push_back("A"); });
    ui.input.push_key(keys::kF2, [&](int) { ran.push_back("B"); });
    backend.script({keys::kF2});
    EXPECT_EQ(ui.input.read_key(), keys::kF2);
    EXPECT_TRUE(ui.input.last_key_bound());
    ui.input.pop_key(keys::kF2);
    backend.script({keys::kF2});
    ui.input.read_key();
    // set_key hands back the action it replaces; restoring it brings it back.
    Input::KeyAction previous = ui.input.set_key(keys::kF2, [&](int) { ran.push_back("C"); });
    backend.script({keys::kF2});
    ui.input.read_key();
    ui.input.set_key(keys::kF2, previous);
    // An empty binding pushed silences the key for the while.
    ui.input.push_key(keys::kF2, {});
    backend.script({keys::kF2});
    ui.input.read_key();
    EXPECT_FALSE(ui.input.last_key_bound());
    ui.input.pop_key(keys::kF2);
    backend.script({keys::kF2});
    ui.input.read_key();
    // INKEY-like reads do not run bindings.
    backend.script({keys::kF2});
    EXPECT_EQ(ui.input.read_key(Input::kForever, Input::Mode::Plain), keys::kF2);
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A", "C", "A"}));

    // A binding does not run again while it runs.
    int depth = 0, max_depth = 0;
    ui.input.set_key(keys::kF3, [&](int) {
        ++depth;
        max_depth = std::max(max_depth, depth);
        ui.input.read_key();
        --depth;
    });
    backend.script({keys::kF3, keys::kF3});
    ui.input.read_key();
    EXPECT_EQ(max_depth, 1);
}

TEST_F(UiTest, AfterKeyHooksAndTimedWaits) {
    std::vector<int> seen;
    const int id = ui.input.add_after_key_hook([&](int key) { seen.push_back(key); });
    backend.script({'a', keys::kEnter});
    ui.input.read_key();
    ui.input.read_key(Input::kForever, Input::Mode::Plain);
    ui.input.remove_after_key_hook(id);
    backend.script({'b'});
    ui.input.read_key();
    EXPECT_EQ(seen, (std::vector<int>{'a', keys::kEnter}));

    // A timed wait with nothing typed returns 0 after the time has passed.
    const std::int64_t start = tarvo::clock().monotonic_ms();
    EXPECT_EQ(ui.input.inkey(0.5), 0);
    EXPECT_EQ(tarvo::clock().monotonic_ms() - start, 500);
    // A key typed after 300 ms arrives within a 1 s wait.
    backend.script({Wait{300}, 'k'});
    EXPECT_EQ(ui.input.inkey(1.0), 'k');
    EXPECT_EQ(tarvo::clock().monotonic_ms() - start, 800);
}

TEST_F(UiTest, StatusBarTimerRefreshesActionParts) {
    int ticks = 0;
    LStatusBar& bar = LSBDRAW(ui, {"Pronto", ""});
    bar.addPart([&] { return "tick " + std::to_string(++ticks); }, 0);
    EXPECT_EQ(ticks, 1);
    backend.script({Wait{3500}, 'x'});
    EXPECT_EQ(ui.input.read_key(), 'x');
    EXPECT_EQ(ticks, 4);
    ASSERT_EQ(backend.last_chrome().status.size(), 3u);
    EXPECT_EQ(backend.last_chrome().status[0].text, "Pronto");
    EXPECT_EQ(backend.last_chrome().status[0].width, 6);
    EXPECT_EQ(backend.last_chrome().status[2].text, "tick 4");
}

TEST_F(UiTest, RunningOutOfScriptThrowsWithTheScreen) {
    ui.screen.write(12, 30, "TELA DE TESTE", 0x1F);
    try {
        ui.input.read_key();
        FAIL() << "no exception";
    } catch (const ScriptExhausted& e) {
        EXPECT_NE(std::string(e.what()).find("TELA DE TESTE"), std::string::npos);
    }
    // A program that keeps polling with timeouts is stopped too.
    auto poll_for_ever = [&] {
        for (;;) ui.input.inkey(1.0);
    };
    EXPECT_THROW(poll_for_ever(), ScriptExhausted);
}

// An idle hook runs only where the program waits for the operator with nothing typed:
// after its quiet time in a waiting read, never between keys that are already there
// (typed ahead, pushed, next in the script), never in a modal box's read or a poll.
TEST_F(UiTest, IdleHooksRunOnlyAfterQuietTimeInAWaitingRead) {
    std::vector<std::int64_t> ran;  // when the hook ran, ms after the start
    const std::int64_t start = tarvo::clock().monotonic_ms();
    int nested = 0;
    const int id = ui.input.add_idle_hook(std::chrono::seconds(5), [&] {
        ran.push_back(tarvo::clock().monotonic_ms() - start);
        // A hook that opens a box reads its key in Raw mode: no hook inside.
        if (ui.input.read_key(Input::kForever, Input::Mode::Raw) == 'z') ++nested;
    });
    struct Case {
        const char* what;
        std::vector<ScriptItem> script;
        Input::Mode mode;
        std::chrono::milliseconds timeout;
        int keys;                        // reads made
        std::vector<std::int64_t> runs;  // the hook's runs expected, ms after the start
        int busy_ms = 0;                 // the program worked this long before the reads
    };
    const std::vector<Case> cases = {
        {"keys in a row", {'a', 'b', 'c'}, Input::Mode::Normal, Input::kForever, 3, {}},
        {"keys four seconds apart", {Wait{4000}, 'a', Wait{4000}, 'b'}, Input::Mode::Normal, Input::kForever, 2, {}},
        {"a key typed while the program worked", {'a'}, Input::Mode::Normal, Input::kForever, 1, {}, 10000},
        {"a quiet wait in a form", {Wait{12000}, 'z', 'a'}, Input::Mode::Normal, Input::kForever, 1, {5000}},
        {"after a long work, a quiet wait", {Wait{1000}, 'z', 'a'}, Input::Mode::Normal, Input::kForever, 1, {10000}, 10000},
        {"INKEY's wait", {Wait{6000}, 'z', 'a'}, Input::Mode::Plain, std::chrono::milliseconds(9000), 1, {5000}},
        {"a modal box's read", {Wait{12000}, 'a'}, Input::Mode::Raw, Input::kForever, 1, {}},
    };
    for (const Case& c : cases) {
        ran.clear();
        nested = 0;
        backend.script(c.script);
        ui.input.push_front('p');  // a key the program pushed is taken before any quiet
        tarvo::clock().sleep(std::chrono::seconds(30));
        const std::int64_t base = tarvo::clock().monotonic_ms() - start;
        EXPECT_EQ(ui.input.read_key(std::chrono::milliseconds(0)), 'p') << c.what;
        tarvo::clock().sleep(std::chrono::milliseconds(c.busy_ms));
        for (int k = 0; k < c.keys; ++k) EXPECT_NE(ui.input.read_key(c.timeout, c.mode), 0) << c.what;
        std::vector<std::int64_t> runs;
        for (std::int64_t t : ran) runs.push_back(t - base);
        EXPECT_EQ(runs, c.runs) << c.what;
        EXPECT_EQ(backend.pending(), 0u) << c.what;
        EXPECT_EQ(nested, int(c.runs.size() > 0)) << c.what;  // the box took the 'z'
    }
    // A poll that does not wait never runs it, however long the quiet.
    ran.clear();
    tarvo::clock().sleep(std::chrono::seconds(60));
    EXPECT_EQ(ui.input.read_key(std::chrono::milliseconds(0)), 0);
    EXPECT_TRUE(ran.empty());
    ui.input.remove_idle_hook(id);
}
