// The assets and debts lists driven by scripted keys: the line numbers of new and inserted
// rows, the renumbering of items and lines, the cell checks, the totals that follow the
// values, the reusable descriptions and the losses on small sales.
#include "tests/screens/list_fixture.h"

#include "core/cp850.h"
#include "core/picture.h"
#include "screens/asset_lists.h"

namespace tarvo::test {
namespace {

using namespace keys;

constexpr int kAltJ = alt_letter('J'), kAltL = alt_letter('L'), kAltR = alt_letter('R');

class AssetListTest : public ListTest {
protected:
    // The values of a field of working copy n, in record order.
    std::vector<double> numbers(int n, const char* name) {
        std::vector<double> out;
        for (std::uint32_t r : records(n)) out.push_back(number(n, r, name));
        return out;
    }
    std::vector<std::string> texts(int n, const char* name) {
        std::vector<std::string> out;
        for (std::uint32_t r : records(n)) out.push_back(text(n, r, name));
        return out;
    }
};

// A row typed on the new row gets its record number x 10 as line; Ins after it the line + 1,
// in both lists.
TEST_F(AssetListTest, ANewRowIsNumberedByItsRecordAndAnInsertFollowsIt) {
    for (const auto& [list, table, line] : std::vector<std::tuple<int, int, const char*>>{{5, 4, "I7_0"}, {6, 5, "I8_0"}}) {
        SCOPED_TRACE(list);
        op.answer("S");
        edita(list, {"1", kEnter, kIns, kEsc});
        EXPECT_TRUE(op.saw(cp("Insere uma linha após esse Item?")));
        EXPECT_EQ(numbers(table, line), (std::vector<double>{10, 11}));
    }
}

// Alt+R on the item column numbers the following items with a number from the current one
// on; on the line column the following lines by tens; elsewhere it is refused.
TEST_F(AssetListTest, AltRRenumbersItemsOrLinesAfterTheCurrentRow) {
    struct Case {
        std::vector<ScriptItem> to_column;
        const char* field;
        std::vector<double> before, after;
        const char* told;
    };
    const std::vector<Case> cases = {
        {{}, "I7_1", {3, 5, 0, 9}, {3, 4, 0, 5}, "Reorganiza os nros dos Bens/dividas após esse Item?"},
        {{kEnd, kLeft}, "I7_0", {10, 15, 17, 40}, {10, 20, 30, 40}, "Reorganiza os nros das Linhas após esse Item?"},
        {{}, "I7_1", {0, 5, 0, 9}, {0, 5, 0, 9}, "Só é possível reorganizar a partir de um item diferente de Zero"},
        {{kRight, kRight}, "I7_1", {3, 5, 0, 9}, {3, 5, 0, 9}, "Posicione o cursor sobre a coluna Item ou Linha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        for (std::uint32_t r : records(4)) {
            d.list(4).go_to(r);
            d.list(4).delete_record();
        }
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            const bool lines = std::string(c.field) == "I7_0";
            add(4, {{"I7_1", lines ? double(i + 1) : c.before[i]}, {"I7_0", lines ? c.before[i] : double(10 * (i + 1))}});
        }
        op.answer("S");
        edita(5, cat({c.to_column, {kAltR, kEsc}}));
        EXPECT_TRUE(op.saw(cp(c.told)));
        EXPECT_EQ(numbers(4, c.field), c.after);
    }
}

// The letter columns and the country: a wrong letter is told and left blank; the country is
// looked up in the country table.
TEST_F(AssetListTest, TheMarkTheAbroadFlagAndTheCountryAreChecked) {
    struct Case {
        int rights;
        const char* typed;
        const char* field;
        const char* stored;
        const char* told;  // "" nothing
    };
    const std::vector<Case> cases = {
        {5, "X", "JA_FEZ", "", "Marque nessa coluna com:\nLetra S dados totalmente preenchidos "},
        {5, "p", "JA_FEZ", "P", ""},
        {6, "X", "I7_7", "", "Marque com a letra S(sim) se o bem está no exterior"},
        {6, "s", "I7_7", "S", "Informe no Campo ao lado o Código do País"},
        {7, "105", "I7_8", "105", ""},
    };
    const std::uint32_t r = add(4, {{"I7_1", 1.0}, {"I7_0", 10.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const std::size_t seen = op.events().size();
        edita(5, cat({times(kRight, c.rights), {c.typed, kEsc}}));
        EXPECT_EQ(text(4, r, c.field), c.stored);
        if (*c.told) {
            ASSERT_EQ(op.events().size(), seen + 1);
            EXPECT_NE(op.events().back().text.find(cp(c.told)), std::string::npos) << op.events().back().text;
        } else {
            EXPECT_EQ(op.events().size(), seen);
        }
    }
}

// The asset and debt codes: found, the code's description shows in a box. Not found, the
// code table opens saying why, standing near the code typed with no code chosen: the
// Enter meant for the cell takes nothing (left with Esc, the cell keeps its code); an
// arrow chooses the code it stands on.
TEST_F(AssetListTest, TheCodesAreLookedUpInTheirTables) {
    struct Case {
        int list, table, rights;
        const char* typed;
        const char* field;
        double stored;
        const char* described;  // the box's text; "" none (not found)
    };
    const std::vector<Case> cases = {
        {5, 4, 4, "11", "I7_5", 11, "Apartamento"},
        {5, 4, 4, "77", "I7_5", 71, ""},  // near "7": the first code beginning so
        {6, 5, 5, "12", "I8_5", 12, "Sociedade de crédito, financiamento e investimento"},
        {6, 5, 5, "55", "I8_5", 11, ""},  // nothing near: the first code
    };
    snapshot_on(kCtrlUp);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const std::uint32_t r = add(c.table, {{c.list == 5 ? "I7_0" : "I8_0", 10.0}});
        const std::size_t seen = backend.dialogs("info").size();
        const std::vector<ScriptItem> to_cell = times(kRight, c.rights);
        if (!*c.described) {
            // Enter takes nothing; Esc leaves the list, the cell and the grid.
            snapshot.clear();
            edita(c.list, cat({to_cell, {c.typed, kCtrlUp, kEnter, kEsc, kEsc, kEsc}}));
            EXPECT_EQ(number(c.table, r, c.field), 0);
            EXPECT_NE(snapshot.find(std::string("Código \"") + c.typed + "\" não encontrado"), std::string::npos) << snapshot;
            edita(c.list, cat({to_cell, {c.typed, kDown, kEnter, kEsc}}));
        } else {
            edita(c.list, cat({to_cell, {c.typed, kEsc}}));
        }
        EXPECT_EQ(number(c.table, r, c.field), c.stored);
        const auto notes = backend.dialogs("info");
        if (*c.described) {
            ASSERT_EQ(notes.size(), seen + 1);
            EXPECT_EQ(notes.back().title, cp("Descrição"));
            EXPECT_EQ(notes.back().text, cp(c.described));
        } else {
            EXPECT_EQ(notes.size(), seen);
        }
        d.list(c.table).go_to(r);
        d.list(c.table).delete_record();
    }
}

// The Enter that closes a code's description note closes it and nothing else: the cursor
// stays on the new row's first cell, not editing it, so that what is typed next goes where
// the operator moves (here the description).
TEST_F(AssetListTest, TheEnterThatClosesACodesNoteOpensNoCell) {
    edita(5, {"1", kEnter, "CASA", kEnter, kEnter, kEnter, kEnter, kEnter, "12", kEnter, kRight, "VEICULO", kEnter, kEsc});
    ASSERT_EQ(records(4).size(), 2u);
    EXPECT_EQ(numbers(4, "I7_5"), (std::vector<double>{12, 0}));
    EXPECT_EQ(texts(4, "I7_2"), (std::vector<std::string>{"CASA", "VEICULO"}));
    EXPECT_EQ(numbers(4, "I7_1"), (std::vector<double>{1, 2}));
}

// A letter typed in a number's cell is told in an error box and nothing of it is kept; the
// cell then waits for Enter, and the digits typed after the message are its value. The
// same in a list's cell and in the monthly grid's.
TEST_F(AssetListTest, ALetterInANumbersCellIsToldNeverDropped) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        const char* field;
        double stored;
    };
    const std::vector<Case> cases = {
        {"item", {"V", kEnter, "3", kEnter, kEsc}, "I7_1", 3},
        {"value", {kRight, kRight, "1x", kEnter, "00", kEnter, kEsc}, "I7_3", 100},
        {"monthly grid", {kRight, kRight, kAltU, "1x", kEnter, "00", kEnter, kEsc, kEsc}, "I7_3", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t r : records(4)) {
            d.list(4).go_to(r);
            d.list(4).delete_record();
        }
        const std::size_t told = backend.dialogs("error").size();
        edita(5, c.keys);
        EXPECT_EQ(backend.pending(), 0u);
        ASSERT_EQ(records(4).size(), 1u);
        EXPECT_CENTS(number(4, records(4)[0], c.field), c.stored);
        const auto errors = backend.dialogs("error");
        ASSERT_EQ(errors.size(), told + 1);
        EXPECT_NE(errors.back().text.find(cp("não é aceito: nesse campo digite só números")), std::string::npos)
            << errors.back().text;
    }
}

// In the debts, Enter after the amount paid goes on to the code, the row's last cell the
// walk reaches; Enter there goes to the next row.
TEST_F(AssetListTest, EnterAfterTheAmountPaidReachesTheDebtsCode) {
    for (int list : {6, 23}) {
        SCOPED_TRACE(list);
        for (std::uint32_t r : records(5)) {
            d.list(5).go_to(r);
            d.list(5).delete_record();
        }
        edita(list, {"1", kEnter, "EMPRESTIMO", kEnter, "100", kEnter, "50", kEnter, "20", kEnter, "11", kEnter, kEnter,
                     "2", kEnter, kEsc});
        EXPECT_EQ(numbers(5, "I8_5"), (std::vector<double>{11, 0}));
        EXPECT_EQ(numbers(5, "I8_7"), (std::vector<double>{20, 0}));
        EXPECT_EQ(numbers(5, "I8_1"), (std::vector<double>{1, 2}));
    }
}

// A new asset is proposed the item number after the highest: the new row shows it, Enter
// takes it, a description typed first keeps it, and another number typed (0 for a line that
// continues the one above) replaces it.
TEST_F(AssetListTest, ANewAssetIsProposedTheNextItemNumber) {
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        double item;
    };
    const std::vector<Case> cases = {
        {"Enter takes it", {kEnter, kEnter, "CASA", kEnter, kEsc}, 5},
        {"a description typed first", {kRight, "CASA", kEnter, kEsc}, 5},
        {"another number", {"7", kEnter, "CASA", kEnter, kEsc}, 7},
        {"a line that continues", {"0", kEnter, "CASA", kEnter, kEsc}, 0},
    };
    snapshot_on(kCtrlUp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t r : records(4)) {
            d.list(4).go_to(r);
            d.list(4).delete_record();
        }
        add(4, {{"I7_1", 1.0}, {"I7_0", 10.0}});
        add(4, {{"I7_1", 4.0}, {"I7_0", 20.0}});
        edita(5, cat({{kCtrlPgDn, kDown, kCtrlUp}, c.keys}));
        EXPECT_NE(snapshot.find("\n   5│"), std::string::npos) << snapshot;
        ASSERT_EQ(records(4).size(), 3u);
        EXPECT_EQ(numbers(4, "I7_1").back(), c.item);
        EXPECT_EQ(texts(4, "I7_2").back(), "CASA");
    }
}

// Alt+U on an asset value adds up the months typed into the cell, and the totals follow.
TEST_F(AssetListTest, TheMonthlyGridAddsUpAnAssetValue) {
    edita(5, {kRight, kRight, kAltU, "100", kEnter, "250", kEnter, kEsc, kEsc});
    ASSERT_EQ(records(4).size(), 1u);
    EXPECT_CENTS(number(4, records(4)[0], "I7_3"), 350);
    EXPECT_CENTS(d.sum.I13_39, 350);
}

// The two values of every layout go to the totals at once (I13_39 ... I13_42) and show under
// their columns.
TEST_F(AssetListTest, TheTotalsFollowTheTypedValuesInEveryLayout) {
    struct Case {
        int list;
        int first_value;  // the column of the first value (0-based)
        bool assets;
    };
    const std::vector<Case> cases = {{5, 2, true}, {22, 2, true}, {8, 4, true}, {6, 2, false}, {23, 2, false}, {9, 3, false}};
    snapshot_on(kCtrlUp);
    double typed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        typed += 100;
        const std::string amount = std::to_string(int(typed)), twice = std::to_string(int(2 * typed));
        // Each value typed on the first row, reached from its first column.
        edita(c.list, cat({times(kRight, c.first_value), {amount, kEnter, kCtrlPgUp, kHome},
                           times(kRight, c.first_value + 1), {twice, kEnter, kCtrlUp, kEsc}}));
        EXPECT_CENTS(c.assets ? d.sum.I13_39 : d.sum.I13_41, typed);
        EXPECT_CENTS(c.assets ? d.sum.I13_40 : d.sum.I13_42, 2 * typed);
        // In its cell and under its column (the zoomed lists go back to the description).
        if (c.list == 8 || c.list == 9) continue;
        const std::string shown = trim(transform(Value(2 * typed), "@E 999,999.99"));
        const auto first = snapshot.find(shown);
        ASSERT_NE(first, std::string::npos) << snapshot;
        EXPECT_NE(snapshot.find(shown, first + 1), std::string::npos) << snapshot;
    }
}

// Ctrl+Enter keeps a description for reuse; Alt+F5 shows the kept ones and Ctrl+Enter there
// takes one into a new row after the current one (line + 1, nothing renumbered).
TEST_F(AssetListTest, AKeptDescriptionComesBackAfterTheCurrentRow) {
    add(4, {{"I7_1", 1.0}, {"I7_0", 10.0}, {"I7_2", "APARTAMENTO NA RUA A"}, {"I7_5", 11.0}});
    add(4, {{"I7_1", 2.0}, {"I7_0", 20.0}, {"I7_2", "CASA"}});
    edita(5, {kCtrlEnter, kCtrlEnter, alt_function_key(5), kCtrlEnter, kEsc});
    EXPECT_EQ(texts(4, "I7_2"), (std::vector<std::string>{"APARTAMENTO NA RUA A", "CASA", "APARTAMENTO NA RUA A"}));
    EXPECT_EQ(numbers(4, "I7_0"), (std::vector<double>{10, 20, 11}));
    EXPECT_EQ(numbers(4, "I7_5"), (std::vector<double>{11, 0, 11}));
    // Sent twice, kept once.
    ASSERT_TRUE(access.ABERTURA(52));
    store::Table& aux = access.area(52);
    int kept = 0;
    for (aux.go_top(); !aux.eof(); aux.skip()) kept += trim(aux.get("DESCRICAO").text()) == "APARTAMENTO NA RUA A";
    EXPECT_EQ(kept, 1);
}

// Alt+L inserts the rows asked for after the current one; Alt+J adds the copied text to the
// description.
TEST_F(AssetListTest, AltLInsertsNumberedLinesAndAltJAppendsTheCopiedText) {
    add(5, {{"I8_1", 1.0}, {"I8_0", 10.0}, {"I8_2", "FINANCIAMENTO"}});
    add(5, {{"I8_1", 2.0}, {"I8_0", 20.0}});
    env.CLIPTEX = Value(std::string("BANCO X"));
    op.answer("S");
    edita(6, {kAltJ, kAltL, "3", kEsc});
    EXPECT_TRUE(op.saw(cp("Essa opção acrescenta os dados copiados com ALT M\n para o fim dessa descrição.Confirma?")));
    EXPECT_EQ(numbers(5, "I8_0"), (std::vector<double>{10, 20, 11, 12, 13}));
    EXPECT_EQ(text(5, 1, "I8_2"), "FINANCIAMENTO BANCO X");
}

// The losses on small sales: opening, deleting and closing set the balance's PREJVEN1.
TEST_F(AssetListTest, TheLossesListSetsTheBalanceLoss) {
    add(14, {{"DESCRICAO", "VENDA DO CARRO"}, {"PREJUIZO", 150.0}});
    add(14, {{"DESCRICAO", "VENDA DA MOTO"}, {"PREJUIZO", 50.0}});
    double on_open = -1;
    services.on_save = [&] { on_open = d.sum.PREJVEN1; };
    op.answer("S");
    edita(5, {alt_function_key(6), kAltW, kDel, kEsc, kEsc});
    EXPECT_CENTS(on_open, 200);
    EXPECT_CENTS(d.sum.PREJVEN1, 50);
    edita(5, {alt_function_key(6), kDown, kDown, "TROCA", kEnter, "70", kEnter, kEsc, kEsc});
    EXPECT_CENTS(d.sum.PREJVEN1, 120);
}

// Alt+O shows the rows in the order of the item column until the working copy is opened
// again; on the line column in the order of the lines.
TEST_F(AssetListTest, AltOSortsTheRowsByTheCurrentColumn) {
    add(4, {{"I7_1", 3.0}, {"I7_0", 10.0}, {"I7_2", "TERCEIRO"}});
    add(4, {{"I7_1", 1.0}, {"I7_0", 20.0}, {"I7_2", "PRIMEIRO"}});
    add(4, {{"I7_1", 2.0}, {"I7_0", 30.0}, {"I7_2", "SEGUNDO"}});
    std::vector<std::string> shots;
    ui.input.add_after_key_hook([&](int k) {
        if (k == kCtrlUp) shots.push_back(ui.screen.dump());
    });
    edita(5, {alt_letter('O'), kCtrlUp, kEsc});
    edita(5, {kCtrlUp, kEnd, kLeft, alt_letter('O'), kHome, kCtrlUp, kEsc});
    ASSERT_EQ(shots.size(), 3u);
    const auto order = [](const std::string& shot) {
        return std::vector<std::size_t>{shot.find("PRIMEIRO"), shot.find("SEGUNDO"), shot.find("TERCEIRO")};
    };
    const auto sorted = [](std::vector<std::size_t> at) { return at[0] < at[1] && at[1] < at[2]; };
    EXPECT_TRUE(sorted(order(shots[0]))) << shots[0];
    EXPECT_TRUE(sorted(order(shots[1]))) << shots[1];  // the order stays while the copy is open
    const auto lines = order(shots[2]);
    EXPECT_TRUE(lines[2] < lines[0] && lines[0] < lines[1]) << shots[2];
}

// A description of 512 characters is written whole.
TEST_F(AssetListTest, AWholeDescriptionIsKept) {
    std::string text(512, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('A' + i % 26);
    backend.clipboard().set_text(text);
    edita(5, {kRight, kAltDown, kEsc});
    ASSERT_EQ(records(4).size(), 1u);
    EXPECT_EQ(field(4, records(4)[0], "I7_2").text(), text);
    // Edited in its cell of 39: the first character changed, the rest kept.
    edita(5, {kRight, kEnter, "z", kEnter, kEsc});
    const std::string edited = field(4, records(4)[0], "I7_2").text();
    ASSERT_EQ(edited.size(), 512u);
    EXPECT_EQ(edited, "z" + text.substr(1)) << edited;
}

}  // namespace
}  // namespace tarvo::test
