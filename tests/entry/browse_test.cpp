#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/browse.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 300;
constexpr int kPage = 10;  // data rows of the grids below

const char* const kFirstNames[] = {"ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FABIANA", "GUSTAVO", "HELENA",
                                   "IVO", "JOSE",  "MARIA", "MARCOS", "PAULO",   "RITA",    "ZECA"};

// Record i: CPF 1000 + (i * 173 mod 300), so that rank k in CPF order holds CPF 1000 + k,
// and a name made of a first name and the record's number.
std::string cpf_of_rank(int k) { return STRZERO(1000 + k, 11); }
std::string name_of(int i) { return std::string(kFirstNames[i % 15]) + " " + STRZERO(i, 3); }

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("browse_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = (dir / "CLI").string();
        using store::FieldType;
        store::Table::create(path, {{"CPF", FieldType::Character, 11, 0},
                                    {"NOME", FieldType::Character, 30, 0},
                                    {"STAT", FieldType::Numeric, 2, 0},
                                    {"VALOR", FieldType::Numeric, 12, 2}});
        ASSERT_EQ(table.open(path, store::OpenMode::Exclusive), store::OpenStatus::Ok);
        table.create_index((dir / "CLICPF").string(), "CPF");
        table.create_index((dir / "CLINOME").string(), "UPPER(NOME)");
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_TRUE(table.append_blank());
            table.put("CPF", Value(STRZERO(1000 + (i * 173) % kRecords, 11)));
            table.put("NOME", Value(name_of(i)));
            table.put("STAT", Value(double(i % 12)));
            table.put("VALOR", Value(i * 10.5));
        }
        table.commit();
        table.set_order(1);
        for (int i = 0; i < kRecords; ++i) names.push_back(name_of(i));
        std::sort(names.begin(), names.end());
    }
    void TearDown() override {
        table.close();
        fs::remove_all(dir);
    }

    // A grid of 10 data rows over the table: CPF, name, status and value.
    void configure(Browse& b) {
        b.top = 2;
        b.bottom = 15;
        b.title = "Clientes";
        b.columns = {col("CPF", "CPF", "@R 999.999.999-99"), col("Nome", "NOME"), col("St", "STAT", "99"),
                     col("Valor", "VALOR", "@E 999,999.99")};
    }
    static BrowseColumn col(std::string heading, std::string field, std::string picture = {}, int width = 0) {
        return browse_column(std::move(heading), std::move(field), std::move(picture), width);
    }
    // Runs a grid from the first record in CPF order with the given keys.
    BrowseResult run(std::vector<ScriptItem> keys, const std::function<void(Browse&)>& setup = {}) {
        table.set_order(1);
        TableSource source(access, table);
        Browse b(ui, source);
        configure(b);
        b.start_at_top = true;
        if (setup) setup(b);
        backend.script(keys);
        return b.run();
    }
    // Cells of a screen row, as UTF-8.
    std::string cells(int row, int col, int n) const { return cp850_to_utf8(ui.screen.bytes(row, col, n)); }
    std::string cpf() const { return table.get("CPF").text(); }
    std::string name() const { return trim(table.get("NOME").text()); }
    std::string first_name_from(const std::string& prefix) const {
        auto it = std::lower_bound(names.begin(), names.end(), prefix);
        return it == names.end() ? names.back() : *it;
    }

    fs::path dir;
    store::Table table;
    HeadlessBackend backend;
    Ui ui{backend};
    ScriptedOperator op;
    store::Access access{op};
    std::vector<std::string> names;  // in name order
};

}  // namespace

TEST_F(BrowseTest, MovementKeysPageThroughTheOrder) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        int rank;  // in CPF order
    };
    std::vector<Case> cases = {
        {"Enter takes the first", {keys::kEnter}, 0},
        {"Down twice", {keys::kDown, keys::kDown, keys::kEnter}, 2},
        {"Down past the page scrolls",
         {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown,
          keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
         12},
        {"Up on the first stays", {keys::kUp, keys::kEnter}, 0},
        {"PgDn a page", {keys::kPgDn, keys::kEnter}, kPage},
        {"PgDn keeps the screen row", {keys::kDown, keys::kDown, keys::kDown, keys::kPgDn, keys::kEnter}, 3 + kPage},
        {"PgDn then PgUp", {keys::kPgDn, keys::kPgUp, keys::kEnter}, 0},
        {"Ctrl+PgDn the last", {keys::kCtrlPgDn, keys::kEnter}, kRecords - 1},
        {"PgDn at the end stays", {keys::kCtrlPgDn, keys::kPgDn, keys::kEnter}, kRecords - 1},
        {"Up from the last", {keys::kCtrlPgDn, keys::kUp, keys::kEnter}, kRecords - 2},
        {"PgUp from the last", {keys::kCtrlPgDn, keys::kPgUp, keys::kEnter}, kRecords - 1 - kPage},
        {"End and Home", {keys::kEnd, keys::kHome, keys::kEnter}, 0},
        {"End", {keys::kEnd, keys::kEnter}, kRecords - 1},
        {"Ctrl+PgUp", {keys::kPgDn, keys::kPgDn, keys::kCtrlPgUp, keys::kEnter}, 0},
    };
    // Pages near the ends of the table, with the cursor off the top row.
    auto repeat = [](std::vector<ScriptItem> keys, int key, int times) {
        keys.insert(keys.end(), std::size_t(times), ScriptItem(key));
        return keys;
    };
    const auto mid = repeat(repeat(repeat({}, keys::kDown, 12), keys::kUp, 9), keys::kPgDn, 29);  // 3 + 29 pages
    cases.push_back({"PgDn to a short last page keeps the distance", repeat(mid, keys::kEnter, 1), 293});
    cases.push_back({"and PgUp comes back", repeat(repeat(mid, keys::kPgUp, 1), keys::kEnter, 1), 283});
    cases.push_back({"PgUp to a short first page",
                     repeat(repeat(repeat({}, keys::kDown, 12), keys::kPgUp, 1), keys::kEnter, 1), 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrowseResult r = run(c.keys);
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(cpf(), cpf_of_rank(c.rank));
        EXPECT_EQ(r.position, table.recno());
    }
    // Thirty-one pages down reach the end, drawn with the last record on the last row.
    std::vector<ScriptItem> pages(31, ScriptItem(keys::kPgDn));
    std::string last, first;
    pages.push_back(keys::kF10);
    pages.push_back(keys::kEsc);
    run(pages, [&](Browse& b) {
        b.hooks[keys::kF10] = [&](Browse&) {
            last = cells(14, 1, 14);
            first = cells(5, 1, 14);
            return BrowseAction::Continue;
        };
    });
    EXPECT_EQ(last, "000.000.012-99");  // 1299, the last
    EXPECT_EQ(first, "000.000.012-90");
}

TEST_F(BrowseTest, EnterTakesEscLeavesAndTheScreenIsRestored) {
    const std::string before = ui.screen.dump();
    BrowseResult r = run({keys::kDown, keys::kEsc});
    EXPECT_FALSE(r.taken);
    EXPECT_TRUE(r.on_row);
    EXPECT_EQ(cpf(), cpf_of_rank(1));  // the table stands where the cursor was
    EXPECT_EQ(ui.screen.dump(), before);

    // The grid draws its headings, rows and the current row's highlight.
    std::vector<std::string> rows;
    std::uint8_t current_attr = 0, other_attr = 0;
    r = run({keys::kDown, keys::kF10, keys::kEnter}, [&](Browse& b) {
        b.hooks[keys::kF10] = [&](Browse& g) {
            for (int y = 0; y < 25; ++y) rows.push_back(cells(y, 0, 80));
            current_attr = ui.screen.at(g.current_screen_row(), 5).attr;
            other_attr = ui.screen.at(g.current_screen_row() + 1, 5).attr;
            return BrowseAction::Continue;
        };
    });
    EXPECT_TRUE(r.taken);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[2].find("Clientes"), std::string::npos);
    EXPECT_EQ(rows[3].compare(0, std::string("│CPF           │Nome   ").size(), "│CPF           │Nome   "), 0)
        << rows[3];
    EXPECT_EQ(rows[4].substr(0, 3 * 16), "│──────────────┼");
    EXPECT_EQ(rows[5], "│000.000.010-00│" + name_of(0) + std::string(30 - name_of(0).size(), ' ') + "│ 0│      0,00" +
                           std::string(19, ' ') + "│");
    EXPECT_EQ(current_attr, ui.state.COR_ESCOL);
    EXPECT_NE(other_attr, current_attr);
}

TEST_F(BrowseTest, TypedPrefixJumpsInTheOrderOfItsCharacters) {
    auto jumps = [](Browse& b) {
        b.jumps = {{JumpRule::Chars::Digits, 1, false}, {JumpRule::Chars::Letters, 2, true}};
    };
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        std::string want_name;  // empty: check want_cpf
        std::string want_cpf;
    };
    const std::vector<Case> cases = {
        {"letters in name order", {"MAR", keys::kEnter}, first_name_from("MAR"), ""},
        {"lower case typed", {"mari", keys::kEnter}, first_name_from("MARI"), ""},
        {"nearest following name", {"MARIZ", keys::kEnter}, first_name_from("MARIZ"), ""},
        {"past the last name", {"ZZ", keys::kEnter}, names.back(), ""},
        {"backspace shortens the prefix", {"MARI", keys::kBackspace, keys::kEnter}, first_name_from("MAR"), ""},
        {"a blank goes on a name", {"JOSE 1", keys::kEnter}, first_name_from("JOSE 1"), ""},
        {"digits in CPF order", {"0000000115", keys::kEnter}, "", STRZERO(1150, 11)},
        {"separators of a typed CPF skipped", {"000.000.011", keys::kEnter}, "", STRZERO(1100, 11)},
        {"a letter after digits starts a name", {"0000001", "J", keys::kEnter}, first_name_from("J"), ""},
        {"movement ends the prefix", {"MAR", keys::kDown, "A", keys::kEnter}, first_name_from("A"), ""},
        {"Down after a jump follows the name order",
         {"HELENA", keys::kDown, keys::kEnter},
         *(std::lower_bound(names.begin(), names.end(), std::string("HELENA")) + 1),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(c.keys, jumps).taken);
        if (!c.want_name.empty())
            EXPECT_EQ(name(), c.want_name);
        else
            EXPECT_EQ(cpf(), c.want_cpf);
    }
    // The prefix being typed shows on the window's bottom border.
    std::string border;
    run({"mar", keys::kF10, keys::kEsc}, [&](Browse& b) {
        jumps(b);
        b.hooks[keys::kF10] = [&](Browse&) {
            border = ui.screen.row_text(15);
            return BrowseAction::Continue;
        };
    });
    EXPECT_NE(border.find(" mar "), std::string::npos) << border;
}

TEST_F(BrowseTest, OrderKeysSwitchOrdersKeepingTheRecord) {
    auto orders = [](Browse& b) { b.order_keys = {{keys::kF1, 2}, {keys::kF2, 1}}; };
    // Five down in CPF order, then the name order: the same record, and Down goes on by name.
    ASSERT_TRUE(
        run({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kF1, keys::kEnter}, orders).taken);
    EXPECT_EQ(cpf(), cpf_of_rank(5));
    const std::string fifth = name();
    ASSERT_TRUE(
        run({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kF1, keys::kDown, keys::kEnter},
            orders)
            .taken);
    EXPECT_EQ(name(), *(std::find(names.begin(), names.end(), fifth) + 1));
    ASSERT_TRUE(run({keys::kF1, keys::kCtrlPgUp, keys::kEnter}, orders).taken);
    EXPECT_EQ(name(), names.front());
    ASSERT_TRUE(run({keys::kF1, keys::kCtrlPgDn, keys::kF2, keys::kDown, keys::kEnter}, orders).taken);
    EXPECT_EQ(table.order(), 1u);
}

// On a full page the new row takes the last line, the last record just above it.
TEST_F(BrowseTest, NewRowBelowAFullPage) {
    std::string above, last;
    bool on_new = false;
    std::uint8_t attr = 0;
    const BrowseResult r =
        run({keys::kCtrlPgDn, keys::kDown, keys::kF10, keys::kPgDn, keys::kUp, keys::kEnter}, [&](Browse& b) {
            b.append_row = true;
            b.hooks[keys::kF10] = [&](Browse& g) {
                on_new = g.on_new_row();
                above = cells(13, 1, 14);
                last = cells(14, 1, 14);
                attr = ui.screen.at(14, 1).attr;
                return BrowseAction::Continue;
            };
        });
    EXPECT_TRUE(on_new);
    EXPECT_EQ(above, "000.000.012-99");
    EXPECT_EQ(last, std::string(14, ' '));
    EXPECT_EQ(attr, ui.state.COR_ESCOL);
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(cpf(), cpf_of_rank(kRecords - 1));
}

TEST_F(BrowseTest, HooksTakeLeaveOrGoOn) {
    int calls = 0;
    auto hooks = [&](Browse& b) {
        b.hooks[keys::kF5] = [&](Browse&) {
            ++calls;
            return BrowseAction::Continue;
        };
        b.hooks['x'] = [](Browse&) { return BrowseAction::Take; };
        b.hooks[keys::kF9] = [](Browse&) { return BrowseAction::Leave; };
        b.hooks[keys::kEnter] = [](Browse&) { return BrowseAction::Continue; };  // hooks win over the grid's keys
    };
    BrowseResult r = run({keys::kF5, keys::kDown, keys::kEnter, keys::kF5, 'x'}, hooks);
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cpf(), cpf_of_rank(1));
    r = run({keys::kF9}, hooks);
    EXPECT_FALSE(r.taken);
    EXPECT_EQ(r.last_key, keys::kF9);
}

TEST_F(BrowseTest, AClickMovesTheCursor) {
    const BrowseResult r = run({click_screen(9, 20), keys::kEnter});
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(cpf(), cpf_of_rank(4));  // data rows start on screen row 5
}

// Scrolling right keeps the frozen columns; headings, column footers and the footer line
// stay in place.
TEST_F(BrowseTest, FrozenColumnsFootersAndHorizontalScroll) {
    std::vector<std::vector<std::string>> shots;
    auto shoot = [&](Browse&) {
        std::vector<std::string> rows;
        for (int y = 0; y < 25; ++y) rows.push_back(cells(y, 0, 80));
        shots.push_back(rows);
        return BrowseAction::Continue;
    };
    auto wide = [&](Browse& b) {
        b.frozen = 1;
        for (int k = 1; k <= 5; ++k) {
            BrowseColumn c = col("Extra " + std::to_string(k), "", "", 12);
            c.value = [k](const BrowseSource& s) {
                return Value("E" + std::to_string(k) + "-" + trim(s.get("NOME").text()));
            };
            b.columns.push_back(c);
        }
        for (std::size_t k = 0; k < b.columns.size(); ++k) b.columns[k].footer = "Coluna " + STRZERO(double(k + 1), 2);
        b.footer = "Total: 300";
        b.hooks[keys::kF10] = shoot;
    };
    run({keys::kF10, keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kF10, keys::kLeft,
         keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kF10, keys::kEsc},
        wide);
    ASSERT_EQ(shots.size(), 3u);
    const auto& start = shots[0];
    const auto& right = shots[1];
    // Layout: heading row 3, separator 4, data 5..11, separator 12, column footers 13,
    // footer line 14.
    auto starts = [](const std::string& row, const std::string& text) {
        return row.compare(0, text.size(), text) == 0;
    };
    EXPECT_TRUE(starts(start[3], "│CPF           │Nome  ")) << start[3];
    EXPECT_EQ(start[3].find("Extra 5"), std::string::npos);
    EXPECT_TRUE(starts(start[5], "│000.000.010-00│ANA 000"));
    EXPECT_TRUE(starts(start[12], "│──────────────┼")) << start[12];
    EXPECT_TRUE(starts(start[13], "│Coluna 01     │Coluna 02 ")) << start[13];
    EXPECT_TRUE(starts(start[14], "│Total: 300 "));
    // Scrolled right: the CPF stays first, the name has gone, the last column shows.
    EXPECT_TRUE(starts(right[3], "│CPF           │Extra 2 ")) << right[3];
    EXPECT_EQ(right[3].find("Nome"), std::string::npos);
    EXPECT_NE(right[3].find("Extra 5"), std::string::npos);
    EXPECT_TRUE(starts(right[5], "│000.000.010-00│E2-ANA 000"));
    EXPECT_NE(right[5].find("E5-" + name_of(0)), std::string::npos);
    EXPECT_NE(right[13].find("Coluna 09"), std::string::npos);
    EXPECT_TRUE(starts(right[14], "│Total: 300 "));
    EXPECT_EQ(shots[2], start);  // back to the start, and no further
}

TEST_F(BrowseTest, CellCursorMovesByColumn) {
    int column = -1;
    Browse::Cell cell;
    std::uint8_t cell_attr = 0, row_attr = 0;
    run({keys::kRight, keys::kRight, keys::kDown, keys::kF10, keys::kEnd, keys::kF10, keys::kEsc}, [&](Browse& b) {
        b.cell_cursor = true;
        b.hooks[keys::kF10] = [&](Browse& g) {
            column = g.current_column();
            cell = g.current_cell();
            cell_attr = ui.screen.at(cell.row, cell.col).attr;
            row_attr = ui.screen.at(cell.row, 2).attr;
            if (column == 2) {
                EXPECT_EQ(cell.row, 6);
                EXPECT_EQ(cell.col, 47);
                EXPECT_EQ(cell.width, 2);
                EXPECT_EQ(cell_attr, ui.state.COR_ESCOL);
                EXPECT_NE(row_attr, cell_attr);
            }
            return BrowseAction::Continue;
        };
    });
    EXPECT_EQ(column, 3);  // End: the last column
    EXPECT_EQ(cell.width, 10);
}

// Drawing reads about a page of records, whatever the size of the table: moving inside
// the page reads the one record, a page move or a jump a few pages' worth at most.
TEST_F(BrowseTest, DrawingReadsOnlyAPage) {
    std::vector<std::uint64_t> samples;
    const int hook = ui.input.add_after_key_hook([&](int) { samples.push_back(table.reads()); });
    const std::uint64_t start = table.reads();
    run({keys::kDown, keys::kDown, keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kPgUp, "MARIA 1", keys::kF1,
         keys::kEsc},
        [](Browse& b) {
            b.jumps = {{JumpRule::Chars::Letters, 2, true}};
            b.order_keys = {{keys::kF1, 1}};
        });
    ui.input.remove_after_key_hook(hook);
    ASSERT_GE(samples.size(), 10u);
    EXPECT_LE(samples[0] - start, std::uint64_t(2 * kPage + 4));  // opening
    EXPECT_LE(samples[1] - samples[0], 2u);                       // Down inside the page
    for (std::size_t k = 1; k < samples.size(); ++k)
        EXPECT_LE(samples[k] - samples[k - 1], std::uint64_t(3 * kPage + 4)) << "key " << k;
}

// In-memory rows: orders by a key, jumps, the new row below the last one.
TEST(BrowseRows, RowsSourceOrdersJumpsAndTheNewRow) {
    HeadlessBackend backend;
    Ui ui(backend);
    RowsSource rows({"MES", "VALOR"});
    for (const char* m : {"Janeiro", "Fevereiro", "Marco", "Abril"})
        rows.add_row({Value(m), Value(double(rows.size()))});
    const std::size_t by_name =
        rows.add_order([](const RowsSource& s, std::size_t r) { return UPPER(s.at(r, "MES").text()); });
    auto grid = [&](Browse& b) {
        b.top = 5;
        b.bottom = 12;
        b.columns = {BrowseColumn{{"Mes"}, "MES", {}, "@S10", 0, {}},
                     BrowseColumn{{"Valor"}, "VALOR", {}, "@E 999.99", 0, {}}};
    };
    {
        Browse b(ui, rows);
        grid(b);
        b.jumps = {{JumpRule::Chars::Letters, by_name, true}};
        backend.script({"f", keys::kDown, keys::kEnter});
        const BrowseResult r = b.run();
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(r.position, 0u);  // Fevereiro, then Janeiro by name
    }
    {
        rows.set_order(0);
        rows.go_top();
        Browse b(ui, rows);
        grid(b);
        b.append_row = true;
        bool seen_new = false, seen_back = false;
        b.hooks[keys::kF10] = [&](Browse& g) {
            seen_new = seen_new || g.on_new_row();
            return BrowseAction::Continue;
        };
        b.hooks[keys::kF11] = [&](Browse& g) {
            seen_back = !g.on_new_row();
            return BrowseAction::Continue;
        };
        backend.script(
            {keys::kCtrlPgDn, keys::kDown, keys::kPgDn, keys::kF10, keys::kEnter, keys::kUp, keys::kF11, keys::kEnter});
        const BrowseResult r = b.run();
        EXPECT_TRUE(seen_new);
        EXPECT_TRUE(seen_back);
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(r.position, 3u);
    }
    {
        // A row stored from the new row becomes the current one.
        Browse b(ui, rows);
        grid(b);
        b.append_row = true;
        b.start_at_top = true;
        std::string line;
        b.hooks['+'] = [&](Browse& g) {
            if (g.on_new_row()) {
                rows.go_to(rows.add_row({Value("Maio"), Value(4.0)}));
                g.new_row_stored();
            }
            return BrowseAction::Continue;
        };
        b.hooks[keys::kF10] = [&](Browse& g) {
            line = cp850_to_utf8(ui.screen.bytes(g.current_screen_row(), 1, 10));
            return BrowseAction::Continue;
        };
        backend.script({keys::kCtrlPgDn, keys::kDown, '+', keys::kF10, keys::kDown, keys::kUp, keys::kEnter});
        const BrowseResult r = b.run();
        EXPECT_EQ(line, "Maio      ");
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(r.position, 4u);
    }
    {
        RowsSource none({"MES"});
        Browse b(ui, none);
        grid(b);
        b.append_row = true;
        backend.script({keys::kEnter, keys::kEsc});  // Enter on the new row takes nothing
        const BrowseResult r = b.run();
        EXPECT_FALSE(r.taken);
        EXPECT_FALSE(r.on_row);
        EXPECT_TRUE(b.on_new_row());
    }
}

// Without jump rules, a pick list moves to the first row whose shown text starts with what
// is typed, accents and case ignored (the first column before the others); a text nothing
// starts with is not taken.
TEST(BrowseRows, TypedTextFindsTheFirstRowIgnoringAccentsAndCase) {
    HeadlessBackend backend;
    Ui ui(backend);
    RowsSource rows({"NOME", "UF"});
    for (const char* m : {"Santo André", "São Bernardo do Campo", "São Paulo", "Sorocaba", "Tatuí"})
        rows.add_row({Value(cp(m)), Value("SP")});
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        std::size_t taken;
    };
    const std::vector<Case> cases = {
        {"without the accent", {"sao p", keys::kEnter}, 2},
        {"with it", {"SÃO P", keys::kEnter}, 2},
        {"a letter nothing follows with is not taken", {"sao", "x", keys::kEnter}, 1},
        {"backspace", {"sor", keys::kBackspace, keys::kBackspace, keys::kEnter}, 0},
        {"the second column after the first", {"t", keys::kEnter}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.go_top();
        Browse b(ui, rows);
        b.top = 5;
        b.bottom = 14;
        b.columns = {browse_column("Nome", "NOME", "@S30"), browse_column("UF", "UF")};
        b.type_search = true;
        backend.script(c.keys);
        const BrowseResult r = b.run();
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(r.position, c.taken);
    }
}

// A list opened for a refused value stands near it with no row chosen: Enter takes nothing
// (Esc then leaves without a choice); an arrow chooses the row it stands on.
TEST(BrowseRows, AListForARefusedValueStartsOnNoRow) {
    HeadlessBackend backend;
    Ui ui(backend);
    RowsSource rows({"NOME"});
    for (const char* m : {"Santo André", "São Bernardo do Campo", "São Paulo", "Sorocaba"}) rows.add_row({Value(cp(m))});
    struct Case {
        std::vector<ScriptItem> keys;
        bool taken;
        std::size_t position;
    };
    const std::vector<Case> cases = {
        {{keys::kEnter, keys::kEsc}, false, 0},
        {{keys::kEnter, keys::kDown, keys::kEnter}, true, 2},  // "SAO PA..." is near São Paulo
        {{keys::kEnter, keys::kUp, keys::kEnter}, true, 2},
        {{keys::kEnter, "so", keys::kEnter}, true, 3},
    };
    for (const Case& c : cases) {
        rows.go_top();
        Browse b(ui, rows);
        b.top = 5;
        b.bottom = 14;
        b.columns = {browse_column("Nome", "NOME", "@S30")};
        b.unselected = true;
        b.type_search = true;
        b.start_near = "SAO PAOLO";
        backend.script(c.keys);
        const BrowseResult r = b.run();
        EXPECT_EQ(r.taken, c.taken);
        if (c.taken) {
            EXPECT_EQ(r.position, c.position);
        }
        EXPECT_EQ(backend.pending(), 0u);
    }
}
