// The list engine driven by scripted keys: the new row, inserting and deleting lines, the
// internal and system clipboards, the calculator, the keys that leave, and a check of
// every list description of the declaration.
#include "tests/screens/list_fixture.h"

#include "core/cp850.h"
#include "core/picture.h"
#include "screens/declaration_lists.h"

namespace tarvo::test {
namespace {

using namespace keys;

TEST_F(ListTest, AnEmptyListStartsOnTheNewRowAndLeavingStoresNothing) {
    struct Case {
        int list;
        std::vector<ScriptItem> keys;
    };
    const Case cases[] = {
        {1, {kEsc}}, {4, {kEsc}}, {3, {kDown, kEsc}}, {4, {kPgDn, kUp, kEsc}}, {1, {kEnter, kEsc, kEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        env.OPCIR_1 = 41;
        const ListExit x = edita(c.list, c.keys);
        EXPECT_EQ(x.ULTTECLA, kEsc);
        EXPECT_FALSE(x.TECLAMUDA);
        EXPECT_TRUE(records(2).empty());
        EXPECT_TRUE(records(3).empty());
        EXPECT_TRUE(records(6).empty());
    }
}

TEST_F(ListTest, TheNewRowBelowTheLastRecord) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        std::vector<std::string> names;  // the payees stored afterwards
    };
    const Case cases[] = {
        {"Down on the last row then Esc", {kDown, kEsc}, {"ANA"}},
        {"a value typed on the new row", {kDown, "BIA", kEnter, kEsc}, {"ANA", "BIA"}},
        {"PgDn after typing stays on that row", {kDown, "BIA", kPgDn, "C", kEnter, kEsc}, {"ANA", "CIA"}},
        {"Up gives the new row up", {kDown, kUp, "E", kEnter, kEsc}, {"ENA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t r : records(6)) {
            d.list(6).go_to(r);
            d.list(6).delete_record();
        }
        add(6, {{"I6_1", "ANA"}});
        edita(4, c.keys);
        std::vector<std::string> names;
        for (std::uint32_t r : records(6)) {
            names.push_back(text(6, r, "I6_1"));
            EXPECT_EQ(text(6, r, "CPF"), kTitular);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ListTest, DeletingTheOnlyRowLeavesTheNewRow) {
    add(6, {{"I6_1", "ANA"}});
    op.answer("S");
    edita(4, {kDel, "NOVA", kEnter, kEsc});
    EXPECT_TRUE(op.saw(cp("Confirma a Exclusão dessa linha?")));
    const auto rows = records(6);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(6, rows[0], "I6_1"), "NOVA");
}

// An asset-style list: line numbers that keep the order, inserted after the current line.
ListDef asset_lines() {
    ListDef def;
    def.OPC = 5;
    def.table = 4;
    ListColumn line = list_column("Linha", "I7_0", "@Z 9999");
    ListColumn description = list_column(cp("Discriminação"), "I7_2", "@S60");
    description.role = ColumnRole::Description;
    def.columns = {line, description};
    def.insert = InsertMode::After;
    def.line_field = "I7_0";
    def.defaults = [](ListEditor&, store::Table& t) {
        if (t.get("I7_0").number() == 0) t.put("I7_0", Value(double(t.recno() * 10)));
    };
    return def;
}

TEST_F(ListTest, InsertingAfterRenumbersTheFollowingLines) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        std::vector<double> lines;  // of the records 1, 2, 3 and the new one
    };
    const Case cases[] = {
        {"after line 10", {kIns, kEsc}, {10, 21, 31, 11}},
        {"after the last line", {kCtrlPgDn, kIns, kEsc}, {10, 20, 30, 31}},
        {"answered No", {kIns, kEsc}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t r : records(4)) {
            d.list(4).go_to(r);
            d.list(4).delete_record();
        }
        d.list(4).pack();
        for (int line : {10, 20, 30}) add(4, {{"I7_0", line}, {"I7_2", "BEM " + std::to_string(line)}});
        op.answer(c.lines.size() == 4 ? "S" : "N");
        ListDef def = asset_lines();
        backend.script(c.keys);
        MOSTRA(env, def);
        EXPECT_TRUE(op.saw(cp("Insere uma linha após esse Item?")));
        std::vector<double> lines;
        for (std::uint32_t r : records(4)) lines.push_back(number(4, r, "I7_0"));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ListTest, TheInternalClipboardPastesOnlyIntoACellOfItsType) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}, {"I1_4", 1000.0}});
    // A number refused by the name and taken by another amount; the name refused by an
    // amount and pasted on the new row, which appends the record first.
    edita(1, {kRight, kAltM, kLeft, kAltC, kRight, kRight, kAltC, kLeft, kLeft, kAltM, kRight, kAltC, kDown, kLeft,
              kAltC, kEsc});
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), 2u);
    EXPECT_EQ(text(2, 1, "I1_2"), "ACME");
    EXPECT_CENTS(number(2, 1, "I1_4"), 1000);
    EXPECT_CENTS(number(2, 1, "I1_6"), 1000);
    EXPECT_CENTS(d.tax.NPREVTIT, 1000);
    ASSERT_EQ(records(2).size(), 2u);
    EXPECT_EQ(text(2, 2, "I1_2"), "ACME");
    EXPECT_EQ(text(2, 2, "I1_1"), "J");
    EXPECT_EQ(text(2, 2, "CPF"), kTitular);
    EXPECT_CENTS(number(2, 2, "I1_4"), 0);
}

TEST_F(ListTest, LinesGoBetweenTheListsAndTheSystemClipboard) {
    backend.clipboard().set_text("primeira nota\r\nsegunda nota\r\nresto");
    edita(11, {kAltDown, kCtrlPgUp, kAltUp, kDown, kAltUp, kAltEnd, kEsc}, 2);
    std::vector<std::string> notes;
    for (std::uint32_t r : records(11)) {
        notes.push_back(text(11, r, "NOTAS"));
        EXPECT_EQ(number(11, r, "CODERR"), 0);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"primeira nota", "segunda nota", "resto"}));
    EXPECT_EQ(backend.clipboard().text(), "primeira nota\r\nsegunda nota\r\n");
    EXPECT_EQ(env.CLIPTEX, Value(std::string()));
}

TEST_F(ListTest, TheCalculatorHandsItsResultToTheCell) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}});
    edita(1, {kRight, kAltS, "12+30", kEnter, kF10, kLeft, kAltS, "2,5*2", kF10, kRight, kAltS, "9", kEsc, kEsc});
    EXPECT_CENTS(number(2, 1, "I1_4"), 42);
    EXPECT_EQ(text(2, 1, "I1_2"), "ACME 5,00");
    EXPECT_CENTS(d.sum.I13_01, 42);
}

TEST_F(ListTest, ScreenHotKeysLeaveTheListForTheDeclarationMenu) {
    struct Case {
        bool rural;
        std::vector<ScriptItem> keys;
        int last;
        bool change;
    };
    const Case cases[] = {
        {false, {kF5}, kF5, true},
        {false, {alt_function_key(7)}, alt_function_key(7), true},
        {false, {kTab}, kTab, false},
        {false, {kShiftTab}, kShiftTab, false},
        {false, {alt_function_key(2), kEsc}, kEsc, false},  // without rural activity it does nothing
        {true, {alt_function_key(2)}, alt_function_key(2), true},
        {false, {"X", kF3}, kF3, true},  // from inside a cell: the value is taken, then the list left
    };
    for (const Case& c : cases) {
        d.reg.TEMRURAL = c.rural ? "S" : "N";
        const ListExit x = edita(4, c.keys);
        EXPECT_EQ(x.ULTTECLA, c.last);
        EXPECT_EQ(x.TECLAMUDA, c.change);
    }
    ASSERT_EQ(records(6).size(), 1u);
    EXPECT_EQ(text(6, records(6)[0], "I6_1"), "X");
}

// Every description: the masks parse, the fields exist in the table's layout and every
// column fits the window beside the frozen ones.
TEST_F(ListTest, EveryListDescriptionFitsItsTableAndWindow) {
    d.sum.DecSaida = "S";
    d.sum.DecFinal = "S";
    std::vector<std::pair<std::string, std::optional<ListDef>>> defs = {
        {"1", income_list(env, 1)},       {"2", income_list(env, 2)},         {"20/12", rra_list(env, false)},
        {"20/14", rra_list(env, true)},   {"3/41", people_list(env, 41)},     {"3/42", people_list(env, 42)},
        {"3/45", people_list(env, 45)},   {"4", payment_list(env)},           {"11/0", notes_list(env, 0)},
        {"11/1", notes_list(env, 1)},     {"11/2", notes_list(env, 2)},       {"15", living_costs_list(env)},
    };
    const std::string allowed_literals = " .,-/()";
    for (auto& [name, def] : defs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(def.has_value());
        store::Table& t = d.list(def->table);
        TableSource source(access, t, def->filter);
        ListEditor ed(env, *def, source);
        ed.open();
        const int inner = def->window.right - def->window.left + 1 - (def->window.frame == 0 ? 0 : 2);
        int frozen = 0;
        const int frozen_count = std::max(def->frozen, def->freeze_count);
        for (int i = 0; i < frozen_count; ++i) frozen += ed.column_cells(i) + 1;
        for (std::size_t i = 0; i < def->columns.size(); ++i) {
            const ListColumn& c = def->columns[i];
            SCOPED_TRACE(c.heading);
            ASSERT_GE(t.field_index(c.field), 0) << c.field;
            const store::FieldDef& f = t.field(std::size_t(t.field_index(c.field)));
            const Picture p = Picture::parse(c.mask);
            for (char ch : p.tmpl) EXPECT_TRUE(is_placeholder(ch) || allowed_literals.find(ch) != std::string::npos) << c.mask;
            if (f.type == store::FieldType::Numeric) {
                ASSERT_TRUE(p.has_template()) << c.mask;
                EXPECT_EQ(p.template_decimals(), f.decimals) << c.mask;
            }
            EXPECT_LE(ed.column_cells(int(i)) + (int(i) < frozen_count ? 0 : frozen), inner);
        }
        ed.close();
    }
}

}  // namespace
}  // namespace tarvo::test
