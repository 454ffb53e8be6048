// The declaration's lists driven by scripted keys: income lines and their totals,
// dependants and what goes with them, payments, accumulated income, the monthly grid and
// the notices.
#include "tests/screens/list_fixture.h"

#include <map>

#include "core/cp850.h"
#include "screens/declaration_lists.h"
#include "screens/monthly_grid.h"
#include "tax/month_values.h"

namespace tarvo::test {
namespace {

using namespace keys;

constexpr int kAltL = alt_letter('L');

TEST_F(ListTest, ATypedIncomeChangesTheTotalsAtOnce) {
    double seen = -1;
    services.on_save = [&] { seen = d.sum.I13_01; };
    edita(1, {"ACME LTDA", kEnter, "5000", kEnter, "300", kEnter, "450", kEnter, kAltW, kEsc});
    EXPECT_CENTS(seen, 5000);
    EXPECT_CENTS(d.sum.I13_27, 450);
    EXPECT_CENTS(d.tax.NPREVTIT, 300);
    const auto rows = records(2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(2, rows[0], "I1_1"), "J");
    EXPECT_EQ(text(2, rows[0], "I1_11"), "S");
    EXPECT_EQ(text(2, rows[0], "I1_2"), "ACME LTDA");
    EXPECT_EQ(text(2, rows[0], "CPF"), kTitular);
}

TEST_F(ListTest, InsertingBeforeMovesTheIncomeRowsDown) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "A"}, {"I1_4", 100.0}, {"I1_401", 100.0}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "B"}, {"I1_4", 200.0}, {"I1_5", 20.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_2", "DEPENDENTE"}, {"I1_4", 900.0}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "C"}, {"I1_4", 300.0}, {"DT_LC", Date::from_dmy(1, 2, 2020)}});
    op.answer("S");
    edita(1, {kIns, kEsc});
    EXPECT_TRUE(op.saw(cp("Insere uma linha ANTES desse Item?")));
    // The titular's rows in the list's order (the working copy's order is the record's).
    std::vector<std::string> names;
    std::vector<double> amounts;
    for (std::uint32_t r : records(2)) {
        if (text(2, r, "I1_1") == "D") {
            EXPECT_EQ(text(2, r, "I1_2"), "DEPENDENTE");
            continue;
        }
        EXPECT_EQ(text(2, r, "I1_11"), "S");
        names.push_back(text(2, r, "I1_2"));
        amounts.push_back(number(2, r, "I1_4"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "A", "B", "C"}));
    EXPECT_EQ(amounts, (std::vector<double>{0, 100, 200, 300}));
    EXPECT_EQ(number(2, 1, "I1_401"), 0);
    EXPECT_EQ(number(2, 2, "I1_401"), 100);
    EXPECT_CENTS(d.sum.I13_01, 600);
}

TEST_F(ListTest, DeletingAnIncomeLineCountsItsEntries) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "A"}, {"I1_4", 100.0}, {"I1_5", 10.0}, {"I1_35", "NOTA"}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "B"}});
    op.answer("N");
    op.answer("S");
    op.answer("S");
    edita(1, {kDel, kDel, kDel, kEsc});
    const auto questions = op.texts(ScriptedOperator::Kind::YesNo);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], cp("Essa linha contem 02 lançamentos\nConfirma a Exclusão dessa linha?"));
    EXPECT_EQ(questions[2], cp("Confirma a Exclusão dessa linha?"));
    EXPECT_TRUE(records(2).empty());
    EXPECT_CENTS(d.sum.I13_01, 0);
}

struct Person {
    const char* name;
    const char* cpf;
    int number;
};

// Deleting the second person: its payments go, the others' payments stay on their people
// whatever order the people's numbers were in.
TEST_F(ListTest, DeletingADependantKeepsEveryPaymentOnItsPerson) {
    const std::vector<std::vector<Person>> cases = {
        {{"UM", kDependantA, 1}, {"DOIS", kDependantB, 2}, {"TRES", kDependantC, 3}},
        {{"TRES", kDependantA, 3}, {"DOIS", kDependantB, 2}, {"UM", kDependantC, 1}},
    };
    for (const auto& people : cases) {
        SCOPED_TRACE(people.front().name);
        for (int n : {3, 6}) {
            for (std::uint32_t r : records(n)) {
                d.list(n).go_to(r);
                d.list(n).delete_record();
            }
            d.list(n).pack();
        }
        for (const Person& p : people)
            add(3, {{"NOMEDEPEN", p.name}, {"CPFDEPEN", p.cpf}, {"NRODEPEN", p.number}, {"CODIDEPEN", 21}});
        add(6, {{"I6_1", "TITULAR"}, {"I6_3", 10}, {"I6_4", 100.0}, {"I6_6", 0}});
        for (const Person& p : people) add(6, {{"I6_1", p.name}, {"I6_3", 10}, {"I6_4", 100.0}, {"I6_6", p.number}});
        env.OPCIR_1 = 41;
        op.answer("S");
        edita(3, {kDown, kDel, kEsc});
        EXPECT_TRUE(op.saw(cp("Confirma a Exclusão desse Dependente?")));
        std::map<int, std::string> by_number;
        for (std::uint32_t r : records(3)) by_number[int(number(3, r, "NRODEPEN"))] = text(3, r, "NOMEDEPEN");
        EXPECT_EQ(by_number, (std::map<int, std::string>{{1, people[0].name}, {2, people[2].name}}));
        std::vector<std::string> payees;
        for (std::uint32_t r : records(6)) {
            const int person = int(number(6, r, "I6_6"));
            payees.push_back(text(6, r, "I6_1"));
            if (person > 0) {
                EXPECT_EQ(by_number[person], text(6, r, "I6_1"));
            }
        }
        EXPECT_EQ(payees, (std::vector<std::string>{"TITULAR", people[0].name, people[2].name}));
    }
}

TEST_F(ListTest, TheRelatedDataQuestionNamesWhatGoesWithTheDependant) {
    add(3, {{"NOMEDEPEN", "ANA"}, {"CPFDEPEN", kDependantA}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    add(3, {{"NOMEDEPEN", "BIA"}, {"CPFDEPEN", kDependantB}, {"NRODEPEN", 2}, {"CODIDEPEN", 21}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependantA}, {"I1_4", 500.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependantA}, {"I1_29", 100.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependantB}, {"I1_4", 700.0}});
    add(12, {{"CPFdepen", kDependantA}, {"I2_101", 50.0}});
    add(7, {{"CPFALIEN", kDependantA}, {"BEM_NRO", 3}});
    add(8, {{"BEM_NRO", 3}, {"VALOR_CUST", 10.0}});
    add(8, {{"BEM_NRO", 4}, {"VALOR_CUST", 20.0}});
    add(7, {{"CPF_DEPE", kDependantA}, {"RVAR_NRO", 1}, {"TIPO_BEM", 4}});
    add(4, {{"I7_0", 10}, {"CPFDEP", kDependantA}});
    add(4, {{"I7_0", 20}, {"CPFDEP", kDependantB}});
    env.OPCIR_1 = 41;
    const std::string question = cp(
        "Esse dependente tem Rend. P.Juridica, Rend. P.Fisica, Rend. Isentos, Ganho Capital, Rend. Variavel Bens "
        "declarados\nque também serão retirados. Exclui mesmo assim? ");
    op.answer("N");
    edita(3, {kDel, kEsc});
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).back(), question);
    EXPECT_EQ(records(3).size(), 2u);
    EXPECT_EQ(records(2).size(), 3u);
    EXPECT_EQ(records(8).size(), 2u);

    op.answer("S");
    edita(3, {kDel, kEsc});
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).back(), question);
    ASSERT_EQ(records(3).size(), 1u);
    EXPECT_EQ(text(3, records(3)[0], "NOMEDEPEN"), "BIA");
    EXPECT_EQ(number(3, records(3)[0], "NRODEPEN"), 1);
    ASSERT_EQ(records(2).size(), 1u);
    EXPECT_EQ(text(2, records(2)[0], "I1_8"), kDependantB);
    EXPECT_TRUE(records(12).empty());
    EXPECT_TRUE(records(7).empty());
    ASSERT_EQ(records(8).size(), 1u);
    EXPECT_EQ(number(8, records(8)[0], "BEM_NRO"), 4);
    ASSERT_EQ(records(4).size(), 1u);
    EXPECT_EQ(text(4, records(4)[0], "CPFDEP"), kDependantB);
    EXPECT_CENTS(d.sum.I13_02, 700);
}

// Each kind of related data alone: the question names that part only, and Yes removes it
// while the other dependant's rows of the same kind stay.
TEST_F(ListTest, TheRelatedDataQuestionNamesEachPartAlone) {
    struct Case {
        const char* part;  // "" : the plain confirmation
        int table;         // where the related row lies (0: none)
        FieldList of_a, of_b;
    };
    const Case cases[] = {
        {"", 0, {}, {}},
        {"Rend. P.Juridica, ", 2, {{"I1_1", "D"}, {"I1_8", kDependantA}, {"I1_4", 10.0}},
         {{"I1_1", "D"}, {"I1_8", kDependantB}, {"I1_4", 10.0}}},
        {"Rend. Isentos, ", 2, {{"I1_1", "A"}, {"I1_8", kDependantA}, {"I1_29", 10.0}},
         {{"I1_1", "A"}, {"I1_8", kDependantB}, {"I1_29", 10.0}}},
        {"Rend. P.Fisica, ", 12, {{"CPFdepen", kDependantA}, {"I2_101", 10.0}},
         {{"CPFdepen", kDependantB}, {"I2_101", 10.0}}},
        {"Ganho Capital, ", 7, {{"CPFALIEN", kDependantA}, {"BEM_NRO", 1}}, {{"CPFALIEN", kDependantB}, {"BEM_NRO", 2}}},
        {"Rend. Variavel ", 7, {{"CPF_DEPE", kDependantA}, {"RVAR_NRO", 1}}, {{"CPF_DEPE", kDependantB}, {"RVAR_NRO", 2}}},
        {"Bens declarados", 4, {{"I7_0", 10}, {"CPFDEP", kDependantA}}, {{"I7_0", 20}, {"CPFDEP", kDependantB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        for (int n : {2, 3, 4, 7, 12}) {
            for (std::uint32_t r : records(n)) {
                d.list(n).go_to(r);
                d.list(n).delete_record();
            }
            d.list(n).pack();
        }
        add(3, {{"NOMEDEPEN", "ANA"}, {"CPFDEPEN", kDependantA}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
        add(3, {{"NOMEDEPEN", "BIA"}, {"CPFDEPEN", kDependantB}, {"NRODEPEN", 2}, {"CODIDEPEN", 21}});
        if (c.table) {
            add(c.table, c.of_a);
            add(c.table, c.of_b);
        }
        env.OPCIR_1 = 41;
        op.answer("S");
        edita(3, {kDel, kEsc});
        const std::string expected =
            *c.part ? "Esse dependente tem " + cp(c.part) + "\n" + cp("que também serão retirados. Exclui mesmo assim? ")
                    : cp("Confirma a Exclusão desse Dependente?");
        EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).back(), expected);
        ASSERT_EQ(records(3).size(), 1u);
        EXPECT_EQ(text(3, records(3)[0], "NOMEDEPEN"), "BIA");
        if (c.table) {
            EXPECT_EQ(records(c.table).size(), 1u);
        }
    }
}

TEST_F(ListTest, ADependantWithoutCpfTakesThePlainConfirmation) {
    add(3, {{"NOMEDEPEN", "SEM CPF"}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_4", 500.0}});
    env.OPCIR_1 = 41;
    op.answer("S");
    edita(3, {kDel, kEsc});
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).back(), cp("Confirma a Exclusão desse Dependente?"));
    EXPECT_TRUE(records(3).empty());
    EXPECT_EQ(records(2).size(), 1u);
}

TEST_F(ListTest, PaymentCodesAreLookedUpAndTheAmountsLimited) {
    // Two digits fill the code's cell and end its edit.
    edita(4, {"CLINICA", kEnter, "10", kEsc});
    ASSERT_EQ(records(6).size(), 1u);
    const std::uint32_t r = records(6)[0];
    EXPECT_EQ(number(6, r, "I6_3"), 10);
    const auto notes = backend.dialogs("info");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().title, cp("Descrição"));
    EXPECT_EQ(notes.back().text, cp("Médicos no Brasil"));
    // A code that is not there opens the code table; its first code taken (1, education),
    // the amount above the limit becomes non-deductible.
    edita(4, {kRight, "77", kCtrlPgUp, kEnter, kRight, "5000", kEnter, kEsc});
    EXPECT_EQ(number(6, r, "I6_3"), 1);
    EXPECT_CENTS(number(6, r, "I6_4"), 5000);
    EXPECT_CENTS(number(6, r, "I6_5"), 1438.50);
    EXPECT_CENTS(d.tax.I13_13T, 5000);
}

TEST_F(ListTest, APaymentNamesItsPersonByNumber) {
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CPFDEPEN", kDependantA}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    add(3, {{"NOMEDEPEN", "EX ESPOSA"}, {"CPFDEPEN", kDependantB}, {"NRODEPEN", 2}, {"CODIDEPEN", 99}});
    const std::uint32_t r = add(6, {{"I6_3", 30}, {"I6_4", 1000.0}});
    edita(4, {kRight, kRight, kEnter, "1", kEnter, kBackspace, "2", kEnter, kEsc});
    const auto choices = backend.dialogs("info");
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.front().text, cp("Informe o número do Alimentando conforme a relação.\n2 - EX ESPOSA"));
    EXPECT_TRUE(op.saw(cp("Não existe alimentando no Brasil com esse número.\nou o código 30 não está correto!")));
    EXPECT_EQ(number(6, r, "I6_6"), 2);
    EXPECT_EQ(text(6, r, "I6_1"), "EX ESPOSA");
    EXPECT_EQ(text(6, r, "I6_2"), "333.444.555-60");
    EXPECT_CENTS(d.sum.I13_15, 1000);
}

TEST_F(ListTest, AccumulatedIncomeCells) {
    const std::uint32_t r =
        add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"I1_2", "INSS"}, {"TIPOCR", "N"}, {"I1_21", 12.0}});
    env.OPCIR_1 = 12;
    // The month cell of a line without a month; the computed tax is not typed; the income.
    edita(20, cat({times(kRight, 8), {kEnter, kEsc}, times(kRight, 3), {kEnter}, times(kLeft, 10), {"60000", kEnter, kEsc}}));
    EXPECT_TRUE(op.saw(cp("Deve ser informado o mês do recebimento!")));
    EXPECT_EQ(text(2, r, "I1_36"), "01");
    EXPECT_TRUE(op.saw(cp("O imposto calculado não pode ser modificado!")));
    EXPECT_CENTS(number(2, r, "I1_25"), 60000);
    EXPECT_CENTS(number(2, r, "I1_20"), 6067.68);
    EXPECT_CENTS(d.tax.I13_25A, 6067.68);
}

TEST_F(ListTest, TheMonthlyGridWithTheDollarColumn) {
    EXPECT_CENTS(tax::dollars_of(1000, 1), 244.24);
    EXPECT_CENTS(tax::employer_part(1000), 314.28);
    const std::uint32_t r = add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}});
    snapshot_on(kCtrlUp);
    // Reais in January and February; then in March the dollars, once the column is free.
    edita(1, {kRight, kAltU, "1000", kEnter, "2000", kEnter, kRight, kAltL, "100", kEnter, kCtrlUp, kEsc, kEsc});
    EXPECT_NE(snapshot.find("Valores Mensais - Alt B busca valor - Alt L Libera a Coluna Dolar"), std::string::npos);
    auto line_of = [&](const char* month) {
        const auto at = snapshot.find(month);
        return at == std::string::npos ? std::string() : snapshot.substr(at, snapshot.find('\n', at) - at);
    };
    EXPECT_NE(line_of("Janeiro").find("244,24"), std::string::npos) << snapshot;
    EXPECT_NE(line_of("Fevereiro").find("480,58"), std::string::npos) << snapshot;
    EXPECT_NE(line_of("Marco").find("431,57"), std::string::npos) << snapshot;  // 100 x 4.3157
    EXPECT_CENTS(number(2, r, "I1_401"), 1000);
    EXPECT_CENTS(number(2, r, "I1_402"), 2000);
    EXPECT_CENTS(number(2, r, "I1_403"), 431.57);
    EXPECT_CENTS(number(2, r, "I1_4"), 3431.57);
    EXPECT_CENTS(d.sum.I13_01, 3431.57);
}

// The row held by another terminal when the monthly grid closes: the operator is told and
// goes back to the months as typed (they are written by the next Esc, once the row is free)
// or leaves them unwritten. The months of an income and the sum of an asset's value alike.
TEST_F(ListTest, MonthsThatCouldNotBeWrittenAreKeptInTheirGrid) {
    const FakeTime fake_time;
    const std::uint32_t income = add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}});
    const std::uint32_t second = add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "BETA"}});
    const std::uint32_t asset = add(4, {{"I7_0", 10.0}, {"I7_2", "CASA"}, {"I7_5", 11.0}});
    store::Table incomes, assets;
    share(2, incomes);
    share(4, assets);
    struct Case {
        const char* name;
        int list;
        store::Table& other;
        std::uint32_t recno;
        const char* field;
        std::vector<ScriptItem> to_cell;
        const char* answer;
        double written;
    };
    const Case cases[] = {
        {"income, back to the grid", 1, incomes, income, "I1_4", {kRight}, "S", 3000},
        {"income, left", 1, incomes, second, "I1_4", {kDown, kRight}, "N", 0},
        {"asset value, back to the grid", 5, assets, asset, "I7_3", {kRight, kRight}, "S", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op = ScriptedOperator();
        op.answer(c.answer);
        ASSERT_TRUE(c.other.lock_record(c.recno));
        double held = -1;
        int escapes = 0;
        const int hook = ui.input.add_after_key_hook([&](int key) {
            if (key != kEsc || ++escapes != 2) return;
            c.other.go_to(c.recno);
            held = c.other.get(c.field).number();
            c.other.unlock();
        });
        std::vector<ScriptItem> keys = cat({c.to_cell, {kAltU, "1000", kEnter, "2000", kEnter, kEsc}});
        if (*c.answer == 'S') keys.push_back(kEsc);  // the grid again, as it was left
        keys.push_back(kEsc);
        edita(c.list, keys);
        ui.input.remove_after_key_hook(hook);
        c.other.unlock();
        EXPECT_TRUE(op.saw(cp("Os valores mensais não foram gravados")));
        EXPECT_CENTS(held, 0);
        EXPECT_CENTS(number(c.list == 1 ? 2 : 4, c.recno, c.field), c.written);
        if (c.list == 1) {
            EXPECT_CENTS(number(2, c.recno, "I1_402"), c.written > 0 ? 2000 : 0);
        }
        EXPECT_EQ(op.unused_answers(), 0u);
    }
}

TEST_F(ListTest, TheMonthlyGridStopsAtTheEstateMonth) {
    d.sum.DecFinal = "S";
    d.sum.DecJudi = "S";
    d.sum.DataParti = Date::from_dmy(15, 6, 2020);
    ASSERT_EQ(tax::MESLIM(d), 6);
    const std::uint32_t r = add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}, {"I1_4", 1200.0}});
    for (int m = 1; m <= 12; ++m) {
        d.list(2).go_to(r);
        d.list(2).put("I1_4" + STRZERO(m, 2), Value(100.0));
        d.list(2).commit();
    }
    edita(1, {kRight, kAltU, kEsc, kEsc});
    EXPECT_TRUE(op.saw(cp("ou pagamentos é o mês 6 - Junho")));
    EXPECT_CENTS(number(2, r, "I1_406"), 100);
    EXPECT_CENTS(number(2, r, "I1_407"), 0);
    EXPECT_CENTS(number(2, r, "I1_412"), 0);
    EXPECT_CENTS(number(2, r, "I1_4"), 600);
}

TEST_F(ListTest, TheMonthlyGridOfTheDomesticEmployee) {
    const std::uint32_t r = add(6, {{"I6_1", "EMPREGADA"}, {"I6_3", 50}, {"I6_4", 1000.0}, {"I6_401", 1000.0}});
    snapshot_on(kCtrlUp);
    edita(4, cat({times(kRight, 4), {kAltU, kCtrlUp, kRight, kAltL, "5", kEnter, kEsc, kEsc, kEsc}}));
    EXPECT_NE(snapshot.find("Patronal"), std::string::npos);
    const auto at = snapshot.find("Janeiro");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(snapshot.substr(at, 60).find("314,28"), std::string::npos) << snapshot;
    EXPECT_TRUE(op.saw("Digite o valor na coluna E-Social"));
    EXPECT_CENTS(number(6, r, "I6_4"), 1000);
}

TEST_F(ListTest, AltUOnlyOnTheMonthlyColumns) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}, {"I1_7", 500.0}});
    snapshot_on(kCtrlUp);
    edita(1, {kRight, kRight, kRight, kRight, kAltU, kCtrlUp, kEsc});
    EXPECT_EQ(snapshot.find("Valores Mensais"), std::string::npos);
    EXPECT_FALSE(op.saw("Em declar"));
}

TEST_F(ListTest, NoticesJumpToTheirScreenOrSwitchToTheNotes) {
    add(11, {{"OBSERV", "Falta o CPF do dependente"}, {"CODERR", 12}, {"PAGINA", 4}, {"OPCIR", 41}, {"REGIS", 2},
             {"COLUN", 5}});
    add(11, {{"NOTAS", "uma nota pessoal"}});
    ListExit x = edita(11, {kCtrlEnter});
    EXPECT_TRUE(x.LTEMERR);
    EXPECT_EQ(x.PAGINA, 4);
    EXPECT_EQ(x.OPCIR, 41);
    EXPECT_EQ(x.NPOSIATU, 2);
    EXPECT_EQ(x.NQCOL, 5);
    x = edita(11, {"a"});
    EXPECT_TRUE(x.to_notes);
    EXPECT_EQ(records(11).size(), 2u);
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

using namespace keys;

TEST_F(ListTest, PayersGoToTheAuxiliaryTableAndComeBack) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME LTDA"}, {"I1_3", "11.222.333/0001-81"}});
    // Sent twice (kept once), then picked for a new line.
    edita(1, {kCtrlEnter, kCtrlEnter, kDown, alt_function_key(1), kEnter, kEsc});
    const auto rows = records(2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text(2, rows[1], "I1_2"), "ACME LTDA");
    EXPECT_EQ(text(2, rows[1], "I1_3"), "11.222.333/0001-81");
    EXPECT_EQ(text(2, rows[1], "I1_1"), "J");
    ASSERT_TRUE(access.ABERTURA(74));
    EXPECT_EQ(access.area(74).record_count(), 1u);
    access.close(74);
}

TEST_F(ListTest, TheLineFormEditsTheWholeIncomeLine) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}});
    edita(1, {kAltEquals, kDown, kAltEquals, "1000", kEnter, "100", kEnter, "50", kEnter, kEsc, kEsc});
    EXPECT_TRUE(op.saw("Preencha o nome da fonte pagadora antes de usar esse recurso!"));
    EXPECT_CENTS(number(2, 2, "I1_4"), 1000);
    EXPECT_CENTS(number(2, 2, "I1_6"), 100);
    EXPECT_CENTS(number(2, 2, "I1_5"), 50);
    EXPECT_CENTS(d.sum.I13_01, 1000);
    EXPECT_CENTS(d.sum.I13_27, 50);
}

// The line held by another terminal: the amount typed is refused with the lock's message and
// stays in its field; Enter again once the line is free writes it.
TEST_F(ListTest, TheLineFormKeepsAnAmountItCouldNotWrite) {
    const FakeTime fake_time;
    const std::uint32_t r = add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "ACME"}});
    store::Table other;
    share(2, other);
    ASSERT_TRUE(other.lock_record(r));
    double held = -1;
    int enters = 0;
    const int hook = ui.input.add_after_key_hook([&](int key) {
        if (key != kEnter || ++enters != 2) return;
        other.go_to(r);
        held = other.get("I1_4").number();
        other.unlock();
    });
    edita(1, {kAltEquals, "1000", kEnter, kEnter, "100", kEnter, kEsc, kEsc});
    ui.input.remove_after_key_hook(hook);
    EXPECT_TRUE(op.saw(cp("Registro não ficou disponível")));
    EXPECT_CENTS(held, 0);
    EXPECT_CENTS(number(2, r, "I1_4"), 1000);
    EXPECT_CENTS(number(2, r, "I1_6"), 100);
}

TEST_F(ListTest, HeirsOnlyInAFinalEstateDeclaration) {
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CPFDEPEN", kDependantA}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    env.OPCIR_1 = 45;
    const ListExit refused = edita(3, {});
    EXPECT_EQ(refused.ULTTECLA, 0);
    EXPECT_TRUE(op.saw(cp("Preenchimento de Herdeiros só em declaracao Final")));
    d.sum.DecFinal = "S";
    op.answer("S");
    edita(3, {kRight, kRight, "150", kEnter, kEsc, kEnter, "50", kEnter, kEsc});
    EXPECT_TRUE(op.saw("Deseja transformar os dependentes em Herdeiros?"));
    EXPECT_EQ(number(3, 1, "CODIDEPEN"), 100);
    EXPECT_EQ(text(3, 1, "CPFHERDE"), "222.333.444-05");
    EXPECT_TRUE(op.saw(cp("O percentual não pode ser maior que 100%")));
    EXPECT_CENTS(number(3, 1, "PERCENT"), 50);
}

TEST_F(ListTest, ANewDependantIsNumberedAndItsCodeAndBirthChecked) {
    env.OPCIR_1 = 41;
    // The new row starts on the name (the number is the program's); the code's two digits
    // and the date's eight fill their cells and end the edits.
    edita(3, {"JOAO", kEnter, "22", "01012010", kEsc});
    ASSERT_EQ(records(3).size(), 1u);
    EXPECT_EQ(text(3, 1, "NOMEDEPEN"), "JOAO");
    EXPECT_EQ(number(3, 1, "NRODEPEN"), 1);
    EXPECT_EQ(number(3, 1, "CODIDEPEN"), 22);
    EXPECT_EQ(field(3, 1, "DATADEPEN").date(), Date::from_dmy(1, 1, 2010));
    const auto notes = backend.dialogs("info");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().title, cp("Descrição"));
    EXPECT_EQ(notes.back().text.rfind(cp("Filho(a) ou enteado(a) cursando"), 0), 0u);
    EXPECT_TRUE(op.saw(cp("ATENÇÃO! O código para essa idade mesmo sendo")));
    EXPECT_CENTS(d.tax.N_DEPEN, 1);
}

// Each person typed in the list gets the next free number, whatever list (dependants or
// alimony recipients) adds it; deleting the second then takes only its own payments.
TEST_F(ListTest, PeopleTypedInTheListsGetTheirOwnNumbers) {
    env.OPCIR_1 = 41;
    edita(3, {"UM", kEnter, kDown, kRight, "21", kEsc});
    env.OPCIR_1 = 42;
    edita(3, {"TRES", kEnter, kEsc});
    const std::vector<std::uint32_t> people = records(3);
    ASSERT_EQ(people.size(), 3u);
    std::vector<int> numbers;
    for (std::uint32_t r : people) numbers.push_back(int(number(3, r, "NRODEPEN")));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    add(6, {{"I6_1", "ESCOLA"}, {"I6_3", 1}, {"I6_4", 1000.0}, {"I6_6", 1}});
    env.OPCIR_1 = 41;
    op.answer("S");
    edita(3, {kDown, kDel, kEsc});
    ASSERT_EQ(records(6).size(), 1u);
    EXPECT_EQ(number(6, records(6)[0], "I6_6"), 1);
    EXPECT_EQ(number(3, people[2], "NRODEPEN"), 2);
}

// Two people stored with one number (as lists typed earlier could hold them): deleting one
// cannot tell whose the payments are, so they stay, on the person who keeps the number.
TEST_F(ListTest, DeletingOneOfTwoPeopleWithOneNumberKeepsThePayments) {
    add(3, {{"NOMEDEPEN", "UM"}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    add(3, {{"NOMEDEPEN", "DOIS"}, {"NRODEPEN", 1}, {"CODIDEPEN", 21}});
    add(6, {{"I6_1", "ESCOLA"}, {"I6_3", 1}, {"I6_4", 1000.0}, {"I6_6", 1}});
    env.OPCIR_1 = 41;
    op.answer("S");
    edita(3, {kDown, kDel, kEsc});
    ASSERT_EQ(records(3).size(), 1u);
    EXPECT_EQ(text(3, records(3)[0], "NOMEDEPEN"), "UM");
    ASSERT_EQ(records(6).size(), 1u);
    EXPECT_EQ(number(6, records(6)[0], "I6_6"), 1);
}

TEST_F(ListTest, LivingCostsComeFromTheAssets) {
    add(4, {{"I7_0", 10}, {"I7_2", "APARTAMENTO NA RUA DAS FLORES 100"}, {"I7_5", 11}, {"I7_4", 120000.0}});
    add(4, {{"I7_0", 20}, {"I7_2", "CONTA CORRENTE"}, {"I7_5", 61}, {"I7_4", 5000.0}});
    add(4, {{"I7_0", 30}, {"I7_2", "CASA VENDIDA"}, {"I7_5", 11}, {"I7_4", 0.0}});
    edita(15, {kRight, kRight, "1500", kEnter, kEsc});
    const auto rows = records(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(10, rows[0], "DESCRITEM"), "APARTAMENTO NA RUA DAS FL");
    EXPECT_EQ(text(10, rows[0], "DESCDESP"), cp("Manutenção de imóvel"));
    EXPECT_CENTS(number(10, rows[0], "VALODESP"), 1500);
    EXPECT_CENTS(d.sum.DESPNAO, 18000);
}

}  // namespace
}  // namespace tarvo::test
