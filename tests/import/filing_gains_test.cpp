// The capital-gain statements and the rural schedule of the filing program's declaration files:
// last year's file carries only the sales still being received and the herd's closing stock;
// this year's gives every sale with its buyers, months and share movements; a record naming a
// sale the file does not give is told and passed over; a value a form would refuse refuses the
// file with the data folder unchanged.
#include <tuple>

#include "core/numbers.h"
#include "import/conversion.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

constexpr const char* kNew = "12345678909";
constexpr const char* kBuyer = "22233344405";
constexpr const char* kCnpj = "11222333000181";

// Builds declaration files record by record and reads back what the import wrote. Each test runs
// one or more imports through run_one and checks the tables by number with rows.
class FilingGains : public ImportTest {
protected:
    // For kNew and 2020 this gives 12345678909-IRPF-A-2020-2019-ORIGI.DEC: the exercise, then the
    // base year, which is one less.
    static std::string dec_name(const std::string& cpf, int exercise) {
        return cpf + "-IRPF-A-" + std::to_string(exercise) + "-" + std::to_string(exercise - 1) + "-ORIGI.DEC";
    }
    // ANO_BASE is always exercise - 1. Sale dates are checked against that base year: a sale dated
    // 10052021 in a 2021 file refuses the file.
    static FilingRecordOut header(const std::string& cpf, int exercise) {
        return FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", std::to_string(exercise))
            .set("ANO_BASE", std::to_string(exercise - 1)).set("CODIGO_RECNET", "3000").set("NR_CPF", cpf)
            .set("NR_RECIBO_DECLARACAO_TRANSMITIDA", "1234567890");
    }
    // The identification record. Its NM_NOME is the name a register created by a capital-gain
    // import takes.
    static FilingRecordOut identification(const std::string& cpf) {
        return FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO DA SILVA").set("SG_UF", "SP").set("DT_NASCIM", "15061970");
    }
    // A sale of real property; `instalments` "1" or "0", `last` the last instalment's date.
    static FilingRecordOut property(const std::string& cpf, const char* ref, const char* instalments, const char* last,
                                    const char* code = "1") {
        // Amounts are in cents and dates are DDMMYYYY: VR_OPERACAO 30000000 reads back as
        // 300000.00 and DT_AQUISICAO 15012010 as 15/01/2010. The sale is dated 10/03/2019, so
        // tests of the 2021 file override DT_ALIENACAO to stay inside their base year.
        return FilingRecordOut("61", cpf).set("NR_CPF_BENEFICIARIO", cpf).set("NR_OPERACAO", ref).set("IN_BRASIL_EXTERIOR", "1")
            .set("NM_IMOVEL_DESCRICAO", "APARTAMENTO EM CAMPINAS").set("END_TIPO_LOGRADOURO", "RUA").set("END_LOGRADOURO", "DAS FLORES")
            .set("END_NUMERO", "100").set("END_BAIRRO", "CENTRO").set("END_CEP", "13000000").set("END_MUNICIPIO", "CAMPINAS")
            .set("END_UF", "SP").set("DT_AQUISICAO", "15012010").set("VR_AQUISICAO", "10000000").set("IN_PROPR_OUTRO_IMOVEL", "1")
            .set("CD_OPERACAO", code).set("DT_ALIENACAO", "10032019").set("IN_ALIENPRAZO", instalments)
            .set("VR_OPERACAO", "30000000").set("VR_CORRETAGEM", "1000000").set("VR_GCAP_CI", "19000000")
            .set("VR_ALIQUOTA_MEDIA_CI", "15000000").set("VR_RECEBIDO_CL", "5000000").set("VR_TOTAL_CB", "2850000")
            .set("DT_DATA_ULTIMA_PARCELA", last);
    }
    // A sale of other goods and rights.
    static FilingRecordOut goods(const std::string& cpf, const char* ref, const char* instalments, const char* code,
                                 const char* description) {
        // A cost of 60,000.00 for a sale of 100,000.00 with 2,000.00 brokerage.
        // VR_OPERACAO_BRUTO_ANT and VR_RECEBIDO_CL (10,000.00 and 20,000.00) are what was received
        // before and during the base year.
        return FilingRecordOut("62", cpf).set("NR_CPF_BENEFICIARIO", cpf).set("NR_OPERACAO", ref).set("IN_BRASIL_EXTERIOR", "1")
            .set("NM_MOVEL_DESCRICAO", description).set("DT_AQUISICAO", "01022015").set("VR_AQUISICAO", "6000000")
            .set("CD_OPERACAO", code).set("DT_ALIENACAO", "10052019").set("IN_ALIENPRAZO", instalments)
            .set("VR_OPERACAO", "10000000").set("VR_CORRETAGEM", "200000").set("VR_GCAP_ANTERIOR", "100000")
            .set("VR_OPERACAO_BRUTO_ANT", "1000000").set("VR_CORRETAGEM_ANT", "50000").set("VR_GCAP_CI", "3800000")
            .set("VR_ALIQUOTA_MEDIA_CI", "15000000").set("VR_IMPOSTO_DEVIDO_CI", "570000").set("VR_RECEBIDO_CL", "2000000")
            .set("VR_CORRETAGEM_CL", "20000");
    }
    // The T9 record ends every file these tests build.
    static FilingRecordOut closing(const std::string& cpf) { return FilingRecordOut("T9", cpf); }

    // Turns the records into file text with filing_file_text, writes it to the test folder and
    // returns the path that run_one takes.
    fs::path file(const std::string& name, const std::vector<FilingRecordOut>& records) { return write(name, filing_file_text(name, records)); }
    // The bytes of the tables the gains and the rural schedule write.
    std::string state() {
        // Concatenates the raw bytes of every table the gains and rural imports touch. Any write,
        // even one that leaves row counts alone, then makes the EXPECT_EQ(state(), before) checks
        // of a refused import fail.
        std::string s;
        for (int n : {1, 7, 8, 9, 15, 16, 17, 18}) {
            const std::string found = store::find_file(access.path_of(*store::find_table(n)) + ".DBF");
            // A dash stands for a table file not found, so a refused import that creates a table
            // file still changes the result.
            s += found.empty() ? std::string("-") : read_bytes(found);
        }
        return s;
    }
    std::string messages() {
        std::string s;
        // Joins every message shown to the operator, converted from code page 850, so that
        // accented texts such as the one searched for in the capital-gain test compare as UTF-8.
        for (const std::string& m : op.texts(ScriptedOperator::Kind::Message)) s += cp850_to_utf8(m) + "\n";
        return s;
    }
};

// Of the three sales only 0003 is still being received at the end of 2019. Sale 0001 had its last
// instalment in December 2019 and 0002 was not sold on instalments, so both are dropped along with
// their buyers.
TEST_F(FilingGains, PreviousYearCarriesOnlyTheSalesStillBeingReceived) {
    const std::vector<FilingRecordOut> records = {
        header(kNew, 2020), identification(kNew),
        FilingRecordOut("60", kNew).set("NR_CPF_BENEFICIARIO", kNew),
        property(kNew, "0001", "1", "20122019"),                   // its last instalment received
        goods(kNew, "0002", "0", "1", "CARRO PAGO A VISTA"),      // paid in full
        goods(kNew, "0003", "1", "1", "TRATOR EM PARCELAS"),      // still being received
        FilingRecordOut("65", kNew).set("NR_OPERACAO", "0001").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "JOSE"),
        FilingRecordOut("65", kNew).set("NR_OPERACAO", "0003").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "JOSE"),
        // Last year's sale of dollars, taxed last year.
        FilingRecordOut("74", kNew).set("NR_ITEM", "0001").set("NM_MOEDA", "DOLAR").set("TIPO_OPERACAO", "3")
            .set("DT_OPERACAO", "10052019").set("VR_OPERACAO", "100000").set("NR_QUANTIDADE", "200"),
        closing(kNew)};
    const Outcome o = run_one(Kind::Declaration, file(dec_name(kNew, 2020), records));
    ASSERT_TRUE(o.imported) << o.why;
    EXPECT_EQ(messages(), "");  // the buyer of a sale passed over is no fault
    // The one sale kept is renumbered from 1, while REFIRPF keeps its file reference 0003 written
    // in three digits.
    const std::vector<Record> sales = rows(7, kNew);
    ASSERT_EQ(sales.size(), 1u);
    const Record& s = sales[0];
    EXPECT_EQ(s.at("ESPC_BEM"), "TRATOR EM PARCELAS");
    EXPECT_EQ(s.at("TIPO_BEM"), "2");
    EXPECT_EQ(s.at("BEM_NRO"), "1");
    EXPECT_EQ(s.at("REFIRPF"), "003");
    EXPECT_EQ(s.at("VEN_PRAZO"), "S");
    EXPECT_EQ(s.at("VENDAANT"), "S");
    EXPECT_EQ(s.at("VAL_ANTE"), "100000.00");
    // Received before 2019 (10,000.00) and in 2019 (20,000.00): 70,000.00 still to receive.
    EXPECT_EQ(s.at("VAL_DIFE"), "70000.00");
    EXPECT_EQ(s.at("GANHOAN"), "39000.00");  // the gain of earlier years and of 2019
    // 700.00 is the earlier brokerage of 500.00 (VR_CORRETAGEM_ANT 50000) plus this year's 200.00
    // (VR_CORRETAGEM_CL 20000).
    EXPECT_EQ(s.at("CORR_ANTE"), "700.00");
    EXPECT_EQ(s.at("GAN_TRIV"), "38000.00");
    // The 38,000.00 taxable gain over the 98,000.00 left after brokerage: 38000 / 98000 * 100 =
    // 38.775510.
    EXPECT_EQ(s.at("PER_TRI"), "38.775510");
    EXPECT_EQ(s.at("PERIMP"), "15.000000");
    EXPECT_EQ(s.at("IMPPAGO"), "0.00");  // this year's figures are typed again
    EXPECT_EQ(s.at("VAL_RECOL"), "0.00");
    // CPFNOME holds the formatted document and the name of each buyer, each one followed by a
    // comma.
    EXPECT_EQ(s.at("CPFNOME"), "222.333.444-05,JOSE,");
    EXPECT_EQ(s.at("NATUOPER"), "Venda");
    const std::vector<Record> lots = rows(8, kNew);
    ASSERT_EQ(lots.size(), 1u);  // the sale's own cost; nothing of the dollars
    EXPECT_EQ(lots[0].at("VALOR_CUST"), "60000.00");
}

// A sale of this year keeps both its buyers, its cost lot and its March instalment. The buyer
// record for sale 0009 refers to no sale in the file.
TEST_F(FilingGains, CurrentYearSaleWithItsBuyersLotsAndMonths) {
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        property(kClient, "0001", "1", "00000000").set("DT_ALIENACAO", "10032020").set("VR_IMPOSTO_DEVIDO_CI", "123400"),
        FilingRecordOut("65", kClient).set("NR_OPERACAO", "0001").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "JOSE DE SOUZA"),
        FilingRecordOut("65", kClient).set("NR_OPERACAO", "0001").set("NR_CPFCNPJ", kCnpj).set("NR_NOME", "EMPRESA EXEMPLO"),
        FilingRecordOut("65", kClient).set("NR_OPERACAO", "0009").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "NINGUEM"),
        FilingRecordOut("66", kClient).set("NR_OPERACAO", "0001").set("DT_DATA", "15012010").set("VR_VALOR_REAIS", "10000000")
            .set("VR_PORCENTAGEM_PARCELA", "100000000").set("VR_VALOR_REDUCAO", "2000000").set("VR_PORCENTAGEM_REDFR1", "012345678"),
        FilingRecordOut("71", kClient).set("NR_OPERACAO", "0001").set("DT_PARCELA", "10032020").set("VR_VALOR", "5000000")
            .set("VR_CORRETAGEM", "1000000").set("VR_RESULTADO_5_PARCELA", "2533333").set("VR_IMPOSTO_DEVIDO_PARCELA", "380000")
            .set("VR_IMPOSTO_PAGO_PARCELA_BRASIL", "380000"),
        closing(kClient)};
    const Outcome o = run_one(Kind::Declaration, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    // The buyer of a sale the file does not give: told with its line, passed over.
    EXPECT_NE(messages().find("linha 6"), std::string::npos) << messages();
    // The sale reference is told in three digits, in the same form as REFIRPF.
    EXPECT_NE(messages().find("venda 009"), std::string::npos) << messages();
    const std::vector<Record> sales = rows(7);
    ASSERT_EQ(sales.size(), 1u);
    const Record& s = sales[0];
    // A CPF buyer and a CNPJ buyer, each formatted in its own way. Having two buyers is what sets
    // MAISDE1 to S.
    EXPECT_EQ(s.at("CPFNOME"), "222.333.444-05,JOSE DE SOUZA,11.222.333/0001-81,EMPRESA EXEMPLO,");
    EXPECT_EQ(s.at("MAISDE1"), "S");
    EXPECT_EQ(s.at("CPFALIEN"), kClient);
    EXPECT_EQ(s.at("RUAIMO"), "RUA");
    EXPECT_EQ(s.at("ENDEIMO"), "DAS FLORES");
    EXPECT_EQ(s.at("CEPIMO"), "13000000");
    EXPECT_EQ(s.at("MUNICIMO"), "CAMPINAS");
    EXPECT_EQ(s.at("UFIMO"), "SP");
    EXPECT_EQ(s.at("DATA_ADQ"), "15/01/2010");
    EXPECT_EQ(s.at("DATA_ALI"), "10/03/2020");
    // IN_PROPR_OUTRO_IMOVEL set to 1 reads back as N.
    EXPECT_EQ(s.at("UNIC_IMOV"), "N");
    EXPECT_EQ(s.at("USU_440"), "S");
    EXPECT_EQ(s.at("VENDAANT"), "N");
    EXPECT_EQ(s.at("VAL_ALI"), "300000.00");
    EXPECT_EQ(s.at("VAL_CORR"), "10000.00");
    EXPECT_EQ(s.at("GAN_TRIP"), "190000.00");
    // The 190,000.00 gain over the 290,000.00 left after 10,000.00 brokerage: 190000 / 290000 *
    // 100 = 65.517241.
    EXPECT_EQ(s.at("PER_TRI"), "65.517241");
    EXPECT_EQ(s.at("VAL_RECOL"), "50000.00");
    // 28,500.00 matches VR_TOTAL_CB of 2850000 cents. It differs from the 1,234.00 set in
    // VR_IMPOSTO_DEVIDO_CI.
    EXPECT_EQ(s.at("VAL_IMPOSV"), "28500.00");
    // The instalment dated 10032020 fills the month-03 columns, and its day, 10, goes to
    // DIA_REC03.
    EXPECT_EQ(s.at("REC_MES03"), "50000.00");
    EXPECT_EQ(s.at("DIA_REC03"), "10");
    EXPECT_EQ(s.at("VAL_COR03"), "10000.00");
    EXPECT_EQ(s.at("VAL_TRI03"), "25333.33");
    EXPECT_EQ(s.at("IMP_DEV03"), "3800.00");
    EXPECT_EQ(s.at("IMP_PAG03"), "3800.00");
    const std::vector<Record> lots = rows(8);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0].at("BEM_NRO"), "1");
    EXPECT_EQ(lots[0].at("DATA_CUST"), "15/01/2010");
    EXPECT_EQ(lots[0].at("VALOR_CUST"), "100000.00");
    // Percentages read with six decimals (100000000 is 100.000000), while VR_PORCENTAGEM_REDFR1
    // reads with eight: 012345678 becomes 0.12345678.
    EXPECT_EQ(lots[0].at("PER_CUST"), "100.000000");
    // CUST_UNI takes the lot's VR_VALOR_REDUCAO of 2000000 cents.
    EXPECT_EQ(lots[0].at("CUST_UNI"), "20000.00");
    EXPECT_EQ(lots[0].at("PER_RED1"), "0.12345678");
}

TEST_F(FilingGains, ShareMovementsCarryTheirBalanceAndCloseTheSale) {
    // Quantities carry two decimals, so 10000 is 100 shares and 5000 is 50. Each movement costs
    // 125000 cents, read back as 1250.00.
    const auto movement = [](const char* shares) {
        return FilingRecordOut("73", kClient).set("NR_OPERACAO", "0001").set("IN_ESPECIE", "2").set("VR_QUANTIDADE_ALIENADA", shares)
            .set("VR_CUSTO_MEDIO", "12500000").set("VR_CUSTO_TOTAL", "125000");
    };
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        FilingRecordOut("63", kClient).set("NR_CPF_BENEFICIARIO", kClient).set("NR_OPERACAO", "0001").set("NM_SOCIEDADE", "EMPRESA S.A.")
            .set("NR_CNPJ", kCnpj).set("NM_MUNICIPIO", "CAMPINAS").set("NM_UF", "SP").set("CD_OPERACAO", "12").set("CD_ESPECIE", "A")
            .set("DT_ALIENACAO", "20082020").set("VR_OPERACAO", "5000000").set("VR_CUSTO_AQUISICAO_AP", "187500")
            .set("VR_GCAP_AP", "4812500").set("VR_ALIQUOTA_MEDIA_CI", "15000000"),
        movement("10000"), movement("5000"), closing(kClient)};
    const Outcome o = run_one(Kind::Declaration, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    const std::vector<Record> sales = rows(7);
    ASSERT_EQ(sales.size(), 1u);
    // TIPO_BEM is 3 for a holding, against 2 for other goods in the first test. CD_OPERACAO 12 is
    // stored as COD_OPER 2 and CD_ESPECIE A as TIPOPART 1.
    EXPECT_EQ(sales[0].at("TIPO_BEM"), "3");
    EXPECT_EQ(sales[0].at("CGC_SOCIE"), kCnpj);
    EXPECT_EQ(sales[0].at("COD_OPER"), "2");
    EXPECT_EQ(sales[0].at("TIPOPART"), "1");
    EXPECT_EQ(sales[0].at("NATUOPER"), "Acoes");
    EXPECT_EQ(sales[0].at("CUS_ATUAL"), "1875.00");
    EXPECT_EQ(sales[0].at("GAN_TRIV"), "48125.00");
    // The sale moves the shares of both movements together: 100 plus 50.
    EXPECT_EQ(sales[0].at("MOV_ACAO"), "150");
    EXPECT_EQ(sales[0].at("CM_PONDER"), "12.500000");
    const std::vector<Record> lots = rows(8);
    ASSERT_EQ(lots.size(), 3u);
    // Each movement becomes a lot of operation 2 carrying the running balance. A lot of operation
    // 3 then closes the sale, moving all 150 shares down to a balance of 0 at no cost.
    const std::tuple<const char*, const char*, const char*, const char*> expected[] = {
        {"2", "100", "100", "1250.00"}, {"2", "50", "150", "1250.00"}, {"3", "150", "0", "0.00"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [oper, moved, balance, cost] = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(lots[i].at("TIPO_OPER"), oper);
        EXPECT_EQ(lots[i].at("MOV_ACAO"), moved);
        EXPECT_EQ(lots[i].at("SALDO_ACAO"), balance);
        EXPECT_EQ(lots[i].at("VALOR_CUST"), cost);
        EXPECT_EQ(lots[i].at("TIPO_ACAO"), "2");
        EXPECT_EQ(lots[i].at("LOTE"), "Acao O.Nominativa");
        EXPECT_EQ(lots[i].at("DATA_CUST"), "20/08/2020");
        EXPECT_EQ(lots[i].at("BEM_NRO"), "1");
    }
}

// Each case gives the operation code, the description, the expected nature, its text and
// IN_BRASIL_EXTERIOR. With code 0 the description alone decides the nature, while codes 9 and 17
// map to 12 and 11.
TEST_F(FilingGains, NatureOfOtherGoodsFromTheirDescription) {
    // (Natures above 12 are those of goods abroad.)
    const std::tuple<const char*, const char*, const char*, const char*, const char*> cases[] = {
        {"0", "RENDIMENTO DE JUROS", "13", "Credito de Juros de Aplicacao", "2"},
        {"0", "ACOES NA BOLSA", "14", "Alienacao de Acoes em Bolsa", "2"},
        {"0", "ACOES NO BALCAO", "15", "Alienacao de Acoes em Balcao", "2"},
        {"0", "QUADRO", "9", "Dissolucao Sociedade Conjugal", "1"},
        {"9", "RESGATE", "12", "Resgate Aplicacao Financeira", "1"},
        {"17", "HERANCA", "11", "Transmissão causa mortis", "1"},
    };
    for (const auto& [code, description, nature, text, abroad] : cases) {
        SCOPED_TRACE(description);
        // Each case imports a fresh file with a single sale. rows(7) holds one row after every
        // run, so each import replaces the previous case's sale.
        const Outcome o = run_one(Kind::Declaration, file(dec_name(kClient, 2021), {header(kClient, 2021), identification(kClient),
                                                                                       goods(kClient, "0001", "0", code, description)
                                                                                           .set("DT_ALIENACAO", "10052020")
                                                                                           .set("IN_BRASIL_EXTERIOR", abroad),
                                                                                       closing(kClient)}));
        ASSERT_TRUE(o.imported) << o.why;
        const std::vector<Record> sales = rows(7);
        ASSERT_EQ(sales.size(), 1u);
        EXPECT_EQ(sales[0].at("CODNATUR"), nature);
        EXPECT_EQ(cp850_to_utf8(sales[0].at("NATUOPER")), text);
        // Interest, a redemption and shares on the exchange: the client is his own buyer.
        const bool own = std::string(nature) == "13" || std::string(nature) == "12" || std::string(nature) == "14";
        EXPECT_EQ(sales[0].at("CPFADQ"), own ? "111.444.777-35" : "") << nature;
        EXPECT_EQ(sales[0].at("DATA_ADQ"), own ? "10/05/2020" : "01/02/2015");
    }
}

// An advance of the inheritance is left out and told; the reading goes on, so the gains are
// never half imported.
TEST_F(FilingGains, AnAdvanceOfTheInheritanceIsLeftOutAndTheRestImported) {
    // Property code 13 is the advance that is left out, while code 14 refuses the file in the next
    // test.
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        property(kClient, "0001", "0", "00000000", "13").set("DT_ALIENACAO", "10032020"),
        goods(kClient, "0002", "0", "1", "CARRO").set("DT_ALIENACAO", "10052020"),
        FilingRecordOut("65", kClient).set("NR_OPERACAO", "0001").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "HERDEIRO"),
        FilingRecordOut("65", kClient).set("NR_OPERACAO", "0002").set("NR_CPFCNPJ", kBuyer).set("NR_NOME", "JOSE"),
        closing(kClient)};
    const Outcome o = run_one(Kind::Declaration, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    // The told record is the property, the file's third line after the header and the
    // identification.
    EXPECT_NE(messages().find("linha 3"), std::string::npos) << messages();
    EXPECT_EQ(messages().find("linha 5"), std::string::npos) << messages();  // its buyer goes with it, quietly
    const std::vector<Record> sales = rows(7);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].at("ESPC_BEM"), "CARRO");
    // CARRO, sale 0002 in the file, becomes number 1 once the property is left out.
    EXPECT_EQ(sales[0].at("BEM_NRO"), "1");
    EXPECT_EQ(sales[0].at("CPFNOME"), "222.333.444-05,JOSE,");
}

// Values a form would refuse: the file is refused by its line, nothing written.
TEST_F(FilingGains, ValuesAFormRefusesRefuseTheFile) {
    // A row already in table 7 gives the snapshot content, so a refused import that cleared the
    // client's sales would also be caught.
    add(7, {{"CPF", Value(std::string(kClient))}, {"BEM_NRO", Value(1.0)}, {"TIPO_BEM", Value(2.0)}, {"VAL_ALI", Value(1000.0)}});
    const std::string before = state();
    struct Case {
        const char* what;
        FilingRecordOut record;
    };
    // The refused values are: property code 14 and goods code 18, where 13 and 17 are imported; a
    // sale dated in 2021 in a file of base year 2020; 31 April and 30 February; a CPF that differs
    // from kBuyer only in its last digit; QT_INIC 1050, that is 10.50 head; month 13; and
    // PC_PARTIC 10001, that is 100.01%.
    const Case cases[] = {
        {"operation code of a property", property(kClient, "0001", "0", "00000000", "14").set("DT_ALIENACAO", "10032020")},
        {"operation code of goods", goods(kClient, "0001", "0", "18", "CARRO").set("DT_ALIENACAO", "10052020")},
        {"holding kind", FilingRecordOut("63", kClient).set("NR_OPERACAO", "0001").set("CD_ESPECIE", "X").set("DT_ALIENACAO", "20082020")},
        {"sale after the year", goods(kClient, "0001", "0", "1", "CARRO").set("DT_ALIENACAO", "10052021")},
        {"sale date that does not exist", goods(kClient, "0001", "0", "1", "CARRO").set("DT_ALIENACAO", "31042020")},
        {"buyer's CPF", FilingRecordOut("65", kClient).set("NR_OPERACAO", "0001").set("NR_CPFCNPJ", "22233344406")},
        {"instalment day", FilingRecordOut("71", kClient).set("NR_OPERACAO", "0001").set("DT_PARCELA", "30022020")},
        {"herd kind", FilingRecordOut("53", kClient).set("IN_EXTERIOR", "0").set("CD_ESPEC", "7")},
        {"head count not whole", FilingRecordOut("53", kClient).set("IN_EXTERIOR", "0").set("CD_ESPEC", "1").set("QT_INIC", "1050")},
        {"month of revenue", FilingRecordOut("51", kClient).set("IN_EXTERIOR", "0").set("NR_MES", "13")},
        {"share of a property", FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("PC_PARTIC", "10001")},
        {"result abroad without a rate", FilingRecordOut("56", kClient).set("CD_PAIS", "249").set("RECBRUTA", "100000")
                                             .set("RESORIGINAL", "50000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Buyers (65) and instalments (71) need a sale to refer to. A property therefore goes
        // first, and the bad record moves from the third line to the fourth.
        const bool sale = c.record.type() == "65" || c.record.type() == "71";
        std::vector<FilingRecordOut> records = {header(kClient, 2021), identification(kClient)};
        if (sale) records.push_back(property(kClient, "0001", "1", "00000000").set("DT_ALIENACAO", "10032020"));
        records.push_back(c.record);
        records.push_back(closing(kClient));
        const Outcome o = run_one(Kind::Declaration, file(dec_name(kClient, 2021), records));
        EXPECT_FALSE(o.imported);
        const std::string line = "linha " + std::to_string(sale ? 4 : 3);
        EXPECT_NE(last_error().find(line), std::string::npos) << last_error();
        // The state is checked after every case, so each refused file must leave every table byte
        // for byte as it was.
        EXPECT_EQ(state(), before);
    }
    // A cost lot damaged after its control number was written: the file is refused whole.
    const std::string name = dec_name(kClient, 2021);
    std::string text = filing_file_text(name, {header(kClient, 2021), identification(kClient),
                                               property(kClient, "0001", "1", "00000000").set("DT_ALIENACAO", "10032020"),
                                               FilingRecordOut("66", kClient).set("NR_OPERACAO", "0001").set("VR_VALOR_REAIS", "10000000"),
                                               closing(kClient)});
    // The lot record begins just after the newline it is found by. Offset 45 into that record is
    // the digit the existing comment names; changing it leaves the record no longer matching its
    // control number.
    const std::size_t lot = text.find("\n66");
    ASSERT_NE(lot, std::string::npos);
    text[lot + 1 + 45] = '9';  // a digit of the lot's value
    const Outcome o = run_one(Kind::Declaration, write(name, text));
    EXPECT_FALSE(o.imported);
    // The lot is the fourth line, after the header, the identification and the property.
    EXPECT_NE(last_error().find("linha 4"), std::string::npos) << last_error();
    EXPECT_EQ(state(), before);
}

// The capital-gain import: this year's sales replace the client's, his variable income and
// its lots stay; a file without sales, or of last year, changes nothing.
TEST_F(FilingGains, CapitalGainImportReplacesOnlyTheSales) {
    // The existing rows are a sale with its lot and a variable-income row (TIPO_BEM 4, RVAR_NRO
    // 24) with its lot. The checks below show that only the sale and its lot are replaced.
    add(7, {{"CPF", Value(std::string(kClient))}, {"BEM_NRO", Value(1.0)}, {"TIPO_BEM", Value(1.0)}, {"ESPC_BEM", Value("VELHA")}});
    add(7, {{"CPF", Value(std::string(kClient))}, {"TIPO_BEM", Value(4.0)}, {"RVAR_NRO", Value(24.0)}, {"DAY_TRADE", Value("1")}});
    add(8, {{"CPF", Value(std::string(kClient))}, {"BEM_NRO", Value(1.0)}, {"VALOR_CUST", Value(5.0)}});
    add(8, {{"CPF", Value(std::string(kClient))}, {"RVAR_NRO", Value(3.0)}, {"VALOR_CUST", Value(7.0)}});
    const std::string before = state();
    // A file whose only income record is a payer (21) has no sales. For both the 2020 and the 2021
    // exercise this ends with nothing imported and every table unchanged.
    for (int exercise : {2020, 2021}) {
        const Outcome o = run_one(Kind::Gains, file(dec_name(kClient, exercise), {header(kClient, exercise), identification(kClient),
                                                                                  FilingRecordOut("21", kClient).set("NR_PAGADOR", kCnpj),
                                                                                  closing(kClient)}));
        EXPECT_FALSE(o.imported);
        EXPECT_EQ(state(), before);
    }
    EXPECT_NE(messages().find("não tem ganho de capital"), std::string::npos) << messages();

    const std::vector<FilingRecordOut> records = {header(kClient, 2021), identification(kClient),
                                                  goods(kClient, "0001", "0", "1", "CARRO NOVO").set("DT_ALIENACAO", "10052020"),
                                                  closing(kClient)};
    Outcome o = run_one(Kind::Gains, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    std::vector<Record> sales = rows(7);
    // The old sale VELHA is gone. The variable-income row stays first and the new sale follows it.
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0].at("TIPO_BEM"), "4");
    EXPECT_EQ(sales[1].at("ESPC_BEM"), "CARRO NOVO");
    std::vector<Record> lots = rows(8);
    ASSERT_EQ(lots.size(), 2u);
    EXPECT_EQ(lots[0].at("RVAR_NRO"), "3");
    // The sale's one lot, as its form gives it: the whole cost at the acquisition date.
    EXPECT_EQ(lots[1].at("BEM_NRO"), "1");
    EXPECT_EQ(lots[1].at("VALOR_CUST"), "60000.00");
    EXPECT_EQ(lots[1].at("DATA_CUST"), "01/02/2015");
    EXPECT_EQ(rows(9)[0].at("NOMECONTR"), "FULANO DE TAL");  // the register is the office's

    // A client registered nowhere: created only when the operator agrees.
    const std::vector<FilingRecordOut> other = {header(kNew, 2021), identification(kNew),
                                                goods(kNew, "0001", "0", "1", "CARRO").set("DT_ALIENACAO", "10052020"), closing(kNew)};
    // The operator's answer is scripted before each run. N stops the import with no register
    // written, while S creates the register with the identification record's name.
    op.answer("N");
    o = run_one(Kind::Gains, file(dec_name(kNew, 2021), other));
    EXPECT_FALSE(o.imported);
    EXPECT_TRUE(rows(9, kNew).empty());
    op.answer("S");
    o = run_one(Kind::Gains, file(dec_name(kNew, 2021), other));
    ASSERT_TRUE(o.imported) << o.why;
    ASSERT_EQ(rows(9, kNew).size(), 1u);
    EXPECT_EQ(rows(9, kNew)[0].at("NOMECONTR"), "BELTRANO DA SILVA");
    // The new client also gets one row in table 1, besides the register and the sale.
    EXPECT_EQ(rows(1, kNew).size(), 1u);
    EXPECT_EQ(rows(7, kNew).size(), 1u);
}

TEST_F(FilingGains, RuralScheduleOfThisYear) {
    const std::vector<FilingRecordOut> records = {
        header(kClient, 2021), identification(kClient),
        FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("FILLER", "12345678").set("NM_IMOVEL", "FAZENDA BOA VISTA")
            .set("NM_LOCAL", "ESTRADA 10 KM 5").set("QT_AREA", "1005").set("PC_PARTIC", "5000").set("CD_EXPLOR", "1").set("CD_ATIV", "2"),
        FilingRecordOut("50", kClient).set("IN_EXTERIOR", "1").set("NM_IMOVEL", "RANCHO").set("PC_PARTIC", "10000"),
        FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("NM_IMOVEL", "SITIO"),
        FilingRecordOut("51", kClient).set("IN_EXTERIOR", "0").set("NR_MES", "3").set("VR_DESP", "100000").set("VR_REC", "250000"),
        FilingRecordOut("52", kClient).set("IN_EXTERIOR", "0").set("VR_PREJEXERCANT", "70000").set("VR_RECVENDAFUTURA", "10000")
            .set("VR_ADIANT", "20000").set("IN_OPC_APURRESTRIB", "1"),
        FilingRecordOut("53", kClient).set("IN_EXTERIOR", "0").set("CD_ESPEC", "1").set("QT_INIC", "1000").set("QT_COMPRA", "500")
            .set("QT_NASCIM", "0").set("QT_PERDA", "300").set("QT_VENDA", "200"),
        FilingRecordOut("54", kClient).set("IN_EXTERIOR", "0").set("CD_PAIS", "105").set("CD_BEMAR", "13").set("TX_BEM", "TRATOR")
            .set("VR_BEM", "9000000"),
        FilingRecordOut("55", kClient).set("IN_EXTERIOR", "0").set("TX_DIVIDA", "CUSTEIO").set("VR_DIVATE", "100000").set("VR_DIVATU", "50000"),
        FilingRecordOut("56", kClient).set("CD_PAIS", "249").set("RECBRUTA", "1000000").set("DESPCUSTEIO", "400000")
            .set("RESORIGINAL", "3000000").set("RESDOLAR", "600000"),
        closing(kClient)};
    const Outcome o = run_one(Kind::Rural, file(dec_name(kClient, 2021), records));
    ASSERT_TRUE(o.imported) << o.why;
    // Properties in Brazil and abroad are numbered apart. FAZENDA and SITIO are 1 and 2, while
    // RANCHO, abroad, is 1 again.
    const std::vector<Record> properties = rows(16);
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0].at("I2R_00"), "1");
    EXPECT_EQ(properties[0].at("I2R_03"), "12345678");
    EXPECT_EQ(properties[0].at("I2R_01"), "FAZENDA BOA VISTA");
    EXPECT_EQ(properties[0].at("I2R_06"), "ESTRADA 10 KM 5");
    // QT_AREA and PC_PARTIC carry two decimals: 1005 is 100.50 and 5000 is 50.00.
    EXPECT_EQ(properties[0].at("I2R_02"), "100.50");
    EXPECT_EQ(properties[0].at("I2R_04"), "50.00");
    EXPECT_EQ(properties[0].at("I2R_05"), "1");
    EXPECT_EQ(properties[0].at("I2R_07"), "2");
    EXPECT_EQ(properties[1].at("ATV_BRASIL"), "N");
    EXPECT_EQ(properties[1].at("I2R_00"), "1");  // numbered apart abroad
    EXPECT_EQ(properties[2].at("I2R_00"), "2");
    // The result abroad of record 56 lands on the property abroad. VALUSE 5.00 is RESORIGINAL over
    // RESDOLAR: 30000.00 / 6000.00.
    EXPECT_EQ(properties[1].at("CODPAIS"), "249");
    EXPECT_EQ(properties[1].at("RECEXT"), "10000.00");
    EXPECT_EQ(properties[1].at("DESEXT"), "4000.00");
    EXPECT_EQ(properties[1].at("RESUS"), "6000.00");
    EXPECT_EQ(properties[1].at("VALUSE"), "5.00");
    const std::vector<Record> results = rows(15);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].at("ATV_BRASIL"), "S");
    // Month 3's expense and revenue, 100000 and 250000 cents, fill the 03 columns.
    EXPECT_EQ(results[0].at("I3_03OD"), "1000.00");
    EXPECT_EQ(results[0].at("I3_03OR"), "2500.00");
    // I4R_04 takes VR_PREJEXERCANT. I5_09 and I5_10 take VR_RECVENDAFUTURA and VR_ADIANT, 10000
    // and 20000 cents.
    EXPECT_EQ(results[0].at("I4R_04"), "700.00");
    EXPECT_EQ(results[0].at("I5_09"), "100.00");
    EXPECT_EQ(results[0].at("I5_10"), "200.00");
    EXPECT_EQ(results[0].at("OPT_20"), "S");
    // Head counts carry two decimals: QT_INIC 1000 is 10 head, the 300 lost are 3 and the 200 sold
    // are 2.
    EXPECT_EQ(results[0].at("I7_1B"), "10");
    EXPECT_EQ(results[0].at("I7_4B"), "3");
    EXPECT_EQ(results[0].at("I7_5B"), "2");
    const std::vector<Record> assets = rows(17);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].at("I8R_3"), "105");
    EXPECT_EQ(assets[0].at("CODIGO"), "13");
    EXPECT_EQ(assets[0].at("I8R_1"), "TRATOR");
    EXPECT_EQ(assets[0].at("I8R_2"), "90000.00");
    EXPECT_EQ(assets[0].at("I8R_0"), "10");
    const std::vector<Record> debts = rows(18);
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].at("I9R_2"), "1000.00");
    EXPECT_EQ(debts[0].at("I9R_3"), "500.00");
    const Record reg = rows(9)[0];
    // A rural activity abroad also sets RUX_EXTER on the register.
    EXPECT_EQ(reg.at("TEMRURAL"), "S");
    EXPECT_EQ(reg.at("RUX_EXTER"), "S");
}

// A 2020 file is read as last year's declaration, and its closing balances open this year's
// columns.
TEST_F(FilingGains, RuralScheduleOfLastYearOpensThisYear) {
    const std::vector<FilingRecordOut> records = {
        header(kNew, 2020), identification(kNew),
        FilingRecordOut("52", kNew).set("IN_EXTERIOR", "0").set("VR_PREJUIZO", "70000").set("VR_RECVENDAFUTURA", "10000"),
        FilingRecordOut("53", kNew).set("IN_EXTERIOR", "0").set("CD_ESPEC", "1").set("QT_INIC", "1000").set("QT_COMPRA", "500")
            .set("QT_NASCIM", "0").set("QT_PERDA", "300").set("QT_VENDA", "200"),
        FilingRecordOut("53", kNew).set("IN_EXTERIOR", "0").set("CD_ESPEC", "5").set("QT_INIC", "300"),
        FilingRecordOut("55", kNew).set("IN_EXTERIOR", "0").set("TX_DIVIDA", "PAGA").set("VR_DIVATE", "100000"),
        FilingRecordOut("55", kNew).set("IN_EXTERIOR", "0").set("TX_DIVIDA", "DEVIDA").set("VR_DIVATE", "100000").set("VR_DIVATU", "40000"),
        closing(kNew)};
    const Outcome o = run_one(Kind::Declaration, file(dec_name(kNew, 2020), records));
    ASSERT_TRUE(o.imported) << o.why;
    const std::vector<Record> results = rows(15, kNew);
    ASSERT_EQ(results.size(), 1u);
    // 10 + 5 + 0 - 3 - 2 head: last year's closing stock of 10 opens this year.
    EXPECT_EQ(results[0].at("I7_1B"), "10");
    // Last year's purchases do not carry over, so I7_2B starts at 0.
    EXPECT_EQ(results[0].at("I7_2B"), "0");
    // Species 5 goes to the other-herd columns: QT_INIC 300 is 3 head under OUTROS.
    EXPECT_EQ(results[0].at("I7_1V1"), "3");
    EXPECT_EQ(results[0].at("I7_V1"), "OUTROS");
    EXPECT_EQ(results[0].at("I4R_04"), "700.00");
    // Last year's loss opens as I4R_04. Its VR_RECVENDAFUTURA of 100.00 opens as I5_10, and I5_09
    // starts at 0.00.
    EXPECT_EQ(results[0].at("I5_09"), "0.00");
    EXPECT_EQ(results[0].at("I5_10"), "100.00");
    const std::vector<Record> debts = rows(18, kNew);
    ASSERT_EQ(debts.size(), 1u);  // the debt paid off is not carried
    EXPECT_EQ(debts[0].at("I9R_1"), "DEVIDA");
    // Last year's closing debt, VR_DIVATU 40000, opens this year at 400.00, and the closing value
    // starts at 0.00.
    EXPECT_EQ(debts[0].at("I9R_2"), "400.00");
    EXPECT_EQ(debts[0].at("I9R_3"), "0.00");
    EXPECT_EQ(debts[0].at("I9R_0"), "10");
    // Even with no property records, the rural data of last year sets TEMRURAL on the register.
    EXPECT_EQ(rows(9, kNew)[0].at("TEMRURAL"), "S");
}

}  // namespace
}  // namespace tarvo::import::test
