// The digital rural cash book written from the open declaration: the records in the layout's
// order, the partners' records only where a property is shared or not exploited by its
// owner, the running balance of the entries and the months' accumulated balance with their
// nature, the count of records, the special situation of the producer, and the stop at the
// first value missing with nothing written.
#include <filesystem>

#include "export/lcdpr.h"
#include "model/lcdpr_layout.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

// The lines of a book's text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

std::vector<lcdpr::RecordIn> records_of(const std::vector<std::string>& lines, const std::string& type) {
    std::vector<lcdpr::RecordIn> out;
    for (const std::string& l : lines)
        if (lcdpr::RecordIn(l).type() == type) out.emplace_back(l);
    return out;
}

class Lcdpr : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_EQ(open_lists({11, 16, 19, 21}), 0);
        reset();
    }
    // The producer's register and rural result; the lists emptied.
    void reset() {
        for (int n : {16, 19, 21}) {
            store::Table& t = d.list(n);
            for (t.go_top(); !t.eof(); t.skip()) t.delete_record();
            t.commit();
        }
        d.reg.NOMECONTR = cp("JOÃO DA SILVA");
        d.reg.TIPOEND = "RUA";
        d.reg.ENDERECO = "DAS FLORES";
        d.reg.NUMERO = "10";
        d.reg.BAIRRO = "CENTRO";
        d.reg.UF = "SP";
        d.reg.MUNICIPIO = cp("São Paulo");
        d.reg.CEP = "01001000";
        d.reg.DDDTEL = "11";
        d.reg.TELEFO = "30781234";
        d.reg.EMAIL = "joao@example.com.br";
        d.reg.TEMRURAL = "S";
        d.rural.TIPO_LANCA = 2;
        d.rural.NOME_CONT = "MARIA CONTADORA";
        d.rural.CPFCNPJ_CO = "222.333.444-05";
        d.rural.CRC_CONT = "SP123456";
        d.rural.EMAIL_CONT = "maria@example.com.br";
        d.rural.FONE_CONT = "1130781234";
    }
    void property(int code, double share = 100, int form = 1, Fields more = {}) {
        add(16, {{"ATV_BRASIL", Value("S")}, {"I2R_00", Value(double(code))}, {"I2R_01", Value("FAZENDA " + std::to_string(code))},
                 {"I2R_03", Value("12345679")}, {"CAEPF", Value("12345678901234")}, {"I2R_06", Value("ESTRADA MUNICIPAL KM 5")},
                 {"DISTR_IMR", Value("CAMPINAS")}, {"UF_IMR", Value("SP")}, {"CODM_IMR", Value("3509502")},
                 {"CEP_IMR", Value(13000000.0)}, {"I2R_05", Value(double(form))}, {"I2R_04", Value(share)}},
            more);
    }
    void bank(int code) {
        add(21, {{"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(double(code))}, {"NRO_BANCO", Value("001")},
                 {"NOM_BANCO", Value("BANCO DO BRASIL")}, {"NRO_AGENC", Value(123.0)}, {"NRO_CONTA", Value(45678.0)},
                 {"PAIS_CTA", Value("BR")}});
    }
    void entry(int day, const char* kind, double value, Fields more = {}) {
        add(19, {{"ATV_BRASIL", Value("S")}, {"DT_LC", Value(Date::from_dmy(day, 3, 2020))}, {"DESCR", Value("VENDA DE GADO")},
                 {"VALOR", Value(value)}, {"NROIMO", Value(1.0)}, {"TIPOCR", Value(kind)}, {"ID_PARTIC", Value("111.444.777-35")},
                 {"TIPODOC", Value(1.0)}, {"COD_CONTA", Value(1.0)}, {"NUM_DOC", Value("NF 1")}},
            more);
    }
    // The usual book: one property, the cash row and one bank.
    void usual() {
        property(1);
        add(21, {{"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(0.0)}, {"NRO_BANCO", Value("000")}, {"NOM_BANCO", Value("Dinheiro")}});
        bank(1);
    }
    std::vector<std::string> book() {
        std::string text;
        EXPECT_TRUE(lcdpr_text(d, text));
        return lines_of(text);
    }
};

TEST_F(Lcdpr, RecordsInTheLayoutsOrderCountedInTheClosing) {
    property(1);
    property(2);
    property(3);
    bank(1);
    bank(2);
    for (int i = 1; i <= 10; ++i) entry(i, i % 2 ? "C" : "D", 100.0 * i);
    const std::vector<std::string> lines = book();
    ASSERT_EQ(lines.size(), 31u);
    std::vector<std::string> types;
    for (const std::string& l : lines) types.push_back(lcdpr::RecordIn(l).type());
    const std::vector<std::string> expected = {"0000", "0010", "0030", "0040", "0040", "0040", "0050", "0050", "Q100", "Q100",
                                               "Q100", "Q100", "Q100", "Q100", "Q100", "Q100", "Q100", "Q100", "Q200", "Q200",
                                               "Q200", "Q200", "Q200", "Q200", "Q200", "Q200", "Q200", "Q200", "Q200", "Q200",
                                               "9999"};
    EXPECT_EQ(types, expected);
    const lcdpr::RecordIn closing(lines.back());
    EXPECT_EQ(closing.get("QTD_LIN"), "31");
    EXPECT_EQ(closing.get("IDENT_CPF_CNPJ"), "22233344405");
    const lcdpr::RecordIn address(lines[2]);
    EXPECT_EQ(address.get("COD_MUN"), "3550308");
    EXPECT_EQ(address.get("ENDERECO"), "RUA DAS FLORES");
    EXPECT_EQ(address.get("NUM_TEL"), "1130781234");
    EXPECT_EQ(lcdpr::RecordIn(lines[0]).get("NOME"), "JOAO DA SILVA");
}

TEST_F(Lcdpr, PartnersOnlyWhereTheOwnerDoesNotHoldAndExploitTheWholeProperty) {
    property(1);  // 100 %, exploited by the owner: no partner record
    property(2, 50, 2, {{"TIPO_CONTR", Value(1.0)}, {"CPFPJ_CONT", Value("222.333.444-05")}, {"NOME_CONTR", Value("PEDRO")},
                        {"PERC_CONTR", Value(50.0)}});
    property(2, 50, 2, {{"TIPO_CONTR", Value(1.0)}, {"CPFPJ_CONT", Value("111.444.777-35")}, {"NOME_CONTR", Value("ANA")},
                        {"PERC_CONTR", Value(50.0)}});
    bank(1);
    const std::vector<std::string> lines = book();
    const std::vector<lcdpr::RecordIn> props = records_of(lines, "0040"), partners = records_of(lines, "0045");
    // One record per property, its partners after it.
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].get("PARTICIPACAO"), "10000");
    EXPECT_EQ(props[1].get("PARTICIPACAO"), "05000");
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ(partners[0].get("COD_IMOVEL"), "002");
    EXPECT_EQ(partners[0].get("ID_CONTRAPARTE"), "22233344405");
    EXPECT_EQ(partners[1].get("NOME_CONTRAPARTE"), "ANA");
    EXPECT_EQ(lines[5].substr(0, 4), "0045");
}

TEST_F(Lcdpr, RunningBalanceOfTheEntriesAndAccumulatedBalanceOfTheMonths) {
    usual();
    entry(20, "D", 2000.00);
    entry(10, "C", 1500.00);  // earlier: written first
    d.rural.I3_01OR = 100;
    d.rural.I3_01OD = 100;
    d.rural.I3_03OR = 1500;
    d.rural.I3_03OD = 2000;
    const std::vector<std::string> lines = book();
    const std::vector<lcdpr::RecordIn> entries = records_of(lines, "Q100");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].get("DATA"), "10032020");
    EXPECT_EQ(entries[0].get("VL_ENTRADA"), "0000000000000150000");
    EXPECT_EQ(entries[0].get("VL_SAIDA"), "0000000000000000000");
    EXPECT_EQ(entries[0].get("SLD_FIN"), "0000000000000150000");
    EXPECT_EQ(entries[0].get("NAT_SLD_FIN"), "P");
    EXPECT_EQ(entries[1].get("TIPO_LANC"), "2");
    EXPECT_EQ(entries[1].get("SLD_FIN"), "0000000000000050000");
    EXPECT_EQ(entries[1].get("NAT_SLD_FIN"), "N");
    const std::vector<lcdpr::RecordIn> months = records_of(lines, "Q200");
    ASSERT_EQ(months.size(), 12u);
    // Equal receipts and expenses: a zero balance, written "N".
    EXPECT_EQ(months[0].get("MES"), "012020");
    EXPECT_EQ(months[0].get("SLD_FIN"), "0000000000000000000");
    EXPECT_EQ(months[0].get("NAT_SLD_FIN"), "N");
    // The balance carried from month to month.
    EXPECT_EQ(months[2].get("SLD_FIN"), "0000000000000050000");
    EXPECT_EQ(months[2].get("NAT_SLD_FIN"), "N");
    EXPECT_EQ(months[11].get("SLD_FIN"), "0000000000000050000");
}

TEST_F(Lcdpr, SpecialSituationAfterTheStartOfThePeriod) {
    usual();
    const std::string year = "2020";
    struct Case {
        const char* final_estate;
        const char* judicial;
        const char* departure;
        const char* situation;
        const char* date;
    } cases[] = {
        {"N", "N", "N", "0", ""},
        {"N", "N", "S", "3", "15072020"},  // departure
        {"S", "S", "N", "2", "20052020"},  // final estate, judicial partition
        {"S", "N", "N", "2", "25052020"},  // final estate by deed
    };
    for (const Case& c : cases) {
        d.sum.DecFinal = c.final_estate;
        d.sum.DecJudi = c.judicial;
        d.sum.DecSaida = c.departure;
        d.sum.DataSaida = Date::from_dmy(15, 7, 2020);
        d.sum.DataParti = Date::from_dmy(20, 5, 2020);
        d.sum.DataLavra = Date::from_dmy(25, 5, 2020);
        const lcdpr::RecordIn opening(book().front());
        EXPECT_EQ(opening.get("IND_SIT_INI_PER"), "0") << c.situation;
        EXPECT_EQ(opening.get("SIT_ESPECIAL"), c.situation);
        EXPECT_EQ(opening.get("DT_SIT_ESP"), c.date);
        EXPECT_EQ(opening.get("DT_INI"), "0101" + year);
        EXPECT_EQ(opening.get("DT_FIN"), *c.date ? std::string(c.date) : "3112" + year);
    }
}

// The fields counted by their numbers in the authority's layout (field 1 the record type),
// independently of the layout table the writer uses, so that a field out of place shows.
TEST_F(Lcdpr, FieldsAtTheirNumbersInThePublishedLayout) {
    usual();
    entry(10, "C", 1500);
    d.sum.DecSaida = "S";
    d.sum.DataSaida = Date::from_dmy(15, 7, 2020);
    d.rural.I3_03OR = 1500;
    const std::vector<std::string> lines = book();
    const auto fields = [&](const std::string& type) {
        for (const std::string& l : lines)
            if (l.compare(0, 4, type) == 0) {
                std::vector<std::string> out;
                std::size_t at = 0;
                for (std::size_t bar; (bar = l.find('|', at)) != std::string::npos; at = bar + 1) out.push_back(l.substr(at, bar - at));
                out.push_back(l.substr(at));
                return out;
            }
        return std::vector<std::string>{};
    };
    // 0000: 1 REG, 2 NOME_ESC, 3 COD_VER, 4 CPF, 5 NOME, 6 IND_SIT_INI_PER, 7 SIT_ESPECIAL,
    // 8 DT_SIT_ESP, 9 DT_INI, 10 DT_FIN.
    EXPECT_EQ(fields("0000"), (std::vector<std::string>{"0000", "LCDPR", "0013", kTitular, "JOAO DA SILVA", "0", "3", "15072020",
                                                        "01012020", "15072020"}));
    // Q100: ... 10 VL_ENTRADA, 11 VL_SAIDA, 12 SLD_FIN, 13 NAT_SLD_FIN.
    const std::vector<std::string> q100 = fields("Q100");
    ASSERT_EQ(q100.size(), 13u);
    EXPECT_EQ(q100[1], "10032020");
    EXPECT_EQ(q100[8], "1");
    EXPECT_EQ(q100[9], "0000000000000150000");
    EXPECT_EQ(q100[10], "0000000000000000000");
    EXPECT_EQ(q100[11], "0000000000000150000");
    EXPECT_EQ(q100[12], "P");
    // Q200: 1 REG, 2 MES, 3 VL_ENTRADA, 4 VL_SAIDA, 5 SLD_FIN, 6 NAT_SLD_FIN.
    EXPECT_EQ(fields("Q200"), (std::vector<std::string>{"Q200", "012020", std::string(19, '0'), std::string(19, '0'),
                                                        std::string(19, '0'), "N"}));
    // 9999: 1 REG ... 7 QTD_LIN.
    const std::vector<std::string> closing = fields("9999");
    ASSERT_EQ(closing.size(), 7u);
    EXPECT_EQ(closing[6], std::to_string(lines.size()));
}

TEST_F(Lcdpr, FirstMissingValueStopsWithItsMessageAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no e-mail", [this] { d.reg.EMAIL = ""; }, "O e-mail é um campo obrigatório!"},
        {"unknown city", [this] { d.reg.MUNICIPIO = "ATLANTIDA"; }, "Cidade não encontrada! Verifique o nome"},
        {"no CAFIR", [this] { property(7, 100, 1, {{"I2R_03", Value("")}}); }, "Falta o CAFIR no imóvel 007"},
        {"partner without name",
         [this] {
             property(8, 60, 2, {{"TIPO_CONTR", Value(1.0)}, {"CPFPJ_CONT", Value("222.333.444-05")}});
         },
         "Falta o nome do terceiro no imóvel 008"},
        {"entry without description", [this] { entry(5, "D", 10, {{"DESCR", Value("")}}); },
         "Falta a descrição na Despesa no item    1"},
        {"second receipt without participant",
         [this] {
             entry(5, "C", 10);
             entry(6, "C", 10, {{"ID_PARTIC", Value("")}});
         },
         "Falta o CPF/CNPJ na Receita no item    2"},
    };
    for (const Case& c : cases) {
        reset();
        usual();
        c.change();
        const std::size_t before = op.texts(ScriptedOperator::Kind::Error).size();
        EXPECT_FALSE(GERA_LCDPR(d, access.settings.install_folder)) << c.what;
        const std::vector<std::string> errors = op.texts(ScriptedOperator::Kind::Error);
        ASSERT_EQ(errors.size(), before + 1) << c.what;
        EXPECT_NE(errors.back().find(cp(c.message)), std::string::npos) << c.what << ": " << cp850_to_utf8(errors.back());
        EXPECT_FALSE(fs::exists(lcdpr_path(access.settings.install_folder, kTitular))) << c.what;
    }
}

TEST_F(Lcdpr, BanksBesideTheCashRowAreRequired) {
    property(1);
    add(21, {{"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(0.0)}, {"NOM_BANCO", Value("Dinheiro")}});
    std::string text;
    EXPECT_FALSE(lcdpr_text(d, text));
    EXPECT_TRUE(op.saw("Falta o cadastro dos Bancos"));
}

TEST_F(Lcdpr, WrittenWholeBesideTheProgram) {
    usual();
    entry(1, "C", 10);
    ASSERT_TRUE(GERA_LCDPR(d, access.settings.install_folder));
    const fs::path path = lcdpr_path(access.settings.install_folder, kTitular);
    EXPECT_EQ(path.filename(), "LCDPR21-11144477735.txt");
    const std::string text = read_file(path);
    EXPECT_EQ(text.substr(0, 28), "0000|LCDPR|0013|11144477735|");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_TRUE(op.saw("gerado com sucesso"));
}

}  // namespace
}  // namespace tarvo::exporter::test
