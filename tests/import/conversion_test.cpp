// The filing program's declaration files converted: a previous-year file becomes a new
// declaration with last year's closing values opening this year and the placeholders to type
// again; a current-year file replaces what the client had; a rectifying declaration hides its
// original in the listing; a damaged, truncated or foreign file is refused by its line with
// the data folder unchanged.
#include "core/numbers.h"
#include "entry/field_rules.h"
#include "import/conversion.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

constexpr const char* kNew = "12345678909";
constexpr const char* kCnpj = "11222333000181";

class Conversion : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        shipped(46, "CODBEM,DESCRICAO,TIPO,DESPBEM\n11,Apartamento,1,\n12,Casa,1,\n21,Veiculo,2,\n61,Conta corrente,6,\n");
        shipped(58, "CDPRO,OCUPACAO\n225,Medico\n");
        shipped(59, "CODAT,DESCRAT\n11,Empregado de empresa do setor privado\n");
    }

    // The file name the filing program gives a declaration of `exercise`.
    static std::string dec_name(const std::string& cpf, int exercise, const char* model = "ORIGI", const char* ext = "DEC") {
        return cpf + "-IRPF-A-" + std::to_string(exercise) + "-" + std::to_string(exercise - 1) + "-" + model + "." + ext;
    }
    static FilingRecordOut header(const std::string& cpf, int exercise, bool rectifying = false) {
        return FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", std::to_string(exercise))
            .set("ANO_BASE", std::to_string(exercise - 1)).set("CODIGO_RECNET", "3000")
            .set("IN_RETIFICADORA", rectifying ? "1" : "0").set("NR_CPF", cpf).set("NM_NOME", "BELTRANO DA SILVA")
            .set("NR_RECIBO_ULTIMA_DEC_EX_ATUAL", rectifying ? "5555555555" : "")
            .set("NR_RECIBO_DECLARACAO_TRANSMITIDA", "1234567890").set("NR_RECIBO_ULTIMA_DEC_EX_ANTERIOR", "9876543210");
    }
    static FilingRecordOut identification(const std::string& cpf, bool rectifying = false) {
        return FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO DA SILVA").set("TIP_LOGRA", "RUA").set("NM_LOGRA", "DAS FLORES")
            .set("NR_NUMERO", "100").set("NM_BAIRRO", "CENTRO").set("NR_CEP", "13000000").set("CD_MUNICIP", "6291")
            .set("NM_MUNICIP", "CAMPINAS").set("SG_UF", "SP").set("NM_EMAIL", "beltrano@example.com").set("DT_NASCIM", "15061970")
            .set("CD_OCUP", "225").set("CD_NATUR", "11").set("IN_RETIFICADORA", rectifying ? "S" : "N")
            .set("NR_DDD_TELEFONE", "19").set("NR_TELEFONE", "32345678");
    }
    static FilingRecordOut payer(const std::string& cpf, const std::string& cents) {
        return FilingRecordOut("21", cpf).set("NR_PAGADOR", kCnpj).set("NM_PAGADOR", "EMPRESA EXEMPLO LTDA").set("VR_RENDTO", cents)
            .set("VR_CONTRIB", "100000").set("VR_IMPOSTO", "50000");
    }
    static FilingRecordOut dependant(const std::string& cpf) {
        return FilingRecordOut("25", cpf).set("NR_CHAVE", "1").set("CD_DEPEND", "21").set("NM_DEPEND", "FILHA DA SILVA")
            .set("DT_NASCIM", "01022010").set("NI_DEPEND", "22233344405");
    }
    static FilingRecordOut education(const std::string& cpf, const std::string& cents) {
        return FilingRecordOut("26", cpf).set("CD_PAGTO", "1").set("NR_CHAVE_DEPEND", "1").set("NR_BENEF", kCnpj)
            .set("NM_BENEF", "ESCOLA EXEMPLO").set("VR_PAGTO", cents).set("VR_REDUC", cents).set("IN_TIPO_PGTO", "D");
    }
    static FilingRecordOut asset(const std::string& cpf, const std::string& code, const std::string& before,
                                 const std::string& after, const std::string& text) {
        return FilingRecordOut("27", cpf).set("CD_BEM", code).set("CD_PAIS", "105").set("TX_BEM", text).set("VR_ANTER", before)
            .set("VR_ATUAL", after).set("NR_AGENCIA", code == "61" ? "1234" : "").set("NR_CONTA", code == "61" ? "45678" : "")
            .set("DT_AQUISICAO", code == "11" ? "10052015" : "");
    }
    static FilingRecordOut debt(const std::string& cpf, const std::string& before, const std::string& after) {
        return FilingRecordOut("28", cpf).set("CD_DIV", "11").set("TX_DIV", "EMPRESTIMO BANCARIO").set("VR_ANTER", before)
            .set("VR_ATUAL", after).set("VR_PGTO_ANUAL", "120000");
    }
    static FilingRecordOut closing(const std::string& cpf) { return FilingRecordOut("T9", cpf).set("QT_TOTAL", "9"); }

    // Last year's declaration of a client not yet registered.
    std::vector<FilingRecordOut> previous_year(const std::string& cpf = kNew) {
        return {header(cpf, 2020), identification(cpf), payer(cpf, "6000000"), dependant(cpf), education(cpf, "400000"),
                asset(cpf, "61", "100000", "500000", "CONTA CORRENTE BANCO X"), asset(cpf, "21", "3000000", "0", "CARRO VENDIDO"),
                asset(cpf, "11", "30000000", "30000000", "APARTAMENTO EM CAMPINAS"), debt(cpf, "1000000", "800000"), closing(cpf)};
    }

    fs::path file(const std::string& name, const std::vector<FilingRecordOut>& records, const std::string& end = "\r\n") {
        return write(name, filing_file_text(name, records, end));
    }
    Outcome convert(const fs::path& p) { return run_one(Kind::Declaration, p); }

    // The bytes of the tables a conversion writes.
    std::string folder_state() {
        std::string s;
        for (int n : {1, 2, 3, 4, 5, 6, 9}) {
            const std::string found = store::find_file(access.path_of(*store::find_table(n)) + ".DBF");
            s += found.empty() ? std::string("-") : read_bytes(found);
        }
        return s;
    }
};

TEST_F(Conversion, PreviousYearCarriesOverTheClosingValuesAndThePlaceholders) {
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        TearDown();
        SetUp();
        const Outcome o = convert(file(dec_name(kNew, 2020), previous_year(), end));
        ASSERT_TRUE(o.imported) << o.why;
        EXPECT_EQ(o.cpf, kNew);

        const std::vector<Record> reg = rows(9, kNew);
        ASSERT_EQ(reg.size(), 1u);
        EXPECT_EQ(reg[0].at("NOMECONTR"), "BELTRANO DA SILVA");
        EXPECT_EQ(reg[0].at("ENDERECO"), "DAS FLORES");
        EXPECT_EQ(reg[0].at("CEP"), "13000000");
        EXPECT_EQ(reg[0].at("UF"), "SP");
        EXPECT_EQ(reg[0].at("NASCIMENTO"), "15/06/1970");
        EXPECT_EQ(reg[0].at("DDDTEL"), "19");
        EXPECT_EQ(reg[0].at("RETIFICA"), "N");
        EXPECT_EQ(reg[0].at("OCUPACAO"), "Medico");
        EXPECT_EQ(reg[0].at("DESCRAT"), "Empregado de empresa do setor privado");
        // Last year's own receipt, with its check digits, is this year's previous receipt.
        std::string receipt = reg[0].at("RECIBOANT");
        EXPECT_EQ(receipt.substr(0, 10), "1234567890");
        ScriptedOperator quiet;
        EXPECT_TRUE(VENROREC(quiet, receipt));
        EXPECT_EQ(reg[0].at("RECIBOATU"), "");

        const std::vector<Record> items = rows(2, kNew);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].at("I1_1"), "J");
        EXPECT_EQ(items[0].at("I1_3"), "11.222.333/0001-81");
        EXPECT_EQ(items[0].at("I1_4"), "0.01");  // typed again
        EXPECT_EQ(items[0].at("I1_5"), "0.00");

        const std::vector<Record> deps = rows(3, kNew);
        ASSERT_EQ(deps.size(), 1u);
        EXPECT_EQ(deps[0].at("NOMEDEPEN"), "FILHA DA SILVA");
        EXPECT_EQ(deps[0].at("CPFDEPEN"), "22233344405");
        EXPECT_EQ(deps[0].at("DATADEPEN"), "01/02/2010");

        // The bank account opens with 5,000.00 and is typed again; the car sold is dropped.
        const std::vector<Record> assets = rows(4, kNew);
        ASSERT_EQ(assets.size(), 2u);
        EXPECT_EQ(assets[0].at("I7_5"), "61");
        EXPECT_EQ(assets[0].at("I7_3"), "5000.00");
        EXPECT_EQ(assets[0].at("I7_9"), "5000.00");
        EXPECT_EQ(assets[0].at("I7_4"), "0.01");
        EXPECT_EQ(assets[0].at("AGENCBAN"), "1234");
        EXPECT_EQ(assets[1].at("I7_2"), "APARTAMENTO EM CAMPINAS");
        EXPECT_EQ(assets[1].at("I7_3"), "300000.00");
        EXPECT_EQ(assets[1].at("I7_4"), "300000.00");
        EXPECT_EQ(assets[1].at("DATA_IMO"), "10/05/2015");
        EXPECT_EQ(assets[0].at("I7_0"), "1");
        EXPECT_EQ(assets[1].at("I7_0"), "11");

        const std::vector<Record> debts = rows(5, kNew);
        ASSERT_EQ(debts.size(), 1u);
        EXPECT_EQ(debts[0].at("I8_3"), "8000.00");
        EXPECT_EQ(debts[0].at("I8_4"), "8000.00");
        EXPECT_EQ(debts[0].at("I8_7"), "0.00");

        // Payments are carried without their amounts, for the dependant in the list.
        const std::vector<Record> pays = rows(6, kNew);
        ASSERT_EQ(pays.size(), 1u);
        EXPECT_EQ(pays[0].at("I6_4"), "0.00");
        EXPECT_EQ(pays[0].at("I6_6"), "1");
        EXPECT_EQ(rows(1, kNew).size(), 1u);
    }
}

TEST_F(Conversion, PreviousYearNeverOverwritesARegisteredClient) {
    const std::string before = folder_state();
    const Outcome o = convert(file(dec_name(kClient, 2020), previous_year(kClient)));
    EXPECT_FALSE(o.imported);
    EXPECT_TRUE(o.existing);
    EXPECT_EQ(folder_state(), before);
}

TEST_F(Conversion, CurrentYearReplacesTheListsWithAllTheirAmounts) {
    for (int i = 1; i <= 5; ++i)
        add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(double(i))}, {"I7_5", Value(11.0)}, {"I7_2", Value("OLD")}});
    const std::vector<FilingRecordOut> records = {header(kClient, 2021), identification(kClient), payer(kClient, "6000000"),
                                                  dependant(kClient), education(kClient, "400000"),
                                                  asset(kClient, "61", "100000", "500000", "CONTA"), asset(kClient, "21", "3000000", "0", "CARRO"),
                                                  asset(kClient, "11", "30000000", "30000000", "APARTAMENTO"), closing(kClient)};
    const Outcome o = convert(file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    const std::vector<Record> assets = rows(4);
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].at("I7_3"), "1000.00");
    EXPECT_EQ(assets[0].at("I7_4"), "5000.00");
    EXPECT_EQ(assets[1].at("I7_4"), "0.00");
    EXPECT_EQ(assets[2].at("I7_2"), "APARTAMENTO");
    // Education of 4,000.00: what exceeds the limit of 3,561.50.
    const std::vector<Record> pays = rows(6);
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(pays[0].at("I6_4"), "4000.00");
    EXPECT_EQ(pays[0].at("I6_5"), "438.50");
    const std::vector<Record> items = rows(2);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].at("I1_4"), "60000.00");
    EXPECT_EQ(items[0].at("I1_6"), "1000.00");
    EXPECT_EQ(items[0].at("I1_5"), "500.00");
    const std::vector<Record> reg = rows(9);
    EXPECT_EQ(reg[0].at("RECIBOATU").substr(0, 10), "1234567890");
    EXPECT_EQ(reg[0].at("RECIBOANT").substr(0, 10), "9876543210");
    EXPECT_EQ(reg[0].at("NOMECONTR"), "BELTRANO DA SILVA");
}

TEST_F(Conversion, ARectifyingDeclarationHidesItsOriginalInTheListing) {
    file(dec_name(kClient, 2021, "ORIGI"), {header(kClient, 2021), identification(kClient), closing(kClient)});
    file(dec_name(kClient, 2021, "RETIF"), {header(kClient, 2021, true), identification(kClient, true), closing(kClient)});
    file(dec_name(kNew, 2020, "ORIGI", "dbk"), previous_year());
    file(dec_name(kOther, 2019), {header(kOther, 2019), identification(kOther), closing(kOther)});
    write("notas.txt", "nada");
    int total = 0;
    const std::vector<FoundDeclaration> found = LEIA_DISCO(source.string(), &total);
    EXPECT_EQ(total, 4);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, dec_name(kNew, 2020, "ORIGI", "dbk"));  // the backups first
    EXPECT_EQ(found[0].origin, "IRPF ORIGI20");
    EXPECT_EQ(found[1].file, dec_name(kClient, 2021, "RETIF"));
    EXPECT_EQ(found[1].cpf, kClient);
    EXPECT_EQ(found[1].name, "BELTRANO DA SILVA");
}

TEST_F(Conversion, DamagedFilesAreRefusedByTheirLineWithNothingChanged) {
    const std::string name = dec_name(kClient, 2021);
    const std::string good = filing_file_text(name, {header(kClient, 2021), identification(kClient), payer(kClient, "6000000"),
                                                     asset(kClient, "11", "100", "200", "CASA"), closing(kClient)});
    const auto line_start = [&](int n) {
        std::size_t at = 0;
        for (int i = 1; i < n; ++i) at = good.find('\n', at) + 1;
        return at;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string file_name;
        const char* expected;
    };
    std::string bad_control = good;
    bad_control[line_start(3) + 40] = 'X';  // a payer's name changed after its control number was made
    std::string truncated = good.substr(0, line_start(4) + 300) + "\r\n" + good.substr(line_start(5));
    std::string no_id = filing_file_text(name, {header(kClient, 2021), payer(kClient, "100"), closing(kClient)});
    std::string other_year = filing_file_text(dec_name(kClient, 2019), {header(kClient, 2019), identification(kClient), closing(kClient)});
    std::string no_closing = good.substr(0, line_start(5));
    std::string bad_date = filing_file_text(name, {header(kClient, 2021), identification(kClient).set("DT_NASCIM", "31021970"), closing(kClient)});
    std::string bad_cnpj = filing_file_text(name, {header(kClient, 2021), identification(kClient),
                                                   payer(kClient, "100").set("NR_PAGADOR", "11222333000182"), closing(kClient)});
    std::string bad_amount = filing_file_text(name, {header(kClient, 2021), identification(kClient),
                                                     payer(kClient, "100").set("VR_RENDTO", "-000000000100"), closing(kClient)});
    std::string unknown_asset = filing_file_text(name, {header(kClient, 2021), identification(kClient),
                                                        asset(kClient, "99", "0", "100", "X"), closing(kClient)});
    std::string renamed = good;
    const std::vector<Case> cases = {
        {"bad control number", bad_control, name, "linha 3"},
        {"truncated line", truncated, name, "linha 4"},
        {"no identification", no_id, name, "linha 2"},
        {"another year", other_year, dec_name(kClient, 2019), "linha 1"},
        {"no closing record", no_closing, name, "linha 5"},
        {"a date that does not exist", bad_date, name, "linha 2"},
        {"a CNPJ with wrong check digits", bad_cnpj, name, "linha 3"},
        {"a negative amount", bad_amount, name, "linha 3"},
        {"an asset code not in the table", unknown_asset, name, "linha 3"},
        {"the header of another file name", renamed, dec_name(kClient, 2021, "ORIGI", "DBK"), "linha 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = folder_state();
        const std::size_t errors = op.texts(ScriptedOperator::Kind::Error).size();
        const Outcome o = convert(write(c.file_name, c.text));
        EXPECT_FALSE(o.imported);
        EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), errors + 1);
        EXPECT_NE(last_error().find(c.expected), std::string::npos) << last_error();
        EXPECT_EQ(folder_state(), before);
        fs::remove(source / c.file_name);
    }
}

TEST_F(Conversion, AClientIsNeverCreatedFromACpfWithWrongCheckDigits) {
    const std::string bad = "12345678900";
    const Outcome o = convert(file(dec_name(bad, 2020), {header(bad, 2020), identification(bad), closing(bad)}));
    EXPECT_FALSE(o.imported);
    EXPECT_NE(last_error().find("linha 2"), std::string::npos) << last_error();
    EXPECT_TRUE(rows(9, bad).empty());
}


TEST_F(Conversion, MonthsOfIncomeFromIndividualsReplaceThoseTheClientHad) {
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("J")}, {"I1_2", Value("SALARIO")}, {"I1_4", Value(100.0)}});
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("F")}, {"I1_2", Value("ANTIGO")}, {"I1_4", Value(5.0)}});
    const auto month = [](const char* mm) { return FilingRecordOut("22", kClient).set("E_DEPENDENTE", "N").set("NR_MES", mm); };
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        month("1").set("VR_ALUGUEIS", "100000").set("VR_EXTER", "50000").set("VR_LIVCAIX", "20000"),
        month("2").set("VR_ALUGUEIS", "100000").set("VR_IMPOSTO", "5000"),
        FilingRecordOut("49", kClient).set("NR_MES", "3").set("NR_CPF_TITULAR_PAGAMENTO", "22233344405")
            .set("NR_CPF_BENEF_PAGAMENTO", "22233344405").set("VR_RENDTO", "30000"),
        closing(kClient)};
    const Outcome o = run_one(Kind::Individuals, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    std::map<std::string, Record> by_text;
    for (const Record& r : rows(2)) by_text[r.at("I1_2")] = r;
    ASSERT_EQ(by_text.size(), 7u);
    EXPECT_EQ(by_text.count("ANTIGO"), 0u);
    EXPECT_EQ(by_text.at("SALARIO").at("I1_4"), "100.00");
    const Record& rent = by_text.at("Rendimento de Alugueis em Fevereiro");
    EXPECT_EQ(rent.at("I1_1"), "F");
    EXPECT_EQ(rent.at("I1_41"), "A");
    EXPECT_EQ(rent.at("I1_402"), "1000.00");
    EXPECT_EQ(rent.at("DT_LC"), "01/02/2020");
    EXPECT_EQ(rent.at("TIPOCR"), "C");
    EXPECT_EQ(by_text.count("Rendimento de Alugueis em Janeiro"), 1u);
    EXPECT_EQ(by_text.at("Despesas livro caixa em Janeiro").at("TIPOCR"), "D");
    const Record& abroad = by_text.at("Rendimentos do Exterior");  // one item a year
    EXPECT_EQ(abroad.at("I1_1"), "E");
    EXPECT_EQ(abroad.at("I1_401"), "500.00");
    EXPECT_EQ(abroad.at("I1_4"), "500.00");
    EXPECT_EQ(by_text.at("Receita Federal").at("I1_402"), "50.00");
    const Record& work = by_text.at("Trabalho em Marco");
    EXPECT_EQ(work.at("I1_3"), "222.333.444-05");
    EXPECT_EQ(work.at("I1_40"), "");
    EXPECT_EQ(work.at("I1_403"), "300.00");
    EXPECT_EQ(work.at("I1_41"), "T");
    EXPECT_EQ(rows(1).at(0).at("CAL_AUTO"), "1");

    // Only a declaration of the current year gives them.
    const std::string before = folder_state();
    EXPECT_FALSE(run_one(Kind::Individuals, file(dec_name(kClient, 2020), previous_year(kClient))).imported);
    EXPECT_EQ(folder_state(), before);
}

TEST_F(Conversion, VariableIncomeByOwnerKeepingTheCapitalGains) {
    add(7, {{"CPF", Value(std::string(kClient))}, {"TIPO_BEM", Value(1.0)}, {"BEM_NRO", Value(1.0)}});
    add(7, {{"CPF", Value(std::string(kClient))}, {"TIPO_BEM", Value(4.0)}, {"DAY_TRADE", Value("1")}, {"RVAR_NRO", Value(3.0)}});
    const auto stock = [](const char* mm) { return FilingRecordOut("40", kClient).set("NR_MES", mm).set("E_DEPENDENTE", "N"); };
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        stock("1").set("C01", "100000").set("PREJ_COMUM", "50000"),
        stock("2").set("C01", "-000000020000"),
        stock("1").set("D14", "30000").set("E_DEPENDENTE", "S").set("NR_CPF_DEPEN", "22233344405"),
        FilingRecordOut("42", kClient).set("NR_MES", "1").set("VR_RESLIQUIDO_MES", "10000").set("VR_RESULT_NEG_MESANT", "5000")
            .set("VR_IMPOSTO_RETIDO_MESES_ANTERIORES", "99999").set("VR_IMPOSTOPAGO", "1500"),
        closing(kClient)};
    const Outcome o = convert(file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    std::map<std::string, Record> by_key;  // TIPO_BEM DAY_TRADE RVAR_NRO CPF_DEPE
    for (const Record& r : rows(7)) by_key[r.at("TIPO_BEM") + " " + r.at("DAY_TRADE") + " " + r.at("RVAR_NRO") + " " + r.at("CPF_DEPE")] = r;
    ASSERT_EQ(by_key.size(), 7u);
    EXPECT_EQ(by_key.count("1  0 "), 1u);  // the capital gain stays
    EXPECT_EQ(by_key.count("4 1 3 "), 0u);  // the earlier variable income does not
    EXPECT_EQ(by_key.at("4 1 1 ").at("REC_MES01"), "1000.00");
    EXPECT_EQ(by_key.at("4 1 1 ").at("REC_MES02"), "-200.00");
    EXPECT_EQ(by_key.at("4 1 15 ").at("REC_MES01"), "500.00");
    EXPECT_EQ(by_key.at("4 2 22 22233344405").at("REC_MES01"), "300.00");
    EXPECT_EQ(by_key.at("4 3 1 ").at("REC_MES01"), "100.00");
    EXPECT_EQ(by_key.at("4 3 6 ").at("REC_MES01"), "15.00");  // the tax paid, not the tax of earlier months
    EXPECT_EQ(by_key.at("4 3 2 ").at("REC_MES01"), "50.00");
}

// A line with texts at their positions (1-based), blanks between.
std::string at_positions(std::size_t length, const std::vector<std::pair<std::size_t, std::string>>& fields) {
    std::string line(length, ' ');
    for (const auto& [first, text] : fields) line.replace(first - 1, text.size(), text);
    return line;
}

TEST_F(Conversion, ReceiptNumbersOfTheCurrentYearWithTheReceiptFile) {
    const std::string name = dec_name(kClient, 2021);
    file(name, {header(kClient, 2021, true), identification(kClient), closing(kClient)});
    write(name.substr(0, name.size() - 3) + "REC",
          at_positions(30, {{1, "HC"}, {3, kClient}}) + "\r\n" + at_positions(30, {{1, "RC"}, {17, "20"}, {19, "04"}, {21, "2021"}}) +
              "\r\n" + at_positions(160, {{1, "NC"}, {3, "001"}, {130, "2021"}, {134, "05"}, {136, "31"}, {138, "02"}, {140, "0000000016574"}}) +
              "\r\n" + at_positions(30, {{1, "VC"}, {8, "001"}, {11, "1"}, {12, "10"}, {14, "06"}, {16, "2021"}}) + "\r\nTC\r\n");
    for (int pass = 1; pass <= 2; ++pass) {  // a second reading does not repeat the notes
        const Outcome o = run_one(Kind::Receipts, source / name);
        ASSERT_TRUE(o.imported) << o.why;
    }
    const std::vector<Record> reg = rows(9);
    EXPECT_EQ(reg[0].at("RECIBOATU").substr(0, 10), "1234567890");
    EXPECT_EQ(reg[0].at("RECIBOANT").substr(0, 10), "9876543210");
    EXPECT_EQ(reg[0].at("NRORECIBO").substr(0, 10), "5555555555");
    EXPECT_EQ(reg[0].at("DENTREGA"), "20/04/2021");
    EXPECT_EQ(reg[0].at("NRETIF"), "1");
    EXPECT_EQ(reg[0].at("RETIFICA"), "S");
    EXPECT_EQ(reg[0].at("NOMECONTR"), "FULANO DE TAL");  // the register is not converted
    const std::vector<Record> notes = rows(11);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].at("OBSERV"), "Existe multa de R$ 165,74 datado de 31/05/2021 com 02 meses de atraso");
    EXPECT_EQ(notes[1].at("OBSERV"), "Existe Debito pendente na Receita Federal em 10/06/2021");
}

TEST_F(Conversion, ReceiptNumbersOfThePreviousYearAndOfAClientNotRegistered) {
    const Outcome o = run_one(Kind::Receipts, file(dec_name(kClient, 2020), {header(kClient, 2020), identification(kClient), closing(kClient)}));
    ASSERT_TRUE(o.imported) << o.why;
    const std::vector<Record> reg = rows(9);
    EXPECT_EQ(reg[0].at("RECIBOANT").substr(0, 10), "1234567890");  // last year's own receipt
    EXPECT_EQ(reg[0].at("RECIBOATU"), "");

    const std::string before = folder_state();
    const Outcome none = run_one(Kind::Receipts, file(dec_name(kNew, 2021), {header(kNew, 2021), identification(kNew), closing(kNew)}));
    EXPECT_FALSE(none.imported);
    EXPECT_NE(last_error().find("não foi localizado"), std::string::npos) << last_error();
    EXPECT_EQ(folder_state(), before);

    // Registered in another folder of the folder list: stored there.
    const fs::path other = root / "outra";
    fs::create_directories(other);
    {
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = other.string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string(kNew)));
        a.area(9).commit();
        a.close_all();
    }
    ImportEnv env(access);
    env.other_folders = {access.settings.data_folder, other.string()};
    const std::vector<Outcome> there = CONVARQ(env, Kind::Receipts, (source / dec_name(kNew, 2021)).string());
    ASSERT_EQ(there.size(), 1u);
    EXPECT_TRUE(there[0].imported) << there[0].why;
    EXPECT_EQ(folder_state(), before);
    const std::string data = access.settings.data_folder;
    access.settings.data_folder = other.string();
    EXPECT_EQ(rows(9, kNew).at(0).at("RECIBOATU").substr(0, 10), "1234567890");
    access.settings.data_folder = data;
}


// The Carnê-Leão program's export file (no published layout at hand: built from the fields'
// positions): the record "01" of the taxpayer, one "02" a month, "03" work income.
TEST_F(Conversion, CarneLeaoProgramFileGivesTheMonthsAndTheYearlyCashBook) {
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("J")}, {"I1_2", Value("SALARIO")}, {"I1_4", Value(100.0)}});
    const std::string name = std::string(kClient) + "-LEAO-2020-12345EXPORTA-IRPF2021.DEC";
    std::string text = at_positions(120, {{1, "01CLEAO2"}, {11, "2020"}, {21, kClient}, {32, "FULANO DE TAL"}, {92, "225"}, {96, "CRM12345"}}) + "\r\n";
    for (int m = 1; m <= 12; ++m) {
        std::vector<std::pair<std::size_t, std::string>> f = {{1, "02"}};
        if (m == 1) f.insert(f.end(), {{57, "0000000030000"}, {109, "0000000010000"}});
        if (m == 2) f.insert(f.end(), {{57, "0000000040000"}, {109, "0000000005000"}, {148, "0000000001000"}});
        text += at_positions(160, f) + "\r\n";
    }
    text += at_positions(47, {{1, "03"}, {3, "05"}, {13, "22233344405"}, {24, "12345678909"}, {35, "0000000025000"}}) + "\r\n";
    text += at_positions(50, {{1, "03"}, {3, "D"}, {4, "15"}, {6, "06"}, {16, "22233344405"}, {27, "22233344405"}, {38, "0000000010000"}}) + "\r\n";
    const std::vector<Outcome> o = run(Kind::CarneLeaoProgram, write(name, text));
    ASSERT_EQ(o.size(), 1u);
    ASSERT_TRUE(o[0].imported) << o[0].why;
    std::map<std::string, Record> by_text;
    for (const Record& r : rows(2)) by_text[r.at("I1_2")] = r;
    ASSERT_EQ(by_text.size(), 7u);
    EXPECT_EQ(by_text.count("SALARIO"), 1u);
    // Income from abroad month by month, the cash book's expenses in one item.
    EXPECT_EQ(by_text.at("Rendimentos do Exterior em Janeiro").at("I1_401"), "300.00");
    EXPECT_EQ(by_text.at("Rendimentos do Exterior em Fevereiro").at("I1_4"), "400.00");
    const Record& cash = by_text.at("Despesas livro caixa");
    EXPECT_EQ(cash.at("I1_1"), "L");
    EXPECT_EQ(cash.at("I1_4"), "150.00");
    EXPECT_EQ(cash.at("I1_402"), "50.00");
    EXPECT_EQ(by_text.at("Receita Federal").at("I1_402"), "10.00");
    EXPECT_EQ(by_text.at("Trabalho em Maio").at("I1_40"), "12345678909");
    EXPECT_EQ(by_text.at("Trabalho em Maio").at("DT_LC"), "01/05/2020");
    EXPECT_EQ(by_text.at("Trabalho em Junho").at("DT_LC"), "15/06/2020");
    const std::vector<Record> reg = rows(9);
    EXPECT_EQ(reg[0].at("CDPRO"), "225");
    EXPECT_EQ(reg[0].at("REGPROF"), "CRM12345");
    EXPECT_EQ(reg[0].at("CODAT"), "11");

    // A client in no folder: nothing is written.
    const std::string before = folder_state();
    const std::string other = std::string(kNew) + "-LEAO-2020-12345EXPORTA-IRPF2021.DEC";
    std::string text2 = text;
    text2.replace(20, 11, kNew);
    EXPECT_FALSE(run(Kind::CarneLeaoProgram, write(other, text2)).at(0).imported);
    EXPECT_NE(last_error().find("não foi localizado"), std::string::npos) << last_error();
    EXPECT_EQ(folder_state(), before);
    int total = 0;
    const std::vector<FoundDeclaration> found = LEIA_DISCO(source.string(), &total, kConvCarneLeao);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].cpf, kClient);
    EXPECT_EQ(found[0].name, "FULANO DE TAL");
}


// The rural cash-book program's export file (no published layout at hand: built from the
// fields' positions).
TEST_F(Conversion, RuralCashBookProgramFileReplacesTheEntriesInBrazil) {
    add(19, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("ANTIGA")}, {"VALOR", Value(1.0)}});
    add(19, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("N")}, {"DESCR", Value("NO EXTERIOR")}, {"VALOR", Value(2.0)}});
    const std::string name = std::string(kClient) + "-LCR-2020-12345678EXPORTA-IRPF2021.DEC";
    std::string text = at_positions(20, {{1, "IRARURAL"}, {11, "2020"}}) + "\r\n";
    text += at_positions(66, {{1, "01"}, {3, kClient}, {14, "FULANO DE TAL"}}) + "\r\n";
    text += at_positions(287, {{1, "03"}, {4, "15032020"}, {12, "1"}, {20, "VENDA NF - 123-SOJA"}, {275, "0000000150000"}}) + "\r\n";
    text += at_positions(287, {{1, "03"}, {4, "20032020"}, {12, "2"}, {20, "ADUBO"}, {275, "0000000050000"}}) + "\r\n";
    text += at_positions(287, {{1, "03"}, {4, "21032020"}, {12, "3"}, {20, "TRANSFERENCIA"}, {275, "0000000070000"}}) + "\r\n";
    text += at_positions(68, {{1, "04"}, {3, "C"}, {4, "0000000150000"}, {17, "0000000050000"}, {43, "0000000020000"}, {56, "0000000030000"}}) + "\r\n";
    text += at_positions(92, {{1, "07"}, {3, "12345"}, {23, "12345679"}, {31, "FAZENDA BOA VISTA"}, {91, "SP"}}) + "\r\n";
    const std::vector<Outcome> o = run(Kind::CashBookProgram, write(name, text));
    ASSERT_EQ(o.size(), 1u);
    ASSERT_TRUE(o[0].imported) << o[0].why;
    std::map<std::string, Record> entries;
    for (const Record& r : rows(19)) entries[r.at("DESCR")] = r;
    ASSERT_EQ(entries.size(), 3u);  // the transfer (kind 3) is not an entry; the old one in Brazil is gone
    EXPECT_EQ(entries.count("NO EXTERIOR"), 1u);
    EXPECT_EQ(entries.at("VENDA NF - 123-SOJA").at("TIPOCR"), "C");
    EXPECT_EQ(entries.at("VENDA NF - 123-SOJA").at("VALOR"), "1500.00");
    EXPECT_EQ(entries.at("VENDA NF - 123-SOJA").at("TIPODOC"), "1");
    EXPECT_EQ(entries.at("VENDA NF - 123-SOJA").at("NUM_DOC"), "NF - 123");
    EXPECT_EQ(entries.at("ADUBO").at("TIPOCR"), "D");
    EXPECT_EQ(entries.at("ADUBO").at("DT_LC"), "20/03/2020");
    const std::vector<Record> result = rows(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].at("I3_03OR"), "1500.00");
    EXPECT_EQ(result[0].at("I3_03OD"), "500.00");
    EXPECT_EQ(result[0].at("I5_09"), "300.00");
    EXPECT_EQ(result[0].at("I5_10"), "200.00");
    EXPECT_EQ(result[0].at("TIPO_LANCA"), "1");
    const std::vector<Record> property = rows(16);
    ASSERT_EQ(property.size(), 1u);
    EXPECT_EQ(property[0].at("I2R_01"), "FAZENDA BOA VISTA");
    EXPECT_EQ(rows(9).at(0).at("TEMRURAL"), "S");
    int total = 0;
    const std::vector<FoundDeclaration> found = LEIA_DISCO(source.string(), &total, kConvCashBook);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].origin, "RURAL-EX20");
}

}  // namespace
}  // namespace tarvo::import::test
