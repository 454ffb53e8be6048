// Last year's clients of this system converted into this year's data folder: the register
// and summary, payers, dependants, payments, assets and debts with last year's closing
// values, the expense estimate; last year's tables never changed, a client of this year
// left alone.
#include "import/previous_year.h"

#include "core/numbers.h"
#include "core/year.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

class PreviousYear : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        prior_folder = root / "ant";
        fs::create_directories(prior_folder);
        shipped(46, "CODBEM,DESCRICAO,TIPO,DESPBEM\n11,Apartamento,1,CONDOMINIO E IPTU\n14,Terreno,1,IPTU\n"
                    "61,Conta,5,\n21,Veiculo,2,IPVA\n");
        for (int n : {1, 2, 3, 4, 5, 9}) create_prior(n);
    }
    std::string prior_path(int n) { return (prior_folder / ("IMP" + STRZERO(n, 2) + "20")).string(); }
    void create_prior(int n) {
        (void)store::Table::create(prior_path(n), store::find_table(n)->fields);
    }
    // Appends a record to last year's table n.
    void prior(int n, const Fields& fields) {
        store::Table t;
        ASSERT_EQ(t.open(store::Table::table_path(prior_path(n)), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        ASSERT_TRUE(t.append_blank());
        for (const auto& [name, value] : fields) t.put(name, value);
        t.commit();
        t.close();
    }
    void prior_client(const std::string& cpf, const std::string& name = "BELTRANO") {
        prior(9, {{"CPF", Value(cpf)}, {"NOMECONTR", Value(name)}, {"DDDTEL", Value(" 11 ")}, {"RECIBOATU", Value("1234567890")},
                  {"IMPPGRE", Value(350.0)}});
        prior(1, {{"CPF", Value(cpf)}, {"DESPNAO", Value(100.0)}});
    }
    void asset(const std::string& cpf, int item, int code, double start, double end, const std::string& text = "BEM") {
        prior(4, {{"CPF", Value(cpf)}, {"I7_1", Value(item)}, {"I7_5", Value(code)}, {"I7_3", Value(start)},
                  {"I7_4", Value(end)}, {"I7_2", Value(text)}});
    }
    Converted convert(const std::string& cpf, ConversionAnswers answers = {}) {
        PriorFolder p;
        std::string why;
        EXPECT_TRUE(read_prior_folder(prior_folder.string(), p, why)) << cp850_to_utf8(why);
        ImportEnv env(access);
        why.clear();
        const Converted c = CONV_ZORVAIR(env, p, cpf, answers, why);
        last_why = cp850_to_utf8(why);
        return c;
    }
    fs::path prior_folder;
    std::string last_why;
};

constexpr const char* kNew = "12345678909";

TEST_F(PreviousYear, RegisterAndSummaryCarriedWithLastYearsReceiptAndTaxPaid) {
    prior_client(kNew);
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    const std::vector<Record> reg = rows(9, kNew);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].at("NOMECONTR"), "BELTRANO");
    EXPECT_EQ(reg[0].at("DDDTEL"), "11");
    EXPECT_EQ(reg[0].at("RECIBOANT"), "1234567890");
    EXPECT_EQ(reg[0].at("RECIBOATU"), "");
    EXPECT_EQ(reg[0].at("ESTATUS"), "1");
    EXPECT_EQ(reg[0].at("NOVO"), "S");
    const std::vector<Record> sum = rows(1, kNew);
    ASSERT_EQ(sum.size(), 1u);
    EXPECT_EQ(sum[0].at("IMPOANTER"), "350.00");
    EXPECT_EQ(sum[0].at("DESPNAO"), "100.00");
}

TEST_F(PreviousYear, AssetsTakeLastYearsClosingValueAccountsEndAtOneCent) {
    prior_client(kNew);
    asset(kNew, 1, 61, 1500.0, 2000.0, "CONTA CORRENTE");
    asset(kNew, 2, 11, 90000.0, 90000.0, "APARTAMENTO");
    prior(5, {{"CPF", Value(std::string(kNew))}, {"I8_1", Value(1)}, {"I8_5", Value(11)}, {"I8_3", Value(800.0)},
              {"I8_4", Value(500.0)}, {"I8_2", Value("EMPRESTIMO")}});
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    const std::vector<Record> a = rows(4, kNew);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].at("I7_3"), "2000.00");
    EXPECT_EQ(a[0].at("I7_4"), "0.01");
    EXPECT_EQ(a[0].at("I7_9"), "2000.00");
    EXPECT_EQ(a[0].at("I7_0"), "1");
    EXPECT_EQ(a[1].at("I7_3"), "90000.00");
    EXPECT_EQ(a[1].at("I7_4"), "90000.00");
    EXPECT_EQ(a[1].at("I7_0"), "11");
    const std::vector<Record> d = rows(5, kNew);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].at("I8_3"), "500.00");
    EXPECT_EQ(d[0].at("I8_6"), "500.00");
}

TEST_F(PreviousYear, ASoldAssetIsDroppedOrCarriedAsAnswered) {
    prior_client(kNew);
    asset(kNew, 3, 11, 10000.0, 10000.0, "CASA");
    asset(kNew, 4, 11, 50000.0, 0.0, "VENDIDO");
    asset(kNew, 5, 21, 30000.0, 30000.0, "CARRO");
    ASSERT_EQ(convert(kNew, {'N', '3'}), Converted::Done) << last_why;
    std::vector<Record> a = rows(4, kNew);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].at("I7_1"), "3");
    EXPECT_EQ(a[1].at("I7_1"), "4");
    EXPECT_EQ(a[1].at("I7_2"), "CARRO");
}

TEST_F(PreviousYear, ASoldAssetCarriedWithZeroWhenAnsweredYes) {
    prior_client(kNew);
    asset(kNew, 4, 11, 50000.0, 0.0, "VENDIDO");
    asset(kNew, 5, 21, 30000.0, 30000.0, "CARRO");
    ASSERT_EQ(convert(kNew, {'S', '3'}), Converted::Done) << last_why;
    const std::vector<Record> a = rows(4, kNew);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].at("I7_3"), "0.00");
    EXPECT_EQ(a[1].at("I7_1"), "5");
}

TEST_F(PreviousYear, PayersWithoutAnyAmountAreLeftOutOthersKeepOneCent) {
    prior_client(kNew);
    const std::string c = kNew;
    prior(2, {{"CPF", Value(c)}, {"I1_1", Value("J")}, {"I1_2", Value("ZERADA")}, {"I1_3", Value("11.222.333/0001-81")}});
    prior(2, {{"CPF", Value(c)}, {"I1_1", Value("J")}, {"I1_2", Value("EMPRESA")}, {"I1_3", Value("11.444.777/0001-61")},
              {"I1_4", Value(5000.0)}, {"I1_5", Value(300.0)}, {"I1_17", Value(100.0)}});
    prior(2, {{"CPF", Value(c)}, {"I1_1", Value("A")}, {"I1_2", Value("RRA")}, {"I1_4", Value(5000.0)}});
    prior(2, {{"CPF", Value(c)}, {"I1_1", Value("F")}, {"I1_2", Value("INQUILINO")}, {"I1_41", Value("A")}, {"I1_4", Value(900.0)}});
    prior(2, {{"CPF", Value(c)}, {"I1_1", Value("F")}, {"I1_2", Value("PACIENTE")}, {"I1_41", Value("T")}, {"I1_4", Value(900.0)}});
    ASSERT_EQ(convert(kNew, {'N', '2'}), Converted::Done) << last_why;
    const std::vector<Record> r = rows(2, kNew);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("I1_2"), "EMPRESA");
    EXPECT_EQ(r[0].at("I1_4"), "0.01");
    EXPECT_EQ(r[0].at("I1_17"), "0.01");
    EXPECT_EQ(r[0].at("I1_5"), "0.00");
    EXPECT_EQ(r[1].at("I1_2"), "INQUILINO");
    EXPECT_EQ(r[1].at("I1_4"), "0.00");
}

TEST_F(PreviousYear, DependantsPastTheirAgeAreLeftOutAfterTheNotice) {
    prior_client(kNew);
    const int y = year::NANOANTER;
    struct Dep {
        const char* name;
        int code;
        int born;
    } deps[] = {{"UNIVERSITARIO VELHO", 22, y - 25}, {"UNIVERSITARIO", 22, y - 24}, {"FILHO", 21, y - 22}, {"CONJUGE", 11, y - 60}};
    for (const Dep& d : deps)
        prior(3, {{"CPF", Value(std::string(kNew))}, {"NOMEDEPEN", Value(d.name)}, {"CODIDEPEN", Value(d.code)},
                  {"DATADEPEN", Value(Date::from_dmy(1, 6, d.born))}});
    op.answer("S");  // the son of 22: taken off the list
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    EXPECT_TRUE(op.saw("O dependente completou 25 anos"));
    const std::vector<Record> r = rows(3, kNew);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("NOMEDEPEN"), "UNIVERSITARIO");
    EXPECT_EQ(r[0].at("NRODEPEN"), "1");
    EXPECT_EQ(r[1].at("NOMEDEPEN"), "CONJUGE");
    EXPECT_EQ(r[1].at("NRODEPEN"), "2");
}

TEST_F(PreviousYear, TheExpenseEstimateFromTheAssets) {
    prior_client(kNew);
    asset(kNew, 1, 14, 500000.0, 500000.0, "TERRENO");
    asset(kNew, 2, 11, 120000.0, 120000.0, "APARTAMENTO NO CENTRO DA CIDADE GRANDE");
    asset(kNew, 3, 11, 120000.0, 0.0, "VENDIDO");
    asset(kNew, 4, 12, 120000.0, 120000.0, "CASA SEM TEXTO DE DESPESA");
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    const std::vector<Record> e = rows(10, kNew);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].at("VALODESP"), "1000.00");
    EXPECT_EQ(e[0].at("CODDESP"), "11");
    EXPECT_EQ(e[0].at("DESCDESP"), "CONDOMINIO E IPTU");
    EXPECT_EQ(e[0].at("DESCRITEM"), "APARTAMENTO NO CENTRO DA");
    EXPECT_EQ(rows(1, kNew).at(0).at("DESPNAO"), "12100.00");  // last year's 100.00 and 12 x 1,000.00
}

TEST_F(PreviousYear, APropertyWithoutItsMunicipalityCodeGetsItFromItsCityAndState) {
    prior_client(kNew);
    struct Case {
        const char* city;
        const char* uf;
        const char* code;
        const char* expected;
    } cases[] = {
        {"CAMPINAS", "SP", "", "4123"},       // found, accents and case aside
        {"CAMPINAS", "SP", "9999", "9999"},   // a code already there is kept
        {"CAMPINAS", "", "", ""},             // without the state nothing is looked up
        {"LUGAR NENHUM", "SP", "", ""},       // not in the tables: left empty
    };
    int item = 0;
    for (const Case& c : cases)
        prior(4, {{"CPF", Value(std::string(kNew))}, {"I7_1", Value(++item)}, {"I7_5", Value(11)}, {"I7_3", Value(1000.0)},
                  {"I7_4", Value(1000.0)}, {"I7_2", Value("IMOVEL")}, {"MUNICIMO", Value(c.city)}, {"UFIMO", Value(c.uf)},
                  {"CODMIMO", Value(c.code)}});
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    const std::vector<Record> a = rows(4, kNew);
    ASSERT_EQ(a.size(), std::size(cases));
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].at("CODMIMO"), cases[k].expected) << cases[k].city;
}

TEST_F(PreviousYear, LastYearsTablesStayAsTheyWereAndAClientOfThisYearIsLeftAlone) {
    prior_client(kNew);
    prior_client(kClient, "OUTRO NOME");
    asset(kNew, 1, 11, 1.0, 2.0);
    std::map<int, std::string> before;
    for (int n : {1, 2, 3, 4, 5, 9}) before[n] = read_bytes(prior_path(n) + ".DBF");
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    EXPECT_EQ(convert(kNew), Converted::Existing);
    EXPECT_EQ(convert(kClient), Converted::Existing);
    EXPECT_EQ(rows(9, kClient).at(0).at("NOMECONTR"), "FULANO DE TAL");
    EXPECT_EQ(rows(4, kNew).size(), 1u);
    for (int n : {1, 2, 3, 4, 5, 9}) EXPECT_EQ(read_bytes(prior_path(n) + ".DBF"), before[n]) << n;
}

TEST_F(PreviousYear, AClientWithAValueNoFormAcceptsIsNotConverted) {
    prior_client(kNew);
    asset(kNew, 1, 11, -5.0, 2.0);
    EXPECT_EQ(convert(kNew), Converted::Failed);
    EXPECT_NE(last_error().find("IMP0420.DBF, registro 1, campo I7_3"), std::string::npos) << last_error();
    EXPECT_TRUE(rows(9, kNew).empty());
    EXPECT_TRUE(rows(4, kNew).empty());
}

TEST_F(PreviousYear, GainsStillToReceiveAndVariableIncomeLossesAreCarried) {
    prior_client(kNew);
    create_prior(7);
    create_prior(8);
    const std::string c = kNew;
    // An instalment sale of a property with 40,000.00 of 100,000.00 received, with its cost lot.
    prior(7, {{"CPF", Value(c)}, {"BEM_NRO", Value(3)}, {"TIPO_BEM", Value(1)}, {"VEN_PRAZO", Value("S")},
              {"VAL_ALI", Value(100000.0)}, {"VAL_RECOL", Value(40000.0)}, {"VAL_TRIBU", Value(5000.0)},
              {"PARCOMPRA", Value("S")}, {"DATA_ALI", Value(Date::from_dmy(10, 5, 2020))}, {"ESPC_BEM", Value("CASA")}});
    prior(8, {{"CPF", Value(c)}, {"BEM_NRO", Value(3)}, {"VALOR_CUST", Value(30000.0)}});
    prior(8, {{"CPF", Value(c)}, {"BEM_NRO", Value(4)}, {"VALOR_CUST", Value(1.0)}});
    // A sale received whole: not carried.
    prior(7, {{"CPF", Value(c)}, {"BEM_NRO", Value(4)}, {"TIPO_BEM", Value(2)}, {"VEN_PRAZO", Value("S")},
              {"VAL_ALI", Value(1000.0)}, {"VAL_RECOL", Value(1000.0)}});
    // December's loss of the common operations.
    prior(7, {{"CPF", Value(c)}, {"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(17)}, {"DAY_TRADE", Value("1")},
              {"REC_MES12", Value(-500.0)}});
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    const std::vector<Record> g = rows(7, kNew);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].at("BEM_NRO"), "1");
    EXPECT_EQ(g[0].at("VENDAANT"), "S");
    EXPECT_EQ(g[0].at("GANHOAN"), "5000.00");
    EXPECT_EQ(g[0].at("VAL_DIFE"), "60000.00");
    EXPECT_EQ(g[0].at("ESPC_BEM"), "CASA");
    EXPECT_EQ(g[1].at("RVAR_NRO"), "15");
    EXPECT_EQ(g[1].at("TIPO_BEM"), "4");
    EXPECT_EQ(g[1].at("REC_MES01"), "-500.00");
    const std::vector<Record> l = rows(8, kNew);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].at("BEM_NRO"), "1");
    EXPECT_EQ(l[0].at("VALOR_CUST"), "30000.00");
    EXPECT_EQ(rows(9, kNew).at(0).at("ULTIMOV"), "10/05/2020");
    const std::vector<Record> n = rows(11, kNew);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].at("OBSERV"), "Existe ganho de capital a receber com data anterior ao ano base");
}

TEST_F(PreviousYear, TheRuralActivityOpensWithLastYearsClosingHerdAndDebts) {
    prior(9, {{"CPF", Value(std::string(kNew))}, {"NOMECONTR", Value("RURALISTA")}, {"TEMRURAL", Value("S")}});
    for (int n : {15, 16, 17, 18}) create_prior(n);
    const std::string c = kNew;
    prior(16, {{"CPF", Value(c)}, {"I2R_01", Value("SITIO BOA VISTA")}, {"ATV_BRASIL", Value("S")}});
    prior(15, {{"CPF", Value(c)}, {"ATV_BRASIL", Value("S")}, {"I5_08", Value(700.0)}, {"I5_09", Value(300.0)},
               {"I7_1B", Value(10)}, {"I7_2B", Value(5)}, {"I7_3B", Value(2)}, {"I7_4B", Value(4)}, {"I7_5B", Value(1)},
               {"I7_1V1", Value(9)}, {"NOME_CONT", Value("CONTADOR")}});
    prior(17, {{"CPF", Value(c)}, {"I8R_1", Value("TRATOR")}, {"I8R_4", Value(2)}, {"CODIGO", Value(1)}});
    prior(17, {{"CPF", Value(c)}, {"I8R_1", Value("VENDIDO")}, {"I8R_4", Value(1)}, {"CODIGO", Value(1)}});
    prior(18, {{"CPF", Value(c)}, {"I9R_1", Value("FINANCIAMENTO")}, {"I9R_3", Value(8000.0)}});
    prior(18, {{"CPF", Value(c)}, {"I9R_1", Value("QUITADO")}, {"I9R_3", Value(0.0)}});
    ASSERT_EQ(convert(kNew), Converted::Done) << last_why;
    EXPECT_EQ(rows(9, kNew).at(0).at("ATV_BRASIL"), "S");
    ASSERT_EQ(rows(16, kNew).size(), 1u);
    const std::vector<Record> r = rows(15, kNew);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at("I4R_04"), "700.00");
    EXPECT_EQ(r[0].at("I5_10"), "300.00");
    EXPECT_EQ(r[0].at("I7_1B"), "12");  // 10 + 5 + 2 - (4 + 1)
    EXPECT_EQ(r[0].at("I7_1V1"), "0");  // no other kind named
    EXPECT_EQ(r[0].at("NOME_CONT"), "CONTADOR");
    const std::vector<Record> a = rows(17, kNew);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].at("I8R_1"), "TRATOR");
    EXPECT_EQ(a[0].at("I8R_0"), "10");
    const std::vector<Record> d = rows(18, kNew);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].at("I9R_2"), "8000.00");
    EXPECT_EQ(d[0].at("I9R_3"), "0.00");
}

TEST_F(PreviousYear, AFolderWithoutLastYearsTablesIsNamed) {
    fs::remove(prior_path(3) + ".DBF");
    PriorFolder p;
    std::string why;
    EXPECT_FALSE(read_prior_folder(prior_folder.string(), p, why));
    EXPECT_NE(cp850_to_utf8(why).find("IMP0320.DBF"), std::string::npos) << why;
}

}  // namespace
}  // namespace tarvo::import::test
