// Whole-declaration operations on the stored declarations of a data folder: deleting
// clients (whole or only the rural activity), recovering them, changing a CPF, copying a
// part of a declaration to another client and an estate's assets to its heirs; each all
// or nothing for every client it touches, also when killed at any write point.
#include <gtest/gtest.h>
#include <signal.h>

#include "declarations/clients_change.h"
#include "declarations/account_postings.h"
#include "declarations/journal.h"
#include "declarations/whole_operations.h"
#include "store/crash_point.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

using Kind = ScriptedOperator::Kind;
using State = std::map<int, std::vector<std::string>>;

class OperationsTest : public DeclarationsTest {
protected:
    void SetUp() override {
        DeclarationsTest::SetUp();
        for (int k = 1; k <= 3; ++k) add_client(k, "CLIENTE NUMERO " + std::to_string(k) + " DA SILVA", 3);
    }

    store::Access& access() { return term_->access; }
    ScriptedOperator& op() { return term_->op; }

    // Every record of the CPF in every table 1-21 (the entries of table 13 and the register among them).
    State everything_of(const std::string& cpf, const std::string& folder = {}) {
        State out = state_of(cpf, folder);
        for (int n : {9, 13}) {
            const std::string path =
                store::find_file((folder.empty() ? root_ + "/data" : folder) + "/" + store::declaration_file(n) + ".DBF");
            if (path.empty()) continue;
            Table t;
            EXPECT_EQ(t.open(path, store::OpenMode::Shared), store::OpenStatus::Ok);
            std::vector<std::string> records;
            for (t.go_top(); !t.eof(); t.skip())
                if (!t.deleted() && t.get("CPF").text() == cpf) records.emplace_back(t.record_image());
            std::sort(records.begin(), records.end());
            if (!records.empty()) out[n] = records;
            else out.erase(n);
        }
        return out;
    }

    // The rows of a table of the client, each as its values of the fields asked, in order.
    std::vector<std::vector<std::string>> rows(int n, const std::string& cpf, const std::vector<std::string>& fields,
                                               const std::string& folder = {}) {
        std::vector<std::vector<std::string>> out;
        const std::string path =
            store::find_file((folder.empty() ? root_ + "/data" : folder) + "/" + store::declaration_file(n) + ".DBF");
        if (path.empty()) return out;
        Table t;
        EXPECT_EQ(t.open(path, store::OpenMode::Shared), store::OpenStatus::Ok);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted() || t.get("CPF").text() != cpf) continue;
            std::vector<std::string> row;
            for (const std::string& f : fields) {
                const Value v = t.get(f);
                std::string text = v.is_number() ? STR(v.number(), 12, 2) : v.is_date() ? DTOC(v.date()) : v.text();
                while (!text.empty() && text.back() == ' ') text.pop_back();  // leading blanks are kept
                row.push_back(text);
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    void add_rural(int k) {
        const std::string cpf = cpf_of(k);
        add(15, cpf, {{"ATV_BRASIL", Value("S")}, {"I3_01OR", Value(100.0)}});
        add(16, cpf, {{"ATV_BRASIL", Value("S")}});
        add(17, cpf, {{"ATV_BRASIL", Value("S")}, {"I8R_0", Value(10)}, {"ITEM", Value(1)}});
        add(18, cpf, {{"ATV_BRASIL", Value("S")}, {"I9R_0", Value(10)}, {"ITEM", Value(1)}});
        add(19, cpf, {{"ATV_BRASIL", Value("S")}});
        add(21, cpf, {{"ATV_BRASIL", Value("S")}});
        set_register(cpf, {{"TEMRURAL", Value("S")}, {"ATV_BRASIL", Value("S")}});
    }

    void set_register(const std::string& cpf, const Fields& fields) {
        Table t;
        open_data(t, 9);
        ASSERT_TRUE(t.seek(Value(cpf)));
        ASSERT_TRUE(t.lock_record());
        for (const auto& [name, value] : fields) t.put(name, value);
        t.commit();
        t.close();
    }

    std::vector<std::string> kept_files() {
        std::vector<std::string> out;
        for (const std::string& f : journal_files())
            if (f.rfind("EXC", 0) == 0) out.push_back(f);
        return out;
    }
};

// ---------------------------------------------------------------- deleting

TEST_F(OperationsTest, OneClientDeletionRemovesEveryTableAndTheRegisterRecord) {
    const std::string cpf = cpf_of(2);
    add(13, cpf, {{"CDCONTA", Value("1004")}, {"VALODESP", Value(10.0)}});
    add_rural(2);
    const State other1 = everything_of(cpf_of(1)), other3 = everything_of(cpf_of(3));
    ASSERT_GE(everything_of(cpf).size(), 15u);

    op().answer("S");
    EXPECT_TRUE(EXCLUI_UM(access(), cpf));
    const auto questions = op().texts(Kind::YesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Confirma exclusao do CPF 100.000.000-02\nNome:CLIENTE NUMERO 2 DA \nNa pasta " + root_ + "/data");
    EXPECT_TRUE(op().saw(cp("Excluida a declaração de CLIENTE NUMERO 2 DA")));
    EXPECT_TRUE(everything_of(cpf).empty());
    EXPECT_EQ(everything_of(cpf_of(1)), other1);
    EXPECT_EQ(everything_of(cpf_of(3)), other3);
    EXPECT_EQ(kept_files().size(), 1u);
    expect_indexes_consistent();

    // Declined: nothing changes.
    op().answer("N");
    EXPECT_FALSE(EXCLUI_UM(access(), cpf_of(1)));
    EXPECT_EQ(everything_of(cpf_of(1)), other1);
}

TEST_F(OperationsTest, SeveralClientDeletionAsksByTheCountOfMarks) {
    // No mark: ends without a word.
    EXPECT_FALSE(EXCLUI_MARCADOS(access(), DeleteKind::Whole));
    EXPECT_TRUE(op().events().empty() || op().texts(Kind::YesNo).empty());
    EXPECT_TRUE(op().texts(Kind::Error).empty());
    EXPECT_TRUE(op().texts(Kind::Message).empty());

    struct Case {
        std::vector<int> marked;
        std::string question;
    };
    for (const Case& c : {Case{{1}, "1 contribuinte?"}, Case{{1, 3}, "2 contribuintes?"}}) {
        for (int k : c.marked) set_register(cpf_of(k), {{"IMPRE", Value("S")}});
        op().answer("N");
        EXPECT_FALSE(EXCLUI_MARCADOS(access(), DeleteKind::Whole));
        ASSERT_FALSE(op().texts(Kind::YesNo).empty());
        EXPECT_EQ(op().texts(Kind::YesNo).back(),
                  cp("Confirma a Exclusão de ") + c.question + "\nda pasta " + root_ + "/data");
    }
    const State kept = everything_of(cpf_of(2));
    op().answer("S");
    EXPECT_TRUE(EXCLUI_MARCADOS(access(), DeleteKind::Whole));
    EXPECT_TRUE(everything_of(cpf_of(1)).empty());
    EXPECT_TRUE(everything_of(cpf_of(3)).empty());
    EXPECT_EQ(everything_of(cpf_of(2)), kept);
}

TEST_F(OperationsTest, RuralDeletionKeepsEverythingElseAndTheRuralBankAccounts) {
    add_rural(1);
    const State before = everything_of(cpf_of(1));
    ASSERT_TRUE(delete_declarations(access(), {cpf_of(1)}, DeleteKind::Rural));
    const State after = everything_of(cpf_of(1));
    for (int n = 1; n <= 21; ++n) {
        if (n == 9) continue;
        if (n >= 15 && n <= 19) EXPECT_EQ(after.count(n), 0u) << n;
        else EXPECT_EQ(after.count(n) ? after.at(n) : std::vector<std::string>{},
                       before.count(n) ? before.at(n) : std::vector<std::string>{}) << n;
    }
    EXPECT_EQ(after.count(21), 1u);
    const store::Imp09Record reg = register_of(cpf_of(1));
    EXPECT_EQ(trim(reg.TEMRURAL), "N");
    EXPECT_EQ(trim(reg.ATV_BRASIL), "");
    EXPECT_EQ(trim(reg.NOMECONTR), "CLIENTE NUMERO 1 DA SILVA");
    EXPECT_TRUE(kept_files().empty());  // nothing to recover: the client stays
}

TEST_F(OperationsTest, DeletionRefusesATableInUseAndChangesNothing) {
    const State before = everything_of(cpf_of(2));
    Table held;
    open_data(held, 6);  // another terminal holds the payments exclusively
    EXPECT_FALSE(delete_declarations(access(), {cpf_of(2)}, DeleteKind::Whole));
    held.close();
    EXPECT_TRUE(op().saw(cp("Arquivos para exclusão em uso no Momento")));
    EXPECT_TRUE(op().saw(store::declaration_file(6) + ".DBF"));
    EXPECT_EQ(everything_of(cpf_of(2)), before);
    EXPECT_TRUE(journal_files().empty());
}

TEST_F(OperationsTest, AClientOpenOnATerminalIsNotDeleted) {
    set_register(cpf_of(2), {{"NUSUAT", Value("05")}});
    const State before = everything_of(cpf_of(2));
    EXPECT_FALSE(delete_declarations(access(), {cpf_of(2)}, DeleteKind::Whole));
    EXPECT_TRUE(op().saw("terminal 05"));
    EXPECT_EQ(everything_of(cpf_of(2)), before);
}

// ---------------------------------------------------------------- recovering

TEST_F(OperationsTest, RecoveryBringsBackTheDeletedClientsOrSaysThereAreNone) {
    EXPECT_FALSE(DES_DELETA(access()));
    EXPECT_EQ(op().texts(Kind::Error).back(), cp("Não há contribuinte para ser recuperado."));

    const State two = everything_of(cpf_of(2)), three = everything_of(cpf_of(3));
    ASSERT_TRUE(delete_declarations(access(), {cpf_of(2), cpf_of(3)}, DeleteKind::Whole));
    ASSERT_TRUE(everything_of(cpf_of(2)).empty());
    op().answer("S");
    EXPECT_TRUE(DES_DELETA(access()));
    EXPECT_EQ(op().texts(Kind::YesNo).back(), "Confirme! 2 contribuintes podem ser recuperados");
    EXPECT_EQ(everything_of(cpf_of(2)), two);
    EXPECT_EQ(everything_of(cpf_of(3)), three);
    EXPECT_TRUE(kept_files().empty());
    expect_indexes_consistent();
}

TEST_F(OperationsTest, AClientRegisteredAgainIsNotMergedUnlessConfirmed) {
    const std::string cpf = cpf_of(2);
    ASSERT_TRUE(delete_declarations(access(), {cpf}, DeleteKind::Whole));
    add(9, cpf, {{"NOMECONTR", Value("CADASTRADO DE NOVO")}});
    add(4, cpf, {{"I7_0", Value(10)}, {"I7_2", Value("BEM NOVO")}});
    const State fresh = everything_of(cpf);

    op().answer("S");  // "Confirme! 1 contribuinte pode ser recuperado"
    op().answer("N");  // no merge
    EXPECT_FALSE(DES_DELETA(access()));
    EXPECT_EQ(op().texts(Kind::YesNo).front(), "Confirme! 1 contribuinte pode ser recuperado");
    EXPECT_TRUE(op().saw("100.000.000-02 CLIENTE NUMERO 2 DA SILVA"));
    EXPECT_EQ(everything_of(cpf), fresh);
    EXPECT_EQ(kept_files().size(), 1u);

    op().answer("S");
    op().answer("S");  // merge
    EXPECT_TRUE(DES_DELETA(access()));
    const State merged = everything_of(cpf);
    EXPECT_EQ(merged.at(9).size(), 1u);
    EXPECT_EQ(trim(register_of(cpf).NOMECONTR), "CADASTRADO DE NOVO");
    EXPECT_EQ(merged.at(4).size(), 4u);  // the new asset beside the three recovered
}

// ---------------------------------------------------------------- changing a CPF

TEST_F(OperationsTest, CpfChangeRefusesAnExistingNewCpfAndAMissingOldOne) {
    const std::string stray = cpf_of(7);
    add(6, stray, {{"I6_1", Value("SEM CADASTRO")}});  // in a table, not in the register
    const State one = everything_of(cpf_of(1));
    struct Case {
        std::string from, to, message;
    };
    for (const Case& c : {Case{cpf_of(1), cpf_of(2), cp("CPF novo já\u00A0 existente. Não é possível a troca")},
                          Case{cpf_of(1), stray, cp("CPF novo já\u00A0 existente. Não é possível a troca")},
                          Case{cpf_of(8), cpf_of(9), cp("CPF original não encontrado. Confira o número digitado")}}) {
        EXPECT_FALSE(change_cpf(access(), c.from, c.to)) << c.to;
        EXPECT_EQ(op().texts(Kind::Error).back(), c.message) << c.to;
    }
    EXPECT_EQ(everything_of(cpf_of(1)), one);
}

TEST_F(OperationsTest, AfterACpfChangeTheOldCpfIsInNoTable) {
    const std::string from = cpf_of(1), to = cpf_of(5);
    add(13, from, {{"CDCONTA", Value("1004")}});
    add_rural(1);
    State before = everything_of(from);
    ASSERT_TRUE(change_cpf(access(), from, to));
    EXPECT_TRUE(everything_of(from).empty());
    State after = everything_of(to);
    ASSERT_EQ(after.size(), before.size());
    // The same records but for the CPF.
    for (auto& [n, images] : before) {
        for (std::string& image : images) image.replace(1, 11, to);
        std::sort(images.begin(), images.end());
        EXPECT_EQ(after.at(n), images) << n;
    }
    expect_indexes_consistent();
    EXPECT_TRUE(journal_files().empty());
}

// ---------------------------------------------------------------- copying a part

TEST_F(OperationsTest, APartCopiedToItselfIsRewrittenOrDoubled) {
    const std::string cpf = cpf_of(1);
    const State before = everything_of(cpf);
    ASSERT_TRUE(copy_part(access(), 2, cpf, cpf, false));
    EXPECT_EQ(everything_of(cpf), before);
    EXPECT_TRUE(op().saw("Dados  transferidos"));

    ASSERT_TRUE(copy_part(access(), 2, cpf, cpf, true));
    const auto assets = rows(4, cpf, {"I7_0", "I7_1", "I7_2"});
    ASSERT_EQ(assets.size(), 6u);
    std::vector<std::string> numbers;
    for (const auto& a : assets) numbers.push_back(trim(a[0]) + "/" + trim(a[1]));
    std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    EXPECT_EQ(numbers, (std::vector<std::string>{"10.00/11.00", "20.00/11.00", "30.00/11.00", "40.00/4.00",
                                                 "50.00/5.00", "60.00/6.00"}));
}

TEST_F(OperationsTest, AddingAssetsNumbersThemAfterTheDestinationsLines) {
    ASSERT_TRUE(copy_part(access(), 2, cpf_of(2), cpf_of(1), true));
    std::vector<std::string> copied;
    for (const auto& a : rows(4, cpf_of(1), {"I7_0", "I7_1"}))
        if (std::stod(a[0]) > 30) copied.push_back(trim(a[0]) + "/" + trim(a[1]));
    EXPECT_EQ(copied, (std::vector<std::string>{"40.00/4.00", "50.00/5.00", "60.00/6.00"}));
    EXPECT_EQ(rows(4, cpf_of(2), {"I7_0"}).size(), 3u);  // the origin as it was
}

TEST_F(OperationsTest, APartCopyReportsAnEmptyOriginAndAMissingDestination) {
    struct Case {
        int part;
        std::string origin, destination, message;
    };
    for (const Case& c : {Case{14, cpf_of(1), cpf_of(2), cp("O CPF original não tem Atividade Rural para ser copiado")},
                          Case{7, cpf_of(1), cpf_of(2), "Sem ganho de capital para copiar!"},
                          Case{2, cpf_of(1), cpf_of(6), cp("não foi encontrado nessa pasta.")},
                          Case{2, cpf_of(6), cpf_of(1), cp("CPF original não encontrado.")}}) {
        const State before = everything_of(c.destination);
        EXPECT_FALSE(copy_part(access(), c.part, c.origin, c.destination, false)) << c.part;
        EXPECT_TRUE(op().saw(c.message)) << c.message;
        EXPECT_EQ(everything_of(c.destination), before);
    }
}

TEST_F(OperationsTest, TheWholeDeclarationReplacesTheSummaryRecord) {
    ASSERT_TRUE(copy_part(access(), 1, cpf_of(2), cpf_of(1), true));
    EXPECT_EQ(rows(1, cpf_of(1), {"I13_01"}), (std::vector<std::vector<std::string>>{{STR(2000.0, 12, 2)}}));
    EXPECT_EQ(rows(2, cpf_of(1), {"I1_2"}).size(), 6u);
    EXPECT_EQ(trim(register_of(cpf_of(1)).NOMECONTR), "CLIENTE NUMERO 1 DA SILVA");  // all but the register
}

// ---------------------------------------------------------------- the estate to its heirs

class EstateTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        estate_ = cpf_of(4);
        add(9, estate_, {{"NOMECONTR", Value("ESPOLIO DE FULANO")}});
        add(1, estate_, {{"DECFINAL", Value("S")}, {"DECJUDI", Value("N")},
                         {"DATALAVRA", Value(Date::from_dmy(5, 6, 2020))}});
        add(3, estate_, {{"NOMEDEPEN", Value("HERDEIRO UM")}, {"CODIDEPEN", Value(100)}});
        const std::string h1 = "100.000.000-01", h2 = "100.000.000-02";
        partition(h1, "HERDEIRO UM", 100, 1000, "CASA");
        partition(h2, "HERDEIRO DOIS", 50, 3000, "APARTAMENTO");
        partition(h2, "HERDEIRO DOIS", 0, 500, "TERRENO");
    }
    void partition(const std::string& heir, const std::string& name, double percent, double value,
                   const std::string& description) {
        add(20, estate_, {{"CPFHERDE", Value(heir)}, {"NOMEDEPEN", Value(name)}, {"PERCENT", Value(percent)},
                          {"VALORBEM", Value(value)}, {"DESCRBEM", Value(description)}, {"CODIGBEM", Value(11)},
                          {"MUNICIMO", Value("CAMPINAS")}});
    }
    std::string estate_;
};

TEST_F(EstateTest, EachHeirGetsItsSharesAndTheExemptIncome) {
    ASSERT_TRUE(distribute_estate(access(), estate_, true));
    const std::string tail = ". Havido em 05/06/2020 de heranca de ESPOLIO DE FULANO 100.000.000-04";
    const auto one = rows(4, cpf_of(1), {"I7_0", "I7_1", "I7_2", "I7_4", "MUNICIMO"});
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[3], (std::vector<std::string>{STR(40, 12, 2), STR(12, 12, 2), "CASA" + tail, STR(1000, 12, 2), "CAMPINAS"}));
    const auto two = rows(4, cpf_of(2), {"I7_2", "I7_4"});
    ASSERT_EQ(two.size(), 4u);  // the 0 % line gives no asset
    EXPECT_EQ(two[3], (std::vector<std::string>{" 50.00% APARTAMENTO" + tail, STR(1500, 12, 2)}));
    // The income line with the heir's total, also for the line of 0 %.
    const auto income = rows(2, cpf_of(2), {"I1_1", "I1_2", "I1_3", "I1_23"});
    ASSERT_EQ(income.size(), 4u);
    EXPECT_EQ(income[3], (std::vector<std::string>{"J", "ESPOLIO DE FULANO", "100.000.000-04", STR(1500, 12, 2)}));
}

TEST_F(EstateTest, AnHeirRegisteredInAnotherFolderGetsItsAssetsThere) {
    // The second heir lives in another folder only.
    const std::string other = root_ + "/other";
    std::filesystem::create_directory(other);
    ASSERT_TRUE(delete_declarations(access(), {cpf_of(2)}, DeleteKind::Whole));
    {
        Terminal there(root_, "06");
        there.access.settings.data_folder = other;
        ClientsChange seed(there.access);
        std::string why;
        ASSERT_TRUE(seed.begin({cpf_of(2)}, why)) << why;
        TableRow reg(9);
        reg.put("NOMECONTR", Value("HERDEIRO DOIS"));
        seed.replace(cpf_of(2), 9, {reg});
        ASSERT_TRUE(seed.commit());
    }
    ASSERT_TRUE(distribute_estate(access(), estate_, false, [&](const std::string& cpf) {
        return cpf == cpf_of(2) ? other : std::string();
    }));
    EXPECT_EQ(rows(4, cpf_of(2), {"I7_4"}, other), (std::vector<std::vector<std::string>>{{STR(1500, 12, 2)}}));
    EXPECT_TRUE(rows(4, cpf_of(2), {"I7_4"}).empty());
    EXPECT_EQ(rows(4, cpf_of(1), {"I7_2"}).size(), 1u);  // not adding: the heir's assets replaced
}

// ---------------------------------------------------------------- account-coded entries

TEST_F(OperationsTest, EntriesArePostedOnceIntoTheStoredDeclaration) {
    tax::Chart chart;
    store::ContasRecord a;
    a.CDCONTA = "1004";
    a.CDSTATUS = "S";
    a.PAGINA = 1;
    a.LINHA = 4;
    a.TEMCGC = "S";
    a.TEMDESCR = "S";
    chart["1004"] = a;
    const std::string cpf = cpf_of(1);
    add(13, cpf, {{"CDCONTA", Value("1004")}, {"DESCONTA", Value("EMPRESA")}, {"VALODESP", Value(900.0)},
                  {"NROCGCCPF", Value("11222333000181")}});
    const State other = everything_of(cpf_of(2));
    EXPECT_EQ(LANCAVAL(access(), cpf, chart), 1);
    EXPECT_EQ(op().texts(Kind::Message).back(), "Feito   1 lancamento");
    const auto income = rows(2, cpf, {"I1_2", "I1_3", "I1_4"});
    ASSERT_EQ(income.size(), 4u);
    EXPECT_EQ(income[3], (std::vector<std::string>{"EMPRESA", "11.222.333/0001-81", STR(900, 12, 2)}));
    EXPECT_EQ(rows(13, cpf, {"LANCADO"}).size(), 1u);
    const State posted = everything_of(cpf);
    EXPECT_EQ(LANCAVAL(access(), cpf, chart), 0);
    EXPECT_EQ(op().texts(Kind::Message).back(), "Feito   0 lancamento");
    EXPECT_EQ(everything_of(cpf), posted);
    EXPECT_EQ(everything_of(cpf_of(2)), other);
    EXPECT_TRUE(journal_files().empty());
}

}  // namespace
}  // namespace tarvo::declarations::test
