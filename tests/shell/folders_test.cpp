// The terminal's folder list (command 15, the clean-up of command 19) and the colour
// commands (23), driven through the dispatcher on the headless screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/text.h"
#include "shell/colours.h"
#include "shell/dispatcher.h"
#include "shell/folder_list.h"
#include "shell/settings_io.h"
#include "ui/colors.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class FoldersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
    }
    // The folder list as stored: folder -> SELEC.
    std::map<std::string, std::string> listed() {
        std::map<std::string, std::string> out;
        store::Table& t = program.access.area(50);
        for (t.go_top(); !t.eof(); t.skip()) out[trim(t.get("DIRETOR").text())] = trim(t.get("SELEC").text());
        return out;
    }
    // Command 15 with the keys; the script must be used up.
    void folders(std::initializer_list<ScriptItem> keys) {
        backend.script(keys);
        MENUSELECT(program, 15, 0, 0);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    std::string home() const { return folder.string(); }
};

}  // namespace

TEST_F(FoldersTest, AFolderIsAddedChosenAndTheListEndsWithIt) {
    const std::string novo = home() + "/novo";
    // Down to the new row, the folder typed, created on the question; the cursor stays on
    // it (the list is in folder order); Right to "Atual", S. The main screen under it.
    draw_background(program);
    folders({keys::kDown, novo, keys::kEnter, "s", keys::kRight, "s", keys::kEsc});
    EXPECT_TRUE(saw("Pasta nova para  TARVO2021?\nCria a nova pasta?"));
    EXPECT_TRUE(std::filesystem::is_directory(novo));
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{home(), "N"}, {novo, "S"}}));
    EXPECT_EQ(program.access.settings.data_folder, novo);
    EXPECT_EQ(trim(program.config.ROTADOANO), novo);
    // The bottom line of the main screen names the folder now in use.
    const std::string screen = ui.screen.dump();
    std::size_t at = 0;
    for (int row = 0; row < 23; ++row) at = screen.find('\n', at) + 1;
    EXPECT_EQ(trim(screen.substr(at, screen.find('\n', at) - at)), "Terminal 07   Pasta: " + novo);
    // The layout test of the new data folder created its tables.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(novo) / "IMP0921.DBF"));
    store::Table t;
    ASSERT_TRUE(open(t, "CONFIG", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(trim(t.get("ROTADOANO").text()), novo);
}

TEST_F(FoldersTest, AFolderNameIsChangedAndTakenOffTheListWithItsFilesKept) {
    const std::string a = home() + "/a", b = home() + "/b";
    std::filesystem::create_directories(a);
    folders({keys::kDown, a, keys::kEnter, keys::kEsc});
    ASSERT_EQ(listed().count(a), 1u);
    // Enter on the name edits it: Ctrl+Y clears the field, the new name replaces it.
    folders({keys::kDown, keys::kEnter, keys::ctrl_letter('Y'), b, keys::kEnter, "s", keys::kEsc});
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{home(), "S"}, {b, "N"}}));
    // Del takes it off after the question; the folder stays on the disk.
    folders({keys::kDown, keys::kDel, "s", keys::kEsc});
    EXPECT_TRUE(saw("Retira a pasta " + b + " da lista?"));
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{home(), "S"}}));
    EXPECT_TRUE(std::filesystem::is_directory(b));
    EXPECT_EQ(program.access.settings.data_folder, home());
}

TEST_F(FoldersTest, TheFolderInUseAndBadNamesAreRefused) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        const char* message;
    };
    const std::string other = home() + "/outra";
    std::filesystem::create_directories(other);
    folders({keys::kDown, other, keys::kEnter, keys::kEsc});
    const auto before = listed();
    const std::vector<Case> cases = {
        {"the folder in use cannot be taken off", {keys::kDel, keys::kEnter, keys::kEsc},
         "A pasta em uso não pode ser retirada da lista."},
        {"nor renamed", {keys::kEnter, keys::ctrl_letter('Y'), "/tmp/x", keys::kEnter, keys::kEnter, keys::kEsc, keys::kEsc},
         "A pasta em uso não pode ser alterada."},
        {"nor left without a folder in use", {keys::kRight, "n", keys::kEnter, keys::kEsc, keys::kEsc},
         "Para mudar de pasta digite S na pasta desejada."},
        {"a name not from the root", {keys::kDown, keys::kDown, "dados", keys::kEnter, keys::kEnter, keys::kEsc, keys::kEsc},
         "Informe a pasta a partir da raiz (começando com /)."},
        {"a folder listed already", {keys::kDown, keys::kDown, other + "/", keys::kEnter, keys::kEnter, keys::kEsc, keys::kEsc},
         "Essa pasta já está na lista."},
        {"a new folder not created", {keys::kDown, keys::kDown, home() + "/nao", keys::kEnter, "n", keys::kEsc, keys::kEsc},
         "Cria a nova pasta?"},
    };
    for (const Case& c : cases) {
        backend.script(c.keys);
        MENUSELECT(program, 15, 0, 0);
        EXPECT_EQ(backend.pending(), 0u) << c.name << "\n" << backend.dump();
        EXPECT_TRUE(saw(c.message)) << c.name;
        EXPECT_EQ(listed(), before) << c.name;
        EXPECT_EQ(program.access.settings.data_folder, home()) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(home() + "/nao"));
}

TEST_F(FoldersTest, FoldersThatNoLongerExistLeaveTheListOnTheUpgradeOfAllFolders) {
    const std::string gone = home() + "/gone", kept = home() + "/kept";
    std::filesystem::create_directories(gone);
    std::filesystem::create_directories(kept);
    folders({keys::kDown, gone, keys::kEnter, keys::kDown, kept, keys::kEnter, keys::kEsc});
    ASSERT_EQ(listed().size(), 3u);
    std::filesystem::remove_all(gone);
    backend.script({keys::kEnter});  // "Todos Arquivos já estão atualizados"
    MENUSELECT(program, 19, 0, 0);
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{home(), "S"}, {kept, "N"}}));
    EXPECT_EQ(program.access.settings.data_folder, home());
    // The folder in use is never dropped, even when it went away under the program.
    const std::string in_use = trim(program.config.ROTADOANO);
    program.config.ROTADOANO = home() + "/vanished";
    add_folder(program, home() + "/vanished", false);
    EXPECT_EQ(drop_missing_folders(program), 0);
    program.config.ROTADOANO = in_use;
    EXPECT_EQ(drop_missing_folders(program), 1);
}

TEST_F(FoldersTest, FolderNamesAreKeptFromTheRootWithoutTheLastSlash) {
    struct Case {
        std::string typed, kept;
    };
    const Case cases[] = {
        {"/dados/2021/", "/dados/2021"}, {"  /dados  ", "/dados"}, {"dados", ""}, {"", ""},
        {"/" + std::string(80, 'x'), ""}, {"/" + std::string(79, 'x'), "/" + std::string(79, 'x')},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(folder_entry(c.typed, &problem), c.kept) << c.typed;
        EXPECT_EQ(problem.empty(), !c.kept.empty()) << c.typed;
    }
}

// Command 23: the colour of a part of the screen, chosen among samples, kept for the terminal.
TEST_F(FoldersTest, ColoursAreChosenAmongSamplesAndKeptForTheTerminal) {
    struct Case {
        const char* name;
        int choice;
        std::vector<ScriptItem> keys;
        const char* attr_field;
        const char* text_field;  // "" none
        int expected;            // -1: unchanged
    };
    const std::vector<Case> cases = {
        // "Fundo Geral" W+/B (31): Right goes round to black, Down to green.
        {"background", 7, {keys::kRight, keys::kDown, keys::kEnter}, "COR_ENCHE", "COR_ENCH_C", 0x20},
        {"messages, Esc keeps the colour", 5, {keys::kLeft, keys::kEsc}, "COR_MENS", "", -1},
        // "Texto" GR+/B (30): Up twice wraps the background to 15, Left to 13.
        {"text", 1, {keys::kUp, keys::kUp, keys::kLeft, keys::kEnter}, "COR_TEL1", "COR_1_CLI", 0xFD},
        // A click on the sample of row 4 (red background), column 14 (yellow).
        {"a click", 3, {click_screen(3 + 4, 16 + 14 * 3 + 1)}, "COR_ESCOL", "COR_ESC_CL", 0x4E},
    };
    for (const Case& c : cases) {
        store::Table t;
        ASSERT_TRUE(open(t, "CORES", "NRO_TERM"));
        ASSERT_TRUE(t.seek(Value(std::string("07"))));
        const int before = int(t.get(c.attr_field).number());
        t.close();
        backend.script(c.keys);
        MENUSELECT(program, 23, c.choice, 0);
        EXPECT_EQ(backend.pending(), 0u) << c.name;
        ASSERT_TRUE(open(t, "CORES", "NRO_TERM"));
        ASSERT_TRUE(t.seek(Value(std::string("07"))));
        const int stored = int(t.get(c.attr_field).number());
        EXPECT_EQ(stored, c.expected < 0 ? before : c.expected) << c.name;
        if (*c.text_field) {
            EXPECT_EQ(trim(t.get(c.text_field).text()), ACHACOR(stored)) << c.name;
        }
    }
    // The main background is drawn again in its new colour.
    EXPECT_EQ(ui.screen.at(10, 40).attr, 0x20);
    EXPECT_EQ(ui.state.COR_ENCH_C, "N/G");
    EXPECT_EQ(ui.state.COR_ESCOL, 0x4E);
}
