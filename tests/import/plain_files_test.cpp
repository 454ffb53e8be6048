// The Carnê-Leão service's monthly file and the access codes' file: lines into the client's
// income lines and register, each value judged; the access codes and passwords never shown.
#include "core/numbers.h"
#include "import/readers.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

class CarneLeao : public ImportTest {
protected:
    fs::path leao(const std::string& text) { return write(std::string(kClient) + "Leao.txt", text); }
};

TEST_F(CarneLeao, EachLineAnIncomeOfItsMonthUntilTheEndMark) {
    const Outcome o = run_one(Kind::CarneLeao, leao("01;JOSÉ ALUGUEL;12345678909;1.500,00;\r\n"
                                                    "  03;MARIA;98765432100;200,50;\r\n"
                                                    "99\r\n"
                                                    "04;DEPOIS DO FIM;12345678909;9,99;\r\n"));
    ASSERT_TRUE(o.imported) << last_error();
    EXPECT_EQ(o.records, 2);
    const std::vector<Record> r = rows(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("I1_1"), "F");
    EXPECT_EQ(r[0].at("I1_41"), "T");
    EXPECT_EQ(r[0].at("I1_11"), "S");
    EXPECT_EQ(r[0].at("I1_2"), "JOSE ALUGUEL");
    EXPECT_EQ(r[0].at("I1_3"), "123.456.789-09");
    EXPECT_EQ(r[0].at("I1_4"), "1500.00");
    EXPECT_EQ(r[0].at("I1_401"), "1500.00");
    EXPECT_EQ(r[0].at("I1_402"), "0.00");
    EXPECT_EQ(r[1].at("I1_403"), "200.50");
    EXPECT_TRUE(op.saw("Feitos    2 lan"));
}

TEST_F(CarneLeao, WithoutTheEndMarkTheFirstEmptyLineEndsTheFile) {
    ASSERT_TRUE(run_one(Kind::CarneLeao, leao("01;A;12345678909;10,00;\n02;B;12345678909;20,00;\n\n05;C;12345678909;50,00;\n")).imported);
    EXPECT_EQ(rows(2).size(), 2u);
}

TEST_F(CarneLeao, LinesAFormWouldRefuseLeaveTheIncomeAsItWas) {
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("F")}, {"I1_2", Value("ANTES")}});
    const std::string before = table_bytes(2);
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"13;A;12345678909;10,00;", "linha 2, campo mês: mês \"13\" fora de 01 a 12"},
        {"02;A;12345678900;10,00;", "linha 2, campo cpf: CPF inválido"},
        {"02;A;12345678909;-10,00;", "linha 2, campo valor: valor inválido"},
        {"02;A;12345678909", "linha 2: linha curta"},
        {"02;A;12345678909;99999999999,00;", "linha 2, campo valor: valor 99999999999.00 não cabe"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(run_one(Kind::CarneLeao, leao(std::string("01;OK;12345678909;1,00;\n") + c.line + "\n99\n")).imported) << c.line;
        EXPECT_NE(last_error().find(c.message), std::string::npos) << c.line << ": " << last_error();
        EXPECT_EQ(table_bytes(2), before) << c.line;
    }
    EXPECT_FALSE(run_one(Kind::CarneLeao, leao("")).imported);
    EXPECT_TRUE(op.saw("Arquivo vazio!"));
    EXPECT_FALSE(run_one(Kind::CarneLeao, leao("ABC;DEF\n")).imported);
    EXPECT_TRUE(op.saw(cp("Arquivo com conteúdo fora do padrão")));
    EXPECT_EQ(table_bytes(2), before);
}

TEST_F(CarneLeao, TheClientComesFromTheFileNameAndMustBeRegistered) {
    EXPECT_FALSE(run_one(Kind::CarneLeao, write("12345678900Leao.txt", "01;A;12345678909;10,00;\n")).imported);
    const Outcome o = run_one(Kind::CarneLeao, write("98765432100Leao.txt", "01;A;12345678909;10,00;\n"));
    EXPECT_FALSE(o.imported);
    EXPECT_NE(cp850_to_utf8(o.why).find("não cadastrado"), std::string::npos);
}

TEST_F(CarneLeao, AnIncomeTheClientHoldsIsReplacedNotDoubled) {
    // Typed by hand: the payer's January and February on one line; the other client's income.
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_2", Value("JOSE")},
            {"I1_3", Value("123.456.789-09")}, {"I1_4", Value(2200.0)}, {"I1_401", Value(1500.0)}, {"I1_402", Value(700.0)}});
    add(2, {{"CPF", Value(std::string(kOther))}, {"I1_1", Value("F")}, {"I1_3", Value("123.456.789-09")}, {"I1_401", Value(9.0)}});
    const fs::path file = leao("01;JOSE;12345678909;1.500,00;\n02;JOSE;12345678909;800,00;\n03;MARIA;98765432100;200,50;\n99\n");
    const Outcome o = run_one(Kind::CarneLeao, file);
    ASSERT_TRUE(o.imported) << last_error();
    EXPECT_FALSE(o.existing);
    EXPECT_EQ(o.records, 2);  // February corrected, March added; January already there
    std::vector<Record> r = rows(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("I1_401"), "1500.00");
    EXPECT_EQ(r[0].at("I1_402"), "800.00");
    EXPECT_EQ(r[0].at("I1_4"), "2300.00");
    EXPECT_EQ(r[1].at("I1_2"), "MARIA");
    EXPECT_EQ(r[1].at("I1_403"), "200.50");
    EXPECT_EQ(r[1].at("DT_LC"), "01/03/2020");  // dated in its month for a book of dated entries
    EXPECT_TRUE(rows(12).empty());  // lines feed the grid (mode 1): no typed grid written
    // The same file again: already held, nothing written.
    const std::string before = table_bytes(2);
    const Outcome again = run_one(Kind::CarneLeao, file);
    EXPECT_TRUE(again.imported && again.existing);
    EXPECT_EQ(table_bytes(2), before);
    EXPECT_EQ(rows(2, kOther).size(), 1u);
}

TEST_F(CarneLeao, TypedAsMonthlyTotalsTheGridTakesTheFilesMonths) {
    add(1, {{"CPF", Value(std::string(kClient))}, {"CAL_AUTO", Value(2.0)}});
    add(12, {{"CPF", Value(std::string(kClient))}, {"I2_101", Value(100.0)}, {"I2_113", Value(100.0)}});
    const fs::path file = leao("01;JOSE;12345678909;1.500,00;\n03;MARIA;98765432100;200,50;\n99\n");
    ASSERT_TRUE(run_one(Kind::CarneLeao, file).imported) << last_error();
    std::vector<Record> grid = rows(12);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0].at("I2_101"), "1600.00");
    EXPECT_EQ(grid[0].at("I2_103"), "200.50");
    EXPECT_EQ(grid[0].at("I2_113"), "1800.50");
    // Read again: the grid is not added to twice.
    EXPECT_TRUE(run_one(Kind::CarneLeao, file).existing);
    EXPECT_EQ(rows(12)[0].at("I2_113"), "1800.50");
    // Corrected in the file, the month changes by the difference.
    ASSERT_TRUE(run_one(Kind::CarneLeao, leao("01;JOSE;12345678909;1.000,00;\n99\n")).imported);
    EXPECT_EQ(rows(12)[0].at("I2_101"), "1100.00");
    EXPECT_EQ(rows(12)[0].at("I2_113"), "1300.50");
}

// ---------------------------------------------------------------- access codes

class AccessCodes : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        add(9, {{"CPF", Value(std::string(kOther))}});
        // A second data folder of the folder list holding a third client.
        elsewhere = root / "outra";
        fs::create_directories(elsewhere);
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = elsewhere.string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string("98765432100")));
        a.area(9).commit();
        a.close_all();
    }
    std::vector<Outcome> run_codes(const std::string& text) {
        ImportEnv env(access);
        env.other_folders = {access.settings.data_folder, elsewhere.string()};
        return CONVARQ(env, Kind::Ecac, write("ECAC.TXT", text).string());
    }
    Record client(const std::string& cpf, const fs::path& folder) {
        const std::string here = access.settings.data_folder;
        access.settings.data_folder = folder.string();
        const std::vector<Record> r = rows(9, cpf);
        access.settings.data_folder = here;
        return r.empty() ? Record{} : r.front();
    }
    fs::path elsewhere;
};

TEST_F(AccessCodes, EachClientFoundGetsItsCodesAndAnUnknownOneIsSkipped) {
    const std::vector<Outcome> o = run_codes(std::string(kClient) + ";123456789012;Segr3do;31/12/2021\r\n" +
                                             "12345678909,111111111111,xyz,01/01/2022\r\n" +  // in no folder
                                             "98765432100 222222222222 outra 15/06/2021\r\n" +  // another folder
                                             kOther + "\t333333333333\tsenha\t30/04/2021\r\n" + "99999999999\r\n" +
                                             "22233344405;444444444444;depois;30/04/2021\r\n");
    ASSERT_EQ(o.size(), 4u);
    EXPECT_TRUE(o[0].imported);
    EXPECT_FALSE(o[1].imported);
    EXPECT_TRUE(o[2].imported);
    EXPECT_TRUE(o[3].imported);
    EXPECT_TRUE(op.saw(cp("O contribuinte CPF 123.456.789-09\nnão foi localizado em nenhum das pastas.")));
    const Record mine = client(kClient, access.settings.data_folder);
    EXPECT_EQ(mine.at("CODACESSO"), "123456789012");
    EXPECT_EQ(mine.at("SENACESSO"), "Segr3do");
    EXPECT_EQ(mine.at("VALIDSENA"), "31/12/2021");
    EXPECT_EQ(client("98765432100", elsewhere).at("CODACESSO"), "222222222222");
    EXPECT_EQ(client(kOther, access.settings.data_folder).at("SENACESSO"), "senha");
    EXPECT_TRUE(op.saw("    3 senha(s)/c"));
    // No code nor password in anything the operator was told.
    for (const auto& e : op.events())
        for (const char* secret : {"123456789012", "Segr3do", "111111111111", "xyz", "222222222222", "outra1"})
            EXPECT_EQ(e.text.find(secret), std::string::npos) << cp850_to_utf8(e.text);
}

TEST_F(AccessCodes, ALineAFormWouldRefuseIsReportedWithoutItsSecrets) {
    const std::vector<Outcome> o = run_codes(std::string(kClient) + ";12345678901X;S3nh@Secreta;31/12/2021\n" + kOther +
                                             ";123456789012;OutraSenha;31/02/2021\n");
    ASSERT_EQ(o.size(), 2u);
    EXPECT_FALSE(o[0].imported);
    EXPECT_FALSE(o[1].imported);
    EXPECT_TRUE(op.saw(cp("linha 1, campo código de acesso: deve ter 12 dígitos")));
    EXPECT_TRUE(op.saw(cp("linha 2, campo validade: data inválida")));
    EXPECT_EQ(client(kClient, access.settings.data_folder).at("CODACESSO"), "");
    for (const auto& e : op.events())
        for (const char* secret : {"12345678901X", "S3nh@Secreta", "OutraSenha", "123456789012"})
            EXPECT_EQ(e.text.find(secret), std::string::npos) << cp850_to_utf8(e.text);
}

TEST_F(AccessCodes, ReadAgainTheCodesAreAlreadyHeld) {
    const std::string line = std::string(kClient) + ";123456789012;Segr3do;31/12/2021\r\n";
    EXPECT_FALSE(run_codes(line).front().existing);
    const std::string before = table_bytes(9);
    const Outcome again = run_codes(line).front();
    EXPECT_TRUE(again.imported && again.existing);
    EXPECT_EQ(table_bytes(9), before);
}

TEST_F(AccessCodes, MissingOrEmptyFile) {
    ImportEnv env(access);
    EXPECT_FALSE(CONVARQ(env, Kind::Ecac, (source / "ECAC.TXT").string()).front().imported);
    EXPECT_TRUE(op.saw(cp("Não encontrado o arquivo")));
    EXPECT_FALSE(run_codes("").front().imported);
    EXPECT_TRUE(op.saw(cp("não contém dados!")));
}

}  // namespace
}  // namespace tarvo::import::test
