// Saving rules around the journal: the locking status, the leave question, a save given
// up while a table is held, the work clock and the size of the working copies.
#include <gtest/gtest.h>

#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/saver.h"
#include "declarations/work_clock.h"
#include "tax/rural.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

using namespace std::chrono_literals;

class SaverTest : public DeclarationsTest {
protected:
    DeclarationSession& open_client(int k, int statrava = 0) {
        add_client(k, "CLIENTE " + std::to_string(k));
        term_->settings.STATRAVA = statrava;
        DeclarationSession& s = term_->start(cpf_of(k));
        EXPECT_TRUE(INIC_VAR(s, 1, 1));
        return s;
    }
};

TEST_F(SaverTest, TheLockingStatusRefusesSavesAndLeavesWithoutSaving) {
    DeclarationSession& s = open_client(1, 1);  // the client's status is 1
    const auto before = state_of(cpf_of(1));
    term_->decl.set("NOMECONTR", Value("MUDADO"));
    EXPECT_TRUE(locked_status(s));
    EXPECT_FALSE(SAL_DEC(s));
    EXPECT_TRUE(term_->op.saw(cp("Declaração com Status de proteção contra alteração.\n"
                                 "Configurado para não salvar qualquer modificação!\n"
                                 "Se desejar salvar mude o Status na tela F11")));
    EXPECT_EQ(state_of(cpf_of(1)), before);

    term_->op.answer("S");
    EXPECT_EQ(SAI_DA_DEC(s, 17), Leave::Stay);
    EXPECT_TRUE(term_->op.saw(cp("Não é permitido salvar qualquer modificação!      \n"
                                 "Deseja mesmo alterar? Mude o Status tela 11")));
    EXPECT_FALSE(term_->session.screen.LSAI);
    term_->op.answer("N");
    EXPECT_EQ(SAI_DA_DEC(s, 111), Leave::WithoutSaving);
    EXPECT_TRUE(term_->session.screen.LSAI);
    clock_.advance(90s);
    EXPECT_EQ(close_declaration(s), AfterClose::Selection);
    const store::Imp09Record r = register_of(cpf_of(1));
    EXPECT_EQ(trim(r.NOMECONTR), "CLIENTE 1");
    EXPECT_EQ(trim(r.NUSUAT), "");
    EXPECT_EQ(r.HORAFIM, "09:01:30");
    EXPECT_EQ(r.DATAFIM, Date::from_dmy(10, 3, 2021));
    EXPECT_FALSE(term_->decl.list_open(2));
}

TEST_F(SaverTest, TheLeaveQuestionOfEachCommand) {
    DeclarationSession& s = open_client(1);  // STATRAVA 0 locks nothing, whatever the status
    struct Case {
        int command;
        std::vector<std::string> answers;
        Leave leave;
    };
    const std::vector<Case> cases = {
        {17, {"S"}, Leave::Save},           {17, {"N"}, Leave::Stay},
        {17, {"I", "S"}, Leave::WithoutSaving}, {17, {"I", "N"}, Leave::Stay},
        {112, {"S"}, Leave::WithoutSaving}, {112, {"N"}, Leave::Stay},
        {111, {}, Leave::Save},
    };
    for (const Case& c : cases) {
        for (const std::string& a : c.answers) term_->op.answer(a);
        term_->session.screen.LSAI = false;
        term_->session.screen.CIGNORE.clear();
        EXPECT_EQ(SAI_DA_DEC(s, c.command), c.leave) << c.command << " " << c.answers.size();
        EXPECT_EQ(term_->session.screen.LSAI, c.leave != Leave::Stay);
        EXPECT_EQ(term_->session.screen.CIGNORE, c.leave == Leave::WithoutSaving ? "I" : "");
        EXPECT_EQ(term_->op.unused_answers(), 0u);
    }
    EXPECT_TRUE(term_->op.saw(cp("Termina a Declaração?\nSim....... Salva tudo e sai.       \n"
                                 "Não....... Volte para a declaração.\nCancelar.. Sai sem salvar as alterações.")));
    EXPECT_TRUE(term_->op.saw("Confirme a sair sem salvar!"));
    EXPECT_TRUE(term_->op.saw(cp("Sai da declação sem Salvar as alterações?")));
}

TEST_F(SaverTest, ASaveGivenUpWhileATableIsHeldIsCompletedByTheNextOne) {
    DeclarationSession& s = open_client(1);
    Declaration& d = term_->decl;
    d.list(3).go_top();
    d.list(3).put("NOMEDEPEN", Value("ALTERADO"));
    d.list(3).commit();
    Table holder;
    ASSERT_EQ(holder.open(data("IMP0321.DBF"), store::OpenMode::Exclusive), store::OpenStatus::Ok);
    term_->op.escape_after(3);
    EXPECT_FALSE(SAL_DEC(s));
    EXPECT_TRUE(term_->op.saw("Aguardando outro Terminal carregar dados..."));
    EXPECT_TRUE(term_->op.saw(cp("A gravação não foi concluída.")));
    EXPECT_EQ(journal_files().size(), 1u);
    EXPECT_EQ(trim(register_of(cpf_of(1)).NUSUAT), "07");  // still open here: recovery stays possible

    holder.close();
    term_->op.escape_after(0);
    d.list(3).go_top();
    d.list(3).put("NOMEDEPEN", Value("ALTERADO DE NOVO"));
    d.list(3).commit();
    ASSERT_TRUE(SAL_DEC(s));
    EXPECT_TRUE(journal_files().empty());
    const auto deps = state_of(cpf_of(1)).at(3);
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_NE(deps[0].find("ALTERADO DE NOVO") + deps[1].find("ALTERADO DE NOVO"), 2 * std::string::npos);
    expect_indexes_consistent();
}

// Another program gives one of client 2's income lines to client 1 by editing its CPF in
// place while client 1's declaration is open: client 1's save replaces the lines its load
// read and keeps that one, telling the operator; nothing of client 2's is lost either.
TEST_F(SaverTest, ARowMovedToTheClientAfterItsLoadIsKeptByItsSave) {
    for (const bool recovered : {false, true}) {
        SCOPED_TRACE(recovered ? "saved after a recovery" : "saved in the session that loaded it");
        for (const char* f : {"/data", "/work"}) {
            std::filesystem::remove_all(root_ + f);
            std::filesystem::create_directory(root_ + f);
        }
        term_ = std::make_unique<Terminal>(root_, "07");
        add_client(2, "CLIENTE 2");
        DeclarationSession* s = &open_client(1);
        const auto others = state_of(cpf_of(3));
        {
            Table t;  // as a program that does not keep the indexes
            ASSERT_EQ(t.open(data("IMP0221"), store::OpenMode::Shared), store::OpenStatus::Ok);
            for (t.go_top(); !t.eof(); t.skip())
                if (t.get("CPF").text() == cpf_of(2) && t.get("I1_4").number() == 200) break;
            ASSERT_FALSE(t.eof());
            ASSERT_TRUE(t.lock_record());
            t.put("CPF", Value(cpf_of(1)));
            t.unlock();
        }
        if (recovered) {
            term_ = std::make_unique<Terminal>(root_, "07");  // the program ended without saving
            term_->op.answer("S");
            s = &term_->start(cpf_of(1));
            ASSERT_TRUE(check_before_load(*s, "07"));
            ASSERT_TRUE(INIC_VAR(*s, 1, 1));
        }
        Table& lines = term_->decl.list(2);
        lines.set_order(0);
        lines.go_top();
        lines.put("I1_4", Value(150.0));
        lines.commit();
        for (int save = 1; save <= 2; ++save) {
            ASSERT_TRUE(SAL_DEC(*s)) << save;
            const auto mine = state_of(cpf_of(1)).at(2);
            ASSERT_EQ(mine.size(), 3u) << save;
            std::vector<double> values;
            for (const std::string& r : mine) values.push_back(VAL(r.substr(1 + 11 + 1 + 60 + 18, 12)));
            std::sort(values.begin(), values.end());
            EXPECT_EQ(values, (std::vector<double>{150, 200, 200})) << save;
            EXPECT_EQ(state_of(cpf_of(2)).at(2).size(), 1u) << save;
            EXPECT_EQ(term_->op.texts(ScriptedOperator::Kind::Error).size(), std::size_t(save)) << save;
        }
        EXPECT_TRUE(term_->op.saw(cp(": passou a ser deste contribuinte depois que a declaração foi carregada")));
        EXPECT_TRUE(term_->op.saw("IMP0221.DBF, registro "));
        EXPECT_EQ(state_of(cpf_of(3)), others);
        expect_indexes_consistent();
    }
}

// Two terminals with the same client open (after the warning): the later save replaces the
// earlier one, lines included.
TEST_F(SaverTest, TheLaterOfTwoSavesOfTheSameClientReplacesTheEarlier) {
    DeclarationSession& first = open_client(1);
    Terminal second(root_, "08");
    DeclarationSession& other = second.start(cpf_of(1));
    ASSERT_TRUE(INIC_VAR(other, 1, 1));
    auto change_first_line = [](Declaration& d, double value) {
        Table& lines = d.list(2);
        lines.set_order(0);
        lines.go_top();
        lines.put("I1_4", Value(value));
        lines.commit();
    };
    change_first_line(second.decl, 999);
    ASSERT_TRUE(SAL_DEC(other));
    change_first_line(term_->decl, 555);
    ASSERT_TRUE(SAL_DEC(first));
    const auto saved = state_of(cpf_of(1)).at(2);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].find("999.00"), std::string::npos);
    EXPECT_EQ(saved[1].find("999.00"), std::string::npos);
    EXPECT_TRUE(term_->op.texts(ScriptedOperator::Kind::Error).empty());
    expect_indexes_consistent();
}

TEST_F(SaverTest, TheWorkClockAcrossMidnightAndWhileStopped) {
    DeclarationSession& s = open_client(1);
    Declaration& d = term_->decl;
    d.reg.TEM_USO = 100;
    d.INI_DECLA = 23 * 3600 + 53 * 60 + 20;  // 23:53:20
    clock_.set(Date::from_dmy(11, 3, 2021), 10 * 60);  // 00:10:00 the next day
    EXPECT_EQ(VETEMPO(s, 1), 100 + 600 - 86000 + 86399);
    clock_.advance(5s);
    d.SEMHORA = true;  // stopped: the start moves to now
    EXPECT_EQ(VETEMPO(s, 1), 100);
    EXPECT_EQ(d.INI_DECLA, 605);
    d.SEMHORA = false;
    d.reg.TEM_USO = 999990;
    clock_.advance(60s);
    EXPECT_EQ(VETEMPO(s, 1), 999999);
    EXPECT_EQ(hhmmss(3 * 3600 + 4 * 60 + 5), "03:04:05");

    // Size: record length x records + header + 1, over every working copy.
    int expected = 0;
    for (int n : declaration_tables()) {
        const store::TableDef* def = store::find_table(n);
        const int records = int(d.list(n).record_count());
        expected += int(def->record_length()) * records + 32 + 32 * int(def->fields.size()) + 1 + 1;
    }
    EXPECT_EQ(VETAMHO(s), std::min(expected, 999999));
}

TEST_F(SaverTest, TheAutomaticSaveIsDueAfterTempSalMinutes) {
    DeclarationSession& s = open_client(1);
    s.settings.TEMP_SAL = 15;
    EXPECT_FALSE(auto_save_due(s));
    clock_.advance(14min);
    EXPECT_FALSE(auto_save_due(s));
    clock_.advance(1min);
    EXPECT_TRUE(auto_save_due(s));
    ASSERT_TRUE(SAL_DEC(s));
    EXPECT_FALSE(auto_save_due(s));
    s.settings.TEMP_SAL = 98;  // never automatically, nor with Alt+W
    clock_.advance(99min);
    EXPECT_FALSE(auto_save_due(s));
    EXPECT_FALSE(SAL_DEC(s));
}

// The rural activity switched off: the save removes every rural row of the client from the
// data folder, and no other client's.
TEST_F(SaverTest, RuralActivitySwitchedOffLeavesNoRowInTheDataFolder) {
    add_client(1, "RURAL");
    add_client(2, "OUTRO");
    for (const std::string& cpf : {cpf_of(1), cpf_of(2)}) {
        add(15, cpf, {{"ATV_BRASIL", Value("S")}, {"I7_1B", Value(30)}});
        add(16, cpf, {{"ATV_BRASIL", Value("S")}, {"I2R_01", Value("SITIO")}, {"I2R_04", Value(100.0)}});
        add(16, cpf, {{"ATV_BRASIL", Value("N")}, {"I2R_01", Value("ESTANCIA")}});
        add(17, cpf, {{"ATV_BRASIL", Value("S")}, {"I8R_0", Value(10)}, {"I8R_1", Value("CERCA")}});
        add(18, cpf, {{"ATV_BRASIL", Value("S")}, {"I9R_0", Value(10)}, {"I9R_1", Value("QUITADA")}});
        add(19, cpf, {{"ATV_BRASIL", Value("S")}, {"DESCR", Value("SEM DATA")}, {"VALOR", Value(10.0)}});
        add(21, cpf, {{"ATV_BRASIL", Value("S")}, {"NOM_BANCO", Value("Dinheiro")}});
    }
    Table reg;
    open_data(reg, 9);
    for (reg.go_top(); !reg.eof(); reg.skip()) {
        reg.put("TEMRURAL", Value("S"));
        reg.put("ATV_BRASIL", Value("S"));
    }
    reg.close();
    const auto other = state_of(cpf_of(2));
    DeclarationSession& s = term_->start(cpf_of(1));
    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    EXPECT_EQ(term_->decl.rural.I7_1B, 30);

    ASSERT_TRUE(tax::VEJARUR(term_->decl, "TEMRURAL", "N"));
    ASSERT_TRUE(SALVATUDO(s, 1));
    const auto saved = state_of(cpf_of(1));
    for (int n : {15, 16, 17, 18, 19, 21}) EXPECT_EQ(saved.count(n), 0u) << "table " << n;
    EXPECT_EQ(saved.count(2), 1u);  // the rest of the declaration stays
    EXPECT_EQ(trim(register_of(cpf_of(1)).TEMRURAL), "N");
    EXPECT_EQ(state_of(cpf_of(2)), other);
    expect_indexes_consistent();
}

}  // namespace
}  // namespace tarvo::declarations::test
