// The menu bars and the keyboard: every title of a bar opens with Alt and its marked letter,
// and no marked letter is a key the program uses for something else where the bar is
// shown. Walked on the live bars: the main menu, and the declaration's menu in both
// layouts, with and without the rural activity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "entry/form.h"
#include "shell/declaration_hooks.h"
#include "shell/main_menu.h"
#include "tests/shell/scenario_fixture.h"
#include "ui/desktop.h"
#include "ui/keys.h"
#include "ui/menu.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

constexpr const char* kClient = "11144477735";

struct Title {
    std::string label;  // UTF-8, without the marker
    char letter = 0;    // the marked letter, upper case; 0 when none
};

class MenuKeysTest : public ScenarioBase {
protected:
    // On the first kSnap read by the bar's loop: the bar's titles and the keys the program
    // uses there (`screen_keys`: besides the bound ones, the keys that end a screen); then
    // Alt + each marked letter and Esc, and `after` to leave.
    void walk_on_snap(bool screen_keys_too, std::vector<ScriptItem> after) {
        walk_hook = ui.input.add_after_key_hook([this, screen_keys_too, after](int key) {
            if (key != kSnap || walked) return;
            walked = true;
            for (const auto& item : LMENUACTIVE(ui)->items) {
                Title t{cp850_to_utf8(item->label()), 0};
                const int acc = item->accelerator();
                if (acc >= 0) t.letter = char(upper_char(static_cast<unsigned char>(item->label()[std::size_t(acc)])));
                titles.push_back(t);
            }
            used = program_keys(ui);
            if (screen_keys_too) used.insert(used.end(), screen_keys().begin(), screen_keys().end());
            opened_before = backend.titles_opened().size();
            for (const Title& t : titles)
                if (t.letter) backend.script({alt_letter(t.letter), kEsc});
            backend.script(after);
        });
    }
    void TearDown() override {
        ui.input.remove_after_key_hook(walk_hook);
        ScenarioBase::TearDown();
    }
    // Every title with a marked letter opened, in order, and none of the letters is used.
    void expect_every_title_opens() {
        ASSERT_TRUE(walked);
        ASSERT_FALSE(titles.empty());
        std::vector<std::string> expected;
        for (const Title& t : titles) {
            EXPECT_NE(t.letter, 0) << t.label << " has no marked letter";
            if (!t.letter) continue;
            expected.push_back(t.label);
            EXPECT_EQ(std::count(used.begin(), used.end(), alt_letter(t.letter)), 0)
                << "Alt+" << t.letter << " of " << t.label << " is a key the program uses";
        }
        const auto& opened = backend.titles_opened();
        const std::vector<std::string> walked_titles(opened.begin() + std::ptrdiff_t(opened_before), opened.end());
        EXPECT_EQ(walked_titles, expected);
    }
    // The client in the register, with or without the rural activity.
    void make_client(bool rural) {
        run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
        store::Table t;
        ASSERT_TRUE(open(t, "IMP0921", "CPF"));
        ASSERT_TRUE(t.seek(Value(std::string(kClient))));
        ASSERT_TRUE(t.lock_record());
        t.put("TEMRURAL", Value(std::string(rural ? "S" : "N")));
        t.unlock();
    }

    int walk_hook = -1;
    bool walked = false;
    std::vector<Title> titles;
    std::vector<int> used;
    std::size_t opened_before = 0;
};

TEST_F(MenuKeysTest, EveryTitleOfTheMainMenuOpensWithItsLetter) {
    walk_on_snap(false, {kEsc});
    backend.script({kSnap});
    MENUCOMMAND(program, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    expect_every_title_opens();
    // The program's own keys of the main menu are still there.
    EXPECT_NE(std::count(used.begin(), used.end(), kAltI), 0);
    EXPECT_NE(std::count(used.begin(), used.end(), kAltT), 0);
}

TEST_F(MenuKeysTest, EveryTitleOfTheDeclarationMenuOpensWithItsLetter) {
    struct Case {
        const char* name;
        bool old_layout, rural;
    };
    for (const Case c : {Case{"new layout", false, false}, Case{"new layout, rural", false, true},
                         Case{"old layout", true, false}, Case{"old layout, rural", true, true}}) {
        SCOPED_TRACE(c.name);
        make_client(c.rural);
        program.config.OPCIRPF = c.old_layout ? "N" : "J";
        walked = false;
        titles.clear();
        walk_on_snap(true, {kEsc, "s", kEsc});
        // The old layout opens its first title at once.
        if (c.old_layout) run({kClient, kEnter, kEsc, kSnap});
        else run({kClient, kEnter, kSnap});
        ui.input.remove_after_key_hook(walk_hook);
        expect_every_title_opens();
        // The declaration's own keys stay its own.
        for (int key : {kAltS, kAltW, kAltT, kAltK, kAltU, alt_letter('X'), alt_letter('Z')})
            EXPECT_NE(std::count(used.begin(), used.end(), key), 0) << key;
    }
}

}  // namespace
