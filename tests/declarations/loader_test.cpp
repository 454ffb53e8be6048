// Loading a client's declaration into the working copies, saving it back, leaving, and
// the recovery after a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "declarations/held_work.h"
#include "declarations/loader.h"
#include "declarations/saver.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

using namespace std::chrono_literals;

// Values of one field over a working copy's live records, in its current order.
std::vector<std::string> column(Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip())
        out.push_back(trim(t.get(field).is_number() ? STR(t.get(field).number()) : t.get(field).text()));
    return out;
}

void append(Table& t, const Fields& fields) {
    ASSERT_TRUE(t.append_blank());
    for (const auto& [name, value] : fields) t.put(name, value);
    t.commit();
}

class LoaderTest : public DeclarationsTest {};

TEST_F(LoaderTest, RoundTripKeepsOtherClientsAndRenumbersAssets) {
    add_client(1, "ANA");
    add_client(2, "BRUNO", 3);
    add_client(3, "CARLA");
    const auto ana = state_of(cpf_of(1)), carla = state_of(cpf_of(3));
    Declaration& d = term_->decl;
    DeclarationSession& s = term_->start(cpf_of(2));

    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    EXPECT_TRUE(term_->op.saw("Reprocessando...."));
    EXPECT_EQ(trim(d.reg.NOMECONTR), "BRUNO");
    EXPECT_EQ(d.sum.I13_01, 600);  // computed from the income lines (the summary record said 2000)
    EXPECT_EQ(d.list(2).record_count(), 3u);
    EXPECT_EQ(d.list(9).record_count(), 1u);
    EXPECT_EQ(d.list(5).record_count(), 1u);
    EXPECT_EQ(trim(register_of(cpf_of(2)).NUSUAT), "07");

    // Edits: assets numbered 8, 3, 7; a dependant more; a payment less; an income changed;
    // a dependant's income and an accumulated income taxed apart, with tax withheld (the
    // register adds up the tax withheld and takes the accumulated income's out of the tax
    // paid); personal spending beyond what the register's balance can hold; a capital gain
    // and variable income.
    Table& assets = d.list(4);
    assets.set_order(0);
    int k = 0;
    for (assets.go_top(); !assets.eof(); assets.skip()) assets.put("I7_0", Value(std::vector<int>{8, 3, 7}[std::size_t(k++)]));
    assets.commit();
    append(d.list(3), {{"CPF", Value(cpf_of(2))}, {"NOMEDEPEN", Value("NOVO")}});
    d.list(6).go_top();
    d.list(6).delete_record();
    d.list(2).set_order(0);
    d.list(2).go_top();
    d.list(2).put("I1_4", Value(80000.0));
    d.list(2).put("I1_5", Value(10.0));
    d.list(2).commit();
    append(d.list(2), {{"CPF", Value(cpf_of(2))}, {"I1_1", Value("D")}, {"I1_11", Value("N")}, {"I1_4", Value(100.0)},
                       {"I1_5", Value(5.0)}});
    append(d.list(2), {{"CPF", Value(cpf_of(2))}, {"I1_1", Value("A")}, {"I1_11", Value("S")}, {"TIPOCR", Value("N")},
                       {"I1_4", Value(1000.0)}, {"I1_5", Value(3.0)}});
    append(d.list(7), {{"TIPO_BEM", Value(1)}, {"BEM_NRO", Value(1)}, {"VAL_ALI", Value(500.0)}, {"CUS_ATUAL", Value(100.0)},
                       {"VAL_TRIBU", Value(400.0)}, {"IMP_DEV03", Value(100.0)}, {"IMP_PAG03", Value(40.0)}});
    append(d.list(7), {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(1)}, {"DAY_TRADE", Value("1")}, {"REC_MES02", Value(30000.0)}});
    d.sum.OUTRDES = 2e8;
    clock_.advance(125s);

    ASSERT_TRUE(SALVATUDO(s, 1));
    EXPECT_TRUE(term_->op.saw("Salvando Dados..."));
    EXPECT_FALSE(d.list_open(2));
    EXPECT_TRUE(journal_files().empty());

    const store::Imp09Record r = register_of(cpf_of(2));
    EXPECT_EQ(trim(r.NUSUAT), "");
    EXPECT_EQ(r.DATAFIM, Date::from_dmy(10, 3, 2021));
    EXPECT_EQ(r.HORAFIM, "09:02:05");
    EXPECT_EQ(r.TEM_USO, 125);
    EXPECT_EQ(r.TAM_USO, 0);
    EXPECT_EQ(r.INDGAS, -99.99);
    EXPECT_EQ(r.SALDO, -99999999.99);
    EXPECT_EQ(d.sum.I13_35, 18);
    EXPECT_EQ(r.I13_27, 15);
    EXPECT_EQ(r.I13_35, 15);
    EXPECT_EQ(d.sum.I13_27, 10);  // in the record only
    EXPECT_EQ(trim(r.NOMEAG), "OPERADOR 07");
    // The register's summaries are those of what was saved: the quotas of the tax to pay.
    EXPECT_GT(r.NRQUOTA, 1);
    EXPECT_EQ(r.NRQUOTA, d.sum.QTD_QUOTA);
    EXPECT_EQ(r.DFQUOTA, d.sum.I13_37);

    EXPECT_EQ(state_of(cpf_of(1)), ana);
    EXPECT_EQ(state_of(cpf_of(3)), carla);
    expect_indexes_consistent();

    // Loaded again: what was saved, computed to the same figures and summaries.
    const store::Imp01Record saved_summary = d.sum;
    ASSERT_TRUE(INIC_VAR(term_->start(cpf_of(2)), 1, 1));
    Table& saved = d.list(4);
    saved.set_order(1);
    EXPECT_EQ(column(saved, "I7_2"), (std::vector<std::string>{"BEM 2", "BEM 3", "BEM 1"}));
    EXPECT_EQ(column(saved, "I7_0"), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(d.list(3).record_count(), 4u);
    EXPECT_EQ(d.list(6).record_count(), 2u);
    EXPECT_EQ(d.sum.I13_36, saved_summary.I13_36);
    EXPECT_EQ(d.sum.I4_03, saved_summary.I4_03);
    EXPECT_EQ(d.sum.I4_03, 30000);  // the variable income's net gain
    const store::Imp09Record& again = d.reg;
    EXPECT_EQ(std::vector<double>({r.NRCLEAO, r.DFCLEAO, r.NRGCAPIT, r.DFGCAPIT, r.NRRVARIV, r.DFRVARIV, r.NRQUOTA, r.DFQUOTA}),
              std::vector<double>({again.NRCLEAO, again.DFCLEAO, again.NRGCAPIT, again.DFGCAPIT, again.NRRVARIV,
                                   again.DFRVARIV, again.NRQUOTA, again.DFQUOTA}));
    // Only the gain gets the client's CPF as the seller's, not the variable-income rows.
    Table& gains = d.list(7);
    gains.set_order(0);
    for (gains.go_top(); !gains.eof(); gains.skip())
        EXPECT_EQ(trim(gains.get("CPFALIEN").text()), gains.get("TIPO_BEM").number() == 4 ? "" : cpf_of(2));

    // The work period is in USOLOG.
    Table log;
    ASSERT_EQ(log.open(root_ + "/inst/USOLOG", store::OpenMode::Shared), store::OpenStatus::Ok);
    log.go_top();
    ASSERT_FALSE(log.eof());
    EXPECT_EQ(log.get("CPF").text(), cpf_of(2));
    EXPECT_EQ(log.get("INIUSO").text(), "09:00:00");
    EXPECT_EQ(log.get("TEMUSO").text(), "00:02:05");
}

// A client whose summary record disagrees with its lists (written by another program, or by
// an older version): opened, it shows the totals of its lists, and saved, it keeps them; the
// sums of the assets and debts, which no screen had gone through, included.
TEST_F(LoaderTest, OpeningAndSavingTakeTheTotalsOfTheLists) {
    add_client(1, "ANA");  // assets 1,000.00 and 2,000.00 at the end of 2020, a debt of 500.00 at the end of 2019
    const auto stored_summary = [&] {
        Table t;
        open_data(t, 1, store::OpenMode::Shared);
        store::Imp01Record r;
        if (t.seek(Value(cpf_of(1)))) store::read_record(t, r);
        return r;
    };
    ASSERT_EQ(stored_summary().I13_40, 0);
    Declaration& d = term_->decl;
    DeclarationSession& s = term_->start(cpf_of(1));
    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    EXPECT_EQ(d.sum.I13_40, 3000);
    EXPECT_EQ(d.sum.I13_41, 500);
    EXPECT_EQ(d.sum.I13_01, 300);  // the income lines, not the record's 1,000.00
    ASSERT_TRUE(SALVATUDO(s, 1));
    const store::Imp01Record saved = stored_summary();
    EXPECT_EQ(saved.I13_39, 0);
    EXPECT_EQ(saved.I13_40, 3000);
    EXPECT_EQ(saved.I13_41, 500);
    EXPECT_EQ(saved.I13_42, 0);
    EXPECT_EQ(saved.I13_01, 300);
}

TEST_F(LoaderTest, NewClientIsRegisteredWhileOpenAndGoneWhenLeftUnsaved) {
    add_client(1, "ANA");
    Declaration& d = term_->decl;
    DeclarationSession& s = term_->start(cpf_of(9));
    ASSERT_TRUE(INIC_VAR(s, 1, 0));
    EXPECT_TRUE(term_->op.saw("Criando os dados."));
    EXPECT_EQ(trim(register_of(cpf_of(9)).NUSUAT), "07");
    EXPECT_TRUE(working_copy_holds(term_->access, cpf_of(9)));

    term_->op.answer("S");
    EXPECT_EQ(SAI_DA_DEC(s, 112), Leave::WithoutSaving);
    EXPECT_EQ(s.screen.CIGNORE, "I");
    EXPECT_EQ(close_declaration(s), AfterClose::Selection);
    EXPECT_EQ(register_of(cpf_of(9)).CPF, "");
    EXPECT_FALSE(d.list_open(3));

    // Created and saved.
    DeclarationSession& again = term_->start(cpf_of(9));
    again.settings.OPCFIM = 1;
    ASSERT_TRUE(INIC_VAR(again, 1, 0));
    d.set("NOMECONTR", Value("NOVO CLIENTE"));
    append(d.list(3), {{"CPF", Value(cpf_of(9))}, {"NOMEDEPEN", Value("FILHO")}});
    EXPECT_EQ(SAI_DA_DEC(again, 111), Leave::Save);
    EXPECT_EQ(close_declaration(again), AfterClose::MainMenu);
    const store::Imp09Record r = register_of(cpf_of(9));
    EXPECT_EQ(trim(r.NOMECONTR), "NOVO CLIENTE");
    EXPECT_EQ(trim(r.NUSUAT), "");
    EXPECT_EQ(state_of(cpf_of(9))[3].size(), 1u);
    EXPECT_EQ(state_of(cpf_of(1))[3].size(), 2u);
}

TEST_F(LoaderTest, BusyTableAsksAndNoLeavesNothingOpen) {
    add_client(1, "ANA");
    Table holder;
    ASSERT_EQ(holder.open(data("IMP0521.DBF"), store::OpenMode::Exclusive), store::OpenStatus::Ok);
    term_->op.answer("S");  // waits once more, then gives up
    term_->op.answer("N");
    Declaration& d = term_->decl;
    EXPECT_FALSE(INIC_VAR(term_->start(cpf_of(1)), 1, 1));
    EXPECT_EQ(term_->op.texts(ScriptedOperator::Kind::YesNo),
              std::vector<std::string>(2, "Outro terminal esta usando o arquivo IMP0521.DBF\n                Aguarde ?"));
    for (int n : declaration_tables()) EXPECT_FALSE(d.list_open(n)) << n;
    for (int n = 1; n <= 21; ++n) EXPECT_FALSE(term_->access.is_open(store::WorkArea{n, store::Role::Table})) << n;
    EXPECT_EQ(trim(register_of(cpf_of(1)).NUSUAT), "");
    EXPECT_FALSE(working_copy_holds(term_->access, cpf_of(1)));
    holder.close();
    EXPECT_TRUE(INIC_VAR(term_->start(cpf_of(1)), 1, 1));
}

TEST_F(LoaderTest, AfterACrashTheSameTerminalRecoversAndAnotherIsWarned) {
    add_client(2, "BRUNO");
    {
        Declaration& d = term_->decl;
        DeclarationSession& s = term_->start(cpf_of(2));
        ASSERT_TRUE(INIC_VAR(s, 1, 1));
        d.set("NOMECONTR", Value("BRUNO SALVO"));
        ASSERT_TRUE(SAL_DEC(s));
        append(d.list(3), {{"CPF", Value(cpf_of(2))}, {"NOMEDEPEN", Value("NAO SALVO")}});
        term_.reset();  // the program ends without leaving the declaration
    }
    EXPECT_EQ(trim(register_of(cpf_of(2)).NUSUAT), "07");
    EXPECT_EQ(trim(register_of(cpf_of(2)).NOMECONTR), "BRUNO SALVO");

    Terminal other(root_, "08");
    other.op.answer("N");
    EXPECT_FALSE(check_before_load(other.start(cpf_of(2)), "07"));
    EXPECT_TRUE(other.op.saw(cp("O terminal 07 guarda alterações não salvas desse contribuinte")));
    EXPECT_FALSE(DIRETO(other.session));
    EXPECT_TRUE(other.op.saw(cp("Impossível recuperar o último CPF.")));

    term_ = std::make_unique<Terminal>(root_, "07");
    term_->op.answer("S");
    DeclarationSession& s = term_->start(cpf_of(2));
    EXPECT_TRUE(check_before_load(s, "07"));
    EXPECT_TRUE(term_->op.saw(cp("A declaração desse contribuinte não terminou corretamente.")));
    EXPECT_TRUE(term_->decl.LRECUPERA);
    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    term_->decl.list(3).set_order(0);
    EXPECT_EQ(column(term_->decl.list(3), "NOMEDEPEN"),
              (std::vector<std::string>{"DEPENDENTE 1", "DEPENDENTE 2", "NAO SALVO"}));
    EXPECT_EQ(trim(term_->decl.reg.NOMECONTR), "BRUNO SALVO");

    // F4 finds the same client from the working copies.
    term_->access.FECHA_PROV();
    term_->decl.reg = {};
    ASSERT_TRUE(DIRETO(term_->session));
    EXPECT_EQ(term_->decl.reg.CPF, cpf_of(2));
    EXPECT_TRUE(term_->decl.LRECUPERA);
}

// The working copies are offered back only while they hold an open declaration's unsaved
// work: from its load for editing until it is saved and closed or left without saving.
TEST_F(LoaderTest, TheCopiesAreInterruptedWorkUntilTheDeclarationIsClosed) {
    add_client(1, "ANA");
    struct Case {
        const char* name;
        int command;
        Leave leave;  // Stay: the declaration is not left
        bool interrupted;
    };
    const std::vector<Case> cases = {
        {"open for editing", 11, Leave::Stay, true},
        {"saved and closed", 11, Leave::Save, false},
        {"left without saving", 11, Leave::WithoutSaving, false},
        {"loaded for the check", 13, Leave::Stay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeclarationSession& s = term_->start(cpf_of(1));
        s.command = c.command;
        // The unsaved work the case before left open is given up.
        if (!interrupted_cpf(term_->access).empty()) term_->op.answer("S");
        ASSERT_TRUE(INIC_VAR(s, 1, 1));
        if (c.leave != Leave::Stay) {
            term_->op.answer("S");
            EXPECT_EQ(SAI_DA_DEC(s, c.leave == Leave::Save ? 111 : 112), c.leave);
            close_declaration(s);
        }
        EXPECT_EQ(interrupted_cpf(term_->access), c.interrupted ? cpf_of(1) : "");
        term_->access.FECHA_PROV();  // the copies as the program's end leaves them
        EXPECT_EQ(interrupted_cpf(term_->access), c.interrupted ? cpf_of(1) : "");
    }
}

// The typed name and a line of an open declaration are in its working copies at once; after
// a crash a load asks before it replaces them, unless it is the same client whose recovery the
// operator has just declined.
TEST_F(LoaderTest, AnotherClientsLoadAsksBeforeReplacingUnsavedWork) {
    add_client(1, "ANA");
    add_client(2, "BRUNO");
    {
        Declaration& d = term_->decl;
        ASSERT_TRUE(INIC_VAR(term_->start(cpf_of(1)), 1, 1));
        d.set("NOMECONTR", Value("ANA TYPED"));
        ASSERT_TRUE(store_open_records(d));
        append(d.list(3), {{"CPF", Value(cpf_of(1))}, {"NOMEDEPEN", Value("NAO SALVO")}});
        term_.reset();  // the program ends without leaving the declaration
    }
    term_ = std::make_unique<Terminal>(root_, "07");
    std::string name;
    EXPECT_EQ(interrupted_cpf(term_->access, &name), cpf_of(1));
    EXPECT_EQ(name, "ANA TYPED");

    // The same client whose recovery the operator has just declined: no second question.
    DeclarationSession& same = term_->start(cpf_of(1));
    term_->op.answer("N");
    offer_recovery(same);
    const std::size_t asked = term_->op.events().size();
    EXPECT_TRUE(may_replace_working_copies(same));
    EXPECT_EQ(term_->op.events().size(), asked);
    // Without that answer the same client asks too (a batch, another command).
    term_->op.answer("N");
    EXPECT_FALSE(may_replace_working_copies(term_->start(cpf_of(1))));
    EXPECT_EQ(term_->op.events().size(), asked + 1);
    // Declined: the other client is not loaded and the copies stay as they were.
    term_->op.answer("N");
    EXPECT_FALSE(INIC_VAR(term_->start(cpf_of(2)), 1, 1));
    EXPECT_EQ(interrupted_cpf(term_->access), cpf_of(1));
    EXPECT_TRUE(term_->op.saw(cp("As últimas informações trabalhadas neste terminal não foram salvas:\nCPF ") +
                              "100.000.000-01 - ANA TYPED"));
    term_->op.answer("S");
    EXPECT_TRUE(may_replace_working_copies(term_->start(cpf_of(2))));

    // Recovered: the typed name and the line.
    DeclarationSession& s = term_->start(cpf_of(1));
    ASSERT_TRUE(check_before_load(s, "07", true));
    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    EXPECT_EQ(trim(term_->decl.reg.NOMECONTR), "ANA TYPED");
    term_->decl.list(3).set_order(0);
    EXPECT_EQ(column(term_->decl.list(3), "NOMEDEPEN"),
              (std::vector<std::string>{"DEPENDENTE 1", "DEPENDENTE 2", "NAO SALVO"}));
}

// The other terminals see that a terminal holds a client's unsaved work from the load for
// editing until the work is saved and closed, left without saving, given up for another
// load, or lost with the terminal's work folder (its mark then goes at its next look).
TEST_F(LoaderTest, OtherTerminalsSeeTheUnsavedWorkOnlyWhileItIsHeld) {
    add_client(1, "ANA");
    add_client(2, "BRUNO");
    Terminal other(root_, "08");
    const auto holders = [&] {
        std::vector<std::string> out;
        for (const HeldWork& w : held_elsewhere(other.access, cpf_of(1))) out.push_back(w.terminal + " " + trim(w.name));
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(DeclarationSession&)> then;
    };
    const std::vector<Case> cases = {
        {"saved and closed", [&](DeclarationSession& s) {
             term_->op.answer("S");
             SAI_DA_DEC(s, 111);
             close_declaration(s);
         }},
        {"left without saving", [&](DeclarationSession& s) {
             term_->op.answer("S");
             SAI_DA_DEC(s, 112);
             close_declaration(s);
         }},
        {"given up for another client's check", [&](DeclarationSession&) {
             term_->access.FECHA_PROV();
             DeclarationSession& check = term_->start(cpf_of(2));
             check.command = 13;
             term_->op.answer("S");
             ASSERT_TRUE(INIC_VAR(check, 1, 1));
             term_->access.FECHA_PROV();
         }},
        {"work folder lost", [&](DeclarationSession&) {
             term_->access.FECHA_PROV();
             std::filesystem::remove_all(root_ + "/work");
             std::filesystem::create_directory(root_ + "/work");
             EXPECT_EQ(holders().size(), 1u);  // still told until terminal 07 looks
             drop_stale_mark(term_->access);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeclarationSession& s = term_->start(cpf_of(1));
        s.command = 11;
        ASSERT_TRUE(INIC_VAR(s, 1, 1));
        EXPECT_EQ(holders(), (std::vector<std::string>{"07 ANA"}));
        const auto held = held_here(term_->access);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->data_folder, root_ + "/data");
        c.then(s);
        EXPECT_TRUE(holders().empty());
        EXPECT_FALSE(held_here(term_->access).has_value());
    }
}

TEST_F(LoaderTest, ANumberFieldThatHoldsNoNumberStopsTheLoadNamingTableRecordAndField) {
    add_client(1, "ANA");
    add_client(2, "BRUNO");
    const auto before = state_of(cpf_of(2));
    // Client 2's second income line is record 4 of IMP0221; its I1_4 as another program
    // (or a damaged copy) left it.
    const std::string file = store::find_file(data("IMP0221.DBF"));
    std::uint64_t at = 0;
    {
        Table t;
        ASSERT_EQ(t.open(file, store::OpenMode::Shared), store::OpenStatus::Ok);
        t.go_to(4);
        ASSERT_EQ(t.get("CPF").text(), cpf_of(2));
        const std::string head = store::test::read_bytes(file);
        const std::uint32_t header = std::uint8_t(head[8]) | std::uint8_t(head[9]) << 8;
        at = header + 3 * t.layout().record_length() + t.layout().offset(std::size_t(t.field_index("I1_4")));
    }
    const std::string good = store::test::read_bytes(file);
    struct Case {
        std::string bytes;  // the field's 12 bytes
        bool loads;
    };
    const Case cases[] = {
        {"         ABC", false}, {std::string(12, '\0'), false}, {"       1e308", false},
        {"    1.234,56", false}, {"************", false},       {"  12 34.00  ", false},
        {"-", false},           {"  +0012.50  ", true},         {"            ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.bytes + "\"");
        std::string bytes = good;
        const std::string field = c.bytes.size() == 12 ? c.bytes : pad_right(c.bytes, 12);
        bytes.replace(at, 12, field);
        store::test::write_text(file, bytes);
        Terminal t(root_, "05");
        t.session.command = 13;  // not marked open
        const bool loaded = INIC_VAR(t.start(cpf_of(2)), 1, 1);
        EXPECT_EQ(loaded, c.loads);
        if (!c.loads) {
            EXPECT_TRUE(t.op.saw(cp("IMP0221.DBF, registro 4, campo I1_4: valor não numérico"))) << t.op.events().size();
            EXPECT_FALSE(t.access.is_open(store::WorkArea{2, store::Role::WorkingCopy}));
        }
        t.access.close_all();
        // Nothing of the client was changed, and another client loads as before.
        EXPECT_EQ(store::test::read_bytes(file), bytes);
        EXPECT_TRUE(INIC_VAR(t.start(cpf_of(1)), 1, 1));
        t.access.close_all();
    }
    store::test::write_text(file, good);
    EXPECT_EQ(state_of(cpf_of(2)), before);
}

TEST_F(LoaderTest, AValueNoFormAcceptsIsShownAndOpenedOnlyToBeCorrected) {
    add_client(1, "ANA");
    add(7, cpf_of(1), {{"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"VAL_ALI", Value(300000.0)},
                       {"IMPPAGO", Value(-500000.0)}, {"DATA_ALI", Value(Date::from_dmy(10, 5, 2020))}});
    const auto before = state_of(cpf_of(1));
    const std::string fault = cp("IMP0721.DBF, registro 1, campo IMPPAGO: valor -500000.00 negativo");
    for (const int command : {13, 11}) {
        SCOPED_TRACE(command);
        Terminal t(root_, "05");
        t.session.command = command;
        if (command == 11) t.op.answer("N");
        EXPECT_FALSE(INIC_VAR(t.start(cpf_of(1)), 1, 1));
        EXPECT_TRUE(t.op.saw(fault));
        EXPECT_FALSE(t.access.is_open(store::WorkArea{7, store::Role::WorkingCopy}));
        t.access.close_all();
    }
    EXPECT_EQ(state_of(cpf_of(1)), before);
    // The operator opens it to correct the value: the forms show it as stored.
    Terminal t(root_, "05");
    t.session.command = 11;
    t.op.answer("S");
    ASSERT_TRUE(INIC_VAR(t.start(cpf_of(1)), 1, 1));
    store::Table& gains = t.access.copy(7);
    gains.go_top();
    EXPECT_EQ(gains.get("IMPPAGO").number(), -500000.0);
    t.access.close_all();
}

}  // namespace
}  // namespace tarvo::declarations::test
