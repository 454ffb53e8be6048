// What the conversion of the filing program's declaration does with the lists it read: last
// year's dependants past their age left out with their payments, the expenses of keeping the
// assets estimated, the assets' abroad flag, completeness marks and bank names; and the
// Carnê-Leão program's file of a client registered in another folder of the folder list.
#include "core/numbers.h"
#include "import/conversion.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

constexpr const char* kNew = "12345678909";

class ConversionFinish : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        shipped(46, "CODBEM,DESCRICAO,TIPO,DESPBEM\n11,Apartamento,1,Condominio e IPTU\n21,Veiculo,2,Seguro e IPVA\n"
                    "61,Conta corrente,5,\n");
        shipped(55, "NUMBAN,NOMEBAN,CNPJBAN\n001,Banco do Brasil S.A.,00.000.000/0001-91\n237,Banco Bradesco S.A.,60.746.948/0001-12\n");
    }

    static std::string dec_name(const std::string& cpf, int exercise) {
        return cpf + "-IRPF-A-" + std::to_string(exercise) + "-" + std::to_string(exercise - 1) + "-ORIGI.DEC";
    }
    static FilingRecordOut header(const std::string& cpf, int exercise) {
        return FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", std::to_string(exercise))
            .set("ANO_BASE", std::to_string(exercise - 1)).set("CODIGO_RECNET", "3000").set("IN_RETIFICADORA", "0")
            .set("NR_CPF", cpf).set("NM_NOME", "BELTRANO DA SILVA");
    }
    static FilingRecordOut identification(const std::string& cpf) {
        return FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO DA SILVA").set("TIP_LOGRA", "RUA").set("NM_LOGRA", "DAS FLORES")
            .set("NR_NUMERO", "100").set("NM_BAIRRO", "CENTRO").set("NR_CEP", "13000000").set("NM_MUNICIP", "CAMPINAS")
            .set("SG_UF", "SP").set("DT_NASCIM", "15061970").set("IN_RETIFICADORA", "N");
    }
    static FilingRecordOut dependant(const std::string& cpf, const char* key, const char* name, const char* born, const char* id) {
        return FilingRecordOut("25", cpf).set("NR_CHAVE", key).set("CD_DEPEND", "21").set("NM_DEPEND", name).set("DT_NASCIM", born)
            .set("NI_DEPEND", id);
    }
    static FilingRecordOut school(const std::string& cpf, const char* key, const char* name) {
        return FilingRecordOut("26", cpf).set("CD_PAGTO", "1").set("NR_CHAVE_DEPEND", key).set("NR_BENEF", "11222333000181")
            .set("NM_BENEF", name).set("VR_PAGTO", "100000").set("IN_TIPO_PGTO", "D");
    }
    static FilingRecordOut asset(const std::string& cpf, const char* code, const char* value, const char* text) {
        return FilingRecordOut("27", cpf).set("CD_BEM", code).set("CD_PAIS", "105").set("TX_BEM", text).set("VR_ANTER", value)
            .set("VR_ATUAL", value);
    }
    static FilingRecordOut closing(const std::string& cpf) { return FilingRecordOut("T9", cpf).set("QT_TOTAL", "9"); }

    Outcome convert(const std::vector<FilingRecordOut>& records, int exercise = 2020) {
        const std::string name = dec_name(kNew, exercise);
        return run_one(Kind::Declaration, write(name, filing_file_text(name, records)));
    }
    static std::string at_positions(std::size_t width, const std::vector<std::pair<std::size_t, std::string>>& fields) {
        std::string s(width, ' ');
        for (const auto& [at, text] : fields) s.replace(at - 1, text.size(), text);
        return s;
    }
};

TEST_F(ConversionFinish, DependantsPastTheirAgeLeaveWithTheirPayments) {
    // The elder one, 30 years old in 2020, is taken out; the younger keeps its school, now first.
    op.answer("S");
    const Outcome o = convert({header(kNew, 2020), identification(kNew), dependant(kNew, "1", "FILHO MAIS VELHO", "01021990", "22233344405"),
                               dependant(kNew, "2", "FILHA MAIS NOVA", "01022010", "33344455508"),
                               school(kNew, "1", "FACULDADE DO FILHO"), school(kNew, "2", "ESCOLA DA FILHA"), closing(kNew)});
    ASSERT_TRUE(o.imported) << o.why;
    EXPECT_TRUE(op.saw("completou 22 anos"));
    const std::vector<Record> people = rows(3, kNew);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].at("NOMEDEPEN"), "FILHA MAIS NOVA");
    const std::vector<Record> payments = rows(6, kNew);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].at("I6_1"), "ESCOLA DA FILHA");
    EXPECT_EQ(payments[0].at("I6_6"), "1");

    // Kept when the operator says so.
    ScriptedOperator keep({"N"});
    store::Access a(keep);
    a.settings = access.settings;
    ImportEnv env(a);
    const std::string name = dec_name(kOther, 2020);
    const std::vector<FilingRecordOut> again = {header(kOther, 2020), identification(kOther),
                                                dependant(kOther, "1", "FILHO MAIS VELHO", "01021990", "22233344405"),
                                                school(kOther, "1", "FACULDADE DO FILHO"), closing(kOther)};
    ASSERT_TRUE(CONVARQ(env, Kind::Declaration, write(name, filing_file_text(name, again)).string()).at(0).imported);
    a.close_all();
    EXPECT_EQ(rows(3, kOther).size(), 1u);
    ASSERT_EQ(rows(6, kOther).size(), 1u);
    EXPECT_EQ(rows(6, kOther)[0].at("I6_6"), "1");
}

TEST_F(ConversionFinish, AssetsGetTheirMarksBanksAndTheExpensesOfKeepingThem) {
    FilingRecordOut account = asset(kNew, "61", "500000", "CONTA CORRENTE");
    account.set("NR_AGENCIA", "1234").set("NR_CONTA", "45678").set("NR_DV_CONTA", "9").set("NM_CPFCNPJ", "00000000000191")
        .set("NR_BANCO", "001");
    FilingRecordOut by_number = asset(kNew, "61", "100000", "CONTA NO BRADESCO");
    by_number.set("NM_CPFCNPJ", "11222333000181").set("NR_BANCO", "237");
    FilingRecordOut abroad = asset(kNew, "61", "200000", "CONTA NOS ESTADOS UNIDOS");
    abroad.set("CD_PAIS", "249");
    const Outcome o = convert({header(kNew, 2020), identification(kNew), asset(kNew, "11", "12000000", "APARTAMENTO EM CAMPINAS"),
                               asset(kNew, "21", "6000000", "AUTOMOVEL"), account, by_number, abroad, closing(kNew)});
    ASSERT_TRUE(o.imported) << o.why;
    std::map<std::string, Record> by_text;
    for (const Record& r : rows(4, kNew)) by_text[r.at("I7_2")] = r;
    ASSERT_EQ(by_text.size(), 5u);
    EXPECT_EQ(by_text.at("CONTA CORRENTE").at("REG_AVI"), "Banco do Brasil S.A.");
    EXPECT_EQ(by_text.at("CONTA CORRENTE").at("JA_FEZ"), "S");
    // No bank of that CNPJ: the one of its number.
    EXPECT_EQ(by_text.at("CONTA NO BRADESCO").at("REG_AVI"), "Banco Bradesco S.A.");
    EXPECT_EQ(by_text.at("CONTA NO BRADESCO").at("JA_FEZ"), "P");
    EXPECT_EQ(by_text.at("CONTA NOS ESTADOS UNIDOS").at("I7_7"), "S");
    EXPECT_EQ(by_text.at("CONTA NOS ESTADOS UNIDOS").at("REG_AVI"), "");
    EXPECT_EQ(by_text.at("AUTOMOVEL").at("JA_FEZ"), "N");  // no RENAVAM
    EXPECT_EQ(by_text.at("APARTAMENTO EM CAMPINAS").at("JA_FEZ"), "P");
    // 120,000.00 / 120 and 60,000.00 / 120 a month; the accounts have no expense.
    std::map<std::string, std::string> costs;
    for (const Record& r : rows(10, kNew)) costs[r.at("DESCDESP")] = r.at("VALODESP");
    EXPECT_EQ(costs, (std::map<std::string, std::string>{{"Condominio e IPTU", "1000.00"}, {"Seguro e IPVA", "500.00"}}));
    EXPECT_EQ(rows(1, kNew).at(0).at("DESPNAO"), "18000.00");

    // This year's file over a client with its own list of expenses: the list and its total stay.
    const std::vector<Record> before = rows(10, kNew);
    ASSERT_TRUE(convert({header(kNew, 2021), identification(kNew), asset(kNew, "11", "24000000", "APARTAMENTO EM CAMPINAS"),
                         closing(kNew)}, 2021).imported);
    EXPECT_EQ(rows(10, kNew), before);
    EXPECT_EQ(rows(1, kNew).at(0).at("DESPNAO"), "18000.00");
}

// The Carnê-Leão program's file of a client registered only in another folder of the list.
TEST_F(ConversionFinish, CarneLeaoProgramFileOfAClientOfAnotherFolder) {
    const fs::path other = root / "outra";
    fs::create_directories(other);
    {
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = other.string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string(kNew)));
        a.area(9).put("NOMECONTR", Value(std::string("BELTRANO")));
        a.area(9).commit();
        a.close_all();
    }
    std::string text = at_positions(120, {{1, "01CLEAO2"}, {11, "2020"}, {21, kNew}, {32, "BELTRANO"}, {92, "225"}}) + "\r\n";
    for (int m = 1; m <= 12; ++m)
        text += at_positions(160, m == 3 ? std::vector<std::pair<std::size_t, std::string>>{{1, "02"}, {31, "0000000150000"}}
                                         : std::vector<std::pair<std::size_t, std::string>>{{1, "02"}}) + "\r\n";
    const fs::path file = write(std::string(kNew) + "-LEAO-2020-12345EXPORTA-IRPF2021.DEC", text);
    ImportEnv env(access);
    env.other_folders = {access.settings.data_folder, other.string()};
    const std::vector<Outcome> o = CONVARQ(env, Kind::CarneLeaoProgram, file.string());
    ASSERT_EQ(o.size(), 1u);
    EXPECT_TRUE(o[0].imported) << o[0].why;
    EXPECT_TRUE(rows(2, kNew).empty());  // nothing in the data folder
    access.settings.data_folder = other.string();
    const std::vector<Record> items = rows(2, kNew);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].at("I1_403"), "1500.00");
}

}  // namespace
}  // namespace tarvo::import::test
