// The income statements: "FOLHA.TXT" judged whole into the statement table, and the
// transfer of the statements into the declarations (the payer's item, the described items,
// cumulative income, alimony and private pension), each statement leaving the table only
// once written or skipped on purpose.
#include "import/statements.h"

#include "core/numbers.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

constexpr const char* kPayer = "11.222.333/0001-81";
constexpr const char* kPayer2 = "11.444.777/0001-61";

// A line of "FOLHA.TXT" as the layout help lays it out: the fields in its order, texts
// between double quotes, numbers with a decimal point, commas between; the fields not given
// are empty texts or zeros.
std::string folha_line(const std::map<std::string, std::string>& given) {
    static const std::vector<std::pair<const char*, bool>> layout = {
        {"CPF", true},       {"NOMECONTR", true}, {"NOMEFONTE", true}, {"CNPJFONTE", true}, {"RENDIMENT", false},
        {"PREVOFICA", false}, {"PREVPRIVA", false}, {"PENSAOPAG", false}, {"IRRETIDO", false}, {"ISENTOAPO", false},
        {"DIARIAS", false},  {"PENSAOREC", false}, {"LUCRODIV", false}, {"SOCIO", false},     {"IDENIZA", false},
        {"DECIMO3RO", false}, {"COMPLENTA", true}, {"OUTROS", true},    {"OUTROSEXC", true},  {"VALOUTRO", false},
        {"VALOUTRE", false}, {"IRRF13", false},    {"VALRENRRA", false}, {"VALACAO", false},  {"VALPRERRA", false},
        {"VALPENRRA", false}, {"VALIRFRRA", false}, {"VALMOLRRA", false}, {"QTDMES", false},
    };
    std::string out;
    for (const auto& [field, text] : layout) {
        const auto it = given.find(field);
        const std::string v = it != given.end() ? it->second : text ? "" : "0.00";
        out += (out.empty() ? "" : ",") + (text ? "\"" + v + "\"" : v);
    }
    return out + "\r\n";
}

std::map<std::string, std::string> statement(const std::string& cpf, const std::string& payer) {
    return {{"CPF", cpf}, {"NOMECONTR", "FULANO DE TAL"}, {"NOMEFONTE", "EMPRESA SA"}, {"CNPJFONTE", payer},
            {"RENDIMENT", "50000.00"}, {"IRRETIDO", "3000.00"}};
}

class Statements : public ImportTest {
protected:
    Outcome import_file(const std::string& text) {
        ImportEnv env(access);
        return IMPORTA(env, write("FOLHA.TXT", text).string());
    }
    TransferCounts transfer(TransferAnswers answers = {}) {
        ImportEnv env(access);
        return TRANSFERE(env, answers);
    }
    // The statements of the table (any CPF).
    std::vector<Record> table() {
        access.close_all();
        std::vector<Record> out;
        store::Access a(op);
        a.settings = access.settings;
        EXPECT_TRUE(a.ABERTURA(kStatementTable));
        store::Table& t = a.area(kStatementTable);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            out.push_back({{"CPF", trim(t.get("CPF").text())}, {"CNPJFONTE", trim(t.get("CNPJFONTE").text())},
                           {"RENDIMENT", trim(STR(t.get("RENDIMENT").number(), 15, 2))}});
        a.close_all();
        return out;
    }
};

TEST_F(Statements, TheFileFillsTheTableFieldByFieldInTheLayoutsOrder) {
    auto s = statement(kClient, "11222333000181");
    s["NOMECONTR"] = "JOSÉ DA CONCEIÇÃO";
    s["QTDMES"] = "12.5";
    s["COMPLENTA"] = "MARIA, A PENSIONISTA";
    const Outcome o = import_file(folha_line(s) + folha_line(statement(kOther, kPayer2)));
    ASSERT_TRUE(o.imported) << last_error();
    EXPECT_EQ(o.records, 2);
    EXPECT_TRUE(op.saw("Importados    2 contribuintes"));
    access.close_all();
    store::Access a(op);
    a.settings = access.settings;
    ASSERT_TRUE(a.ABERTURA(kStatementTable));
    store::Table& t = a.area(kStatementTable);
    t.set_order(0);
    t.go_top();
    EXPECT_EQ(trim(t.get("NOMECONTR").text()), "JOSE DA CONCEICAO");
    EXPECT_EQ(trim(t.get("CNPJFONTE").text()), kPayer);  // stored punctuated
    EXPECT_EQ(trim(t.get("COMPLENTA").text()), "MARIA, A PENSIONISTA");
    EXPECT_EQ(STR(t.get("QTDMES").number(), 5, 1), " 12.5");
    EXPECT_EQ(STR(t.get("IRRETIDO").number(), 10, 2), "   3000.00");
    a.close_all();
}

TEST_F(Statements, AStatementAFormWouldRefuseIsListedByLineAndFieldAndLeftOut) {
    struct Case {
        std::map<std::string, std::string> change;
        const char* message;
    } cases[] = {
        {{{"CPF", "11144477700"}}, "linha 2, campo CPF: CPF inv"},
        {{{"CPF", ""}}, "linha 2, campo CPF: CPF do contribuinte vazio"},
        {{{"CNPJFONTE", "11222333000180"}}, "linha 2, campo CNPJFONTE"},
        {{{"DIARIAS", "-5.00"}}, "linha 2, campo DIARIAS: valor negativo"},
        {{{"RENDIMENT", "12x"}}, "linha 2, campo RENDIMENT"},
        {{{"IRRETIDO", "99999999999.00"}}, "linha 2, campo IRRETIDO"},
    };
    for (const Case& c : cases) {
        auto bad = statement(kOther, kPayer);
        for (const auto& [k, v] : c.change) bad[k] = v;
        const Outcome o = import_file(folha_line(statement(kClient, kPayer)) + folha_line(bad));
        EXPECT_FALSE(o.imported) << c.message;
        EXPECT_NE(last_error().find(c.message), std::string::npos) << c.message << ": " << last_error();
        const std::vector<Record> t = table();
        ASSERT_EQ(t.size(), 1u) << c.message;
        EXPECT_EQ(t[0].at("CPF"), kClient);
    }
    // A line of another shape; a quote never closed.
    EXPECT_FALSE(import_file(folha_line(statement(kClient, kPayer)) + "\"11144477735\",\"X\"\r\n").imported);
    EXPECT_NE(last_error().find("linha 2: linha com 2 campos"), std::string::npos) << last_error();
    // Nothing good in the file: the table stays as it was.
    const std::string before = table_bytes(kStatementTable);
    EXPECT_FALSE(import_file("\"11144477700\",\"A\"\r\n").imported);
    EXPECT_EQ(table_bytes(kStatementTable), before);
}

TEST_F(Statements, ANewFileKeepsTheStatementsNotYetTransferredAndReplacesThoseOfTheSamePayer) {
    ASSERT_TRUE(import_file(folha_line(statement(kClient, kPayer)) + folha_line(statement(kOther, kPayer))).imported);
    auto again = statement(kClient, kPayer);
    again["RENDIMENT"] = "60000.00";
    ASSERT_TRUE(import_file(folha_line(again) + folha_line(statement(kClient, kPayer2))).imported);
    const std::vector<Record> t = table();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].at("CPF"), kOther);
    EXPECT_EQ(t[1].at("RENDIMENT"), "60000.00");
    EXPECT_EQ(t[2].at("CNPJFONTE"), kPayer2);
}

TEST_F(Statements, PerDiemAndOtherExemptIncomeGiveTwoItemsOfThePayer) {
    auto s = statement(kClient, kPayer);
    s["DIARIAS"] = "500.00";
    s["VALOUTRO"] = "300.00";
    s["OUTROS"] = "AUXILIO CRECHE";
    s["VALOUTRE"] = "200.00";
    s["OUTROSEXC"] = "PLR";
    ASSERT_TRUE(import_file(folha_line(s)).imported);
    const TransferCounts c = transfer({false, 0});
    EXPECT_EQ(c.written, 1);
    const std::vector<Record> r = rows(2);
    ASSERT_EQ(r.size(), 3u);
    for (const Record& item : r) {
        EXPECT_EQ(item.at("I1_1"), "J");
        EXPECT_EQ(item.at("I1_3"), kPayer);
        EXPECT_EQ(item.at("I1_2"), "EMPRESA SA");
    }
    EXPECT_EQ(r[0].at("I1_4"), "50000.00");
    EXPECT_EQ(r[0].at("I1_5"), "3000.00");
    EXPECT_EQ(r[0].at("I1_9"), "500.00");
    EXPECT_EQ(r[0].at("I1_35"), "DIARIAS E AJUDA DE CUSTO");
    EXPECT_EQ(r[1].at("I1_9"), "300.00");
    EXPECT_EQ(r[1].at("I1_35"), "AUXILIO CRECHE");
    EXPECT_EQ(r[1].at("I1_4"), "0.00");
    EXPECT_EQ(r[2].at("I1_34"), "200.00");
    EXPECT_EQ(r[2].at("I1_35"), "PLR");
    EXPECT_TRUE(table().empty());
}

TEST_F(Statements, ASecondStatementOfThePayerOverwritesItsItem) {
    add(2, {{"CPF", Value(std::string(kClient))}, {"I1_1", Value("J")}, {"I1_3", Value(kPayer2)}, {"I1_4", Value(7.0)}});
    auto s = statement(kClient, kPayer);
    s["DIARIAS"] = "500.00";
    s["VALOUTRO"] = "300.00";
    s["OUTROS"] = "AUXILIO";
    ASSERT_TRUE(import_file(folha_line(s)).imported);
    ASSERT_EQ(transfer({false, 0}).written, 1);
    s["RENDIMENT"] = "52000.00";
    ASSERT_TRUE(import_file(folha_line(s)).imported);
    ASSERT_EQ(transfer({false, 0}).written, 1);
    const std::vector<Record> r = rows(2);
    ASSERT_EQ(r.size(), 3u);  // the other payer, this payer's item and its one described item
    EXPECT_EQ(r[0].at("I1_3"), kPayer2);
    EXPECT_EQ(r[1].at("I1_4"), "52000.00");
    EXPECT_EQ(r[1].at("I1_9"), "500.00");
    EXPECT_EQ(r[2].at("I1_9"), "300.00");
}

TEST_F(Statements, CumulativeIncomeLessLegalCostsAlimonyAndPension) {
    auto s = statement(kClient, kPayer);
    s["VALRENRRA"] = "10000.00";
    s["VALACAO"] = "1000.00";
    s["VALIRFRRA"] = "300.00";
    s["VALPENRRA"] = "150.00";
    s["QTDMES"] = "14.0";
    s["VALMOLRRA"] = "800.00";
    s["PENSAOREC"] = "100.00";
    s["PENSAOPAG"] = "2400.00";
    s["PREVPRIVA"] = "1200.00";
    s["COMPLENTA"] = "MARIA BENEFICIARIA";
    add(6, {{"CPF", Value(std::string(kClient))}, {"I6_3", Value(38)}, {"I6_1", Value("PREVIDENCIA X")}, {"I6_4", Value(1.0)}});
    ASSERT_TRUE(import_file(folha_line(s)).imported);
    ASSERT_EQ(transfer({false, 0}).written, 1);
    const std::vector<Record> r = rows(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("I1_18"), "900.00");  // the serious-illness pension and the exempt part of the cumulative income
    EXPECT_EQ(r[1].at("I1_1"), "A");
    EXPECT_EQ(r[1].at("I1_4"), "9000.00");
    EXPECT_EQ(r[1].at("I1_36"), "12");
    EXPECT_EQ(r[1].at("TIPOCR"), "N");
    EXPECT_EQ(r[1].at("I1_11"), "S");
    EXPECT_EQ(r[1].at("I1_5"), "300.00");
    EXPECT_EQ(r[1].at("I1_12"), "150.00");
    EXPECT_EQ(r[1].at("I1_21"), "14.0");
    const std::vector<Record> p = rows(6);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].at("I6_3"), "38");
    EXPECT_EQ(p[0].at("I6_4"), "1200.00");
    EXPECT_EQ(p[0].at("I6_1"), "PREVIDENCIA X");
    EXPECT_EQ(p[1].at("I6_3"), "30");
    EXPECT_EQ(p[1].at("I6_4"), "2400.00");
    EXPECT_EQ(p[1].at("I6_1"), "MARIA BENEFICIARIA");
}

TEST_F(Statements, SkippingRegisteredClientsRemovesTheirStatementsOthersStayUntilWritten) {
    constexpr const char* kNobody = "12345678909";
    ASSERT_TRUE(import_file(folha_line(statement(kClient, kPayer)) + folha_line(statement(kNobody, kPayer))).imported);
    // "Sim": the registered client skipped on purpose; the unregistered one skipped ("Salta").
    op.answer("3");
    TransferCounts c = transfer({true, 0});
    EXPECT_EQ(c.read, 2);
    EXPECT_EQ(c.skipped, 2);
    EXPECT_EQ(c.written, 0);
    EXPECT_TRUE(rows(2).empty());
    std::vector<Record> t = table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].at("CPF"), kNobody);
    ASSERT_EQ(c.left.size(), 1u);
    EXPECT_EQ(c.left[0].substr(0, 11), kNobody);
    // Included the next time: registered and written, the table empty.
    op.answer("1");
    c = transfer({true, 0});
    EXPECT_EQ(c.written, 1);
    EXPECT_EQ(c.fresh, 1);
    EXPECT_TRUE(table().empty());
    const std::vector<Record> reg = rows(9, kNobody);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].at("NOMECONTR"), "FULANO DE TAL");
    EXPECT_EQ(reg[0].at("ESTATUS"), "1");
    EXPECT_EQ(rows(2, kNobody).size(), 1u);
}

TEST_F(Statements, AStatementNotWrittenStaysInTheTable) {
    // The client's declaration open on a terminal: not written, kept and listed.
    access.close_all();
    {
        store::Access a(op);
        a.settings = access.settings;
        ASSERT_TRUE(a.ABERTURA(9, true));
        store::Table& t = a.area(9);
        t.go_top();
        t.put("NUSUAT", Value("07"));
        t.commit();
        a.close_all();
    }
    ASSERT_TRUE(import_file(folha_line(statement(kClient, kPayer))).imported);
    const TransferCounts c = transfer({false, 0});
    EXPECT_EQ(c.written, 0);
    ASSERT_EQ(c.left.size(), 1u);
    EXPECT_NE(cp850_to_utf8(c.left[0]).find("aberta no terminal 07"), std::string::npos) << c.left[0];
    EXPECT_EQ(table().size(), 1u);
    EXPECT_TRUE(rows(2).empty());
}

TEST_F(Statements, TheLayoutHelpNamesEveryFieldWithItsTypeAndSize) {
    const std::vector<std::string> help = statement_layout_help();
    ASSERT_EQ(help.size(), 31u);
    EXPECT_EQ(help[0], "Conteudo            Tipo tamanho");
    EXPECT_EQ(help[2], "Cpf do contribuinte  C    11");
    EXPECT_EQ(help[6], "Rendimentos          N    12,2");
    EXPECT_EQ(help[30], "Quant.de meses RRA   N    5,1");
}

}  // namespace
}  // namespace tarvo::import::test
