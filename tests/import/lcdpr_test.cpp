// The digital rural cash book read into the client it names: properties with one row per
// partner, the bank accounts after the cash row, the entries, the months and the
// accountant; a book that is incomplete, out of order or holds a value a form refuses
// leaves the client's rural rows as they were.
#include <functional>

#include "core/numbers.h"
#include "import/readers.h"
#include "model/lcdpr_layout.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

using lcdpr::RecordOut;

// A book built from the layout: its records, each changed by the test where it needs.
struct BookText {
    std::vector<RecordOut> records;
    BookText& add(RecordOut r) {
        records.push_back(std::move(r));
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const RecordOut& r : records) out += r.line() + "\r\n";
        return out;
    }
};

RecordOut opening(const std::string& cpf = kClient) {
    return RecordOut("0000").set("NOME_ESC", "LCDPR").set("COD_VER", "0013").set("CPF", cpf).set("NOME", "FULANO RURAL")
        .set("IND_SIT_INI_PER", "0").set("SIT_ESPECIAL", "0").set("DT_INI", "01012020").set("DT_FIN", "31122020");
}
RecordOut address() {
    return RecordOut("0030").set("ENDERECO", "RUA DAS PALMEIRAS").set("NUM", "12").set("BAIRRO", "CENTRO").set("UF", "SP")
        .set("COD_MUN", "3509502").set("CEP", "13000000").set("NUM_TEL", "1930781234").set("EMAIL", "rural@example.com.br");
}
RecordOut property(const std::string& code, const std::string& share = "10000", const std::string& form = "1") {
    return RecordOut("0040").set("COD_IMOVEL", code).set("PAIS", "BR").set("MOEDA", "BRL").set("CAD_ITR", "12345679")
        .set("CAEPF", "").set("NOME_IMOVEL", "FAZENDA " + code).set("ENDERECO", "ESTRADA KM 5").set("BAIRRO", "RURAL")
        .set("UF", "SP").set("COD_MUN", "3509502").set("CEP", "13000000").set("TIPO_EXPLORACAO", form).set("PARTICIPACAO", share);
}
RecordOut partner(const std::string& code, const std::string& id, const std::string& name) {
    return RecordOut("0045").set("COD_IMOVEL", code).set("TIPO_CONTRAPARTE", "1").set("ID_CONTRAPARTE", id)
        .set("NOME_CONTRAPARTE", name).set("PERC_CONTRAPARTE", "05000");
}
RecordOut account(const std::string& code) {
    return RecordOut("0050").set("COD_CONTA", code).set("PAIS_CTA", "BR").set("BANCO", "001").set("NOME_BANCO", "BANCO DO BRASIL")
        .set("AGENCIA", "0123").set("NUM_CONTA", "0000000000045678");
}
RecordOut entry(const std::string& date, const std::string& kind, const std::string& cents) {
    const bool in = kind != "2";
    return RecordOut("Q100").set("DATA", date).set("COD_IMOVEL", "001").set("COD_CONTA", "001").set("NUM_DOC", "NF 10")
        .set("TIPO_DOC", "1").set("HISTORICO", "VENDA DE SOJA").set("ID_PARTIC", "11144477735").set("TIPO_LANC", kind)
        .set("VL_ENTRADA", in ? cents : "0").set("VL_SAIDA", in ? "0" : cents).set("SLD_FIN", "0").set("NAT_SLD_FIN", "P");
}
RecordOut month(const std::string& mm, const std::string& in, const std::string& out) {
    return RecordOut("Q200").set("MES", mm + "2020").set("VL_ENTRADA", in).set("VL_SAIDA", out).set("SLD_FIN", "0").set("NAT_SLD_FIN", "P");
}
RecordOut closing() {
    return RecordOut("9999").set("IDENT_NOM", "CONTADOR").set("IDENT_CPF_CNPJ", "22233344405").set("IND_CRC", "SP1")
        .set("EMAIL", "c@example.com").set("FONE", "1930781234").set("QTD_LIN", "9");
}

// The usual book: one property shared with two partners, one bank, two entries, a month.
BookText usual_book() {
    BookText b;
    b.add(opening()).add(RecordOut("0010").set("FORMA_APUR", "1")).add(address());
    b.add(property("001", "05000", "2")).add(partner("001", "22233344405", "PEDRO")).add(partner("001", "12345678909", "ANA"));
    b.add(account("001")).add(entry("10032020", "1", "150000")).add(entry("20032020", "2", "200000"));
    b.add(month("03", "150000", "200000")).add(closing());
    return b;
}

class RuralBook : public ImportTest {
protected:
    fs::path book_file(const std::string& text) { return write(std::string("LCDPR-") + kClient + ".txt", text); }
    // The client's earlier rural rows.
    void earlier_rows() {
        add(16, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(9.0)}, {"I2R_01", Value("ANTIGA")}});
        add(19, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("ANTIGO")}});
        add(21, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(7.0)}});
    }
};

TEST_F(RuralBook, TwoPartnersGiveTwoPropertyRows) {
    earlier_rows();
    const Outcome o = run_one(Kind::Lcdpr, book_file(usual_book().text()));
    ASSERT_TRUE(o.imported) << last_error();
    const std::vector<Record> props = rows(16);
    ASSERT_EQ(props.size(), 2u);
    for (const Record& p : props) {
        EXPECT_EQ(p.at("I2R_00"), "1");
        EXPECT_EQ(p.at("I2R_01"), "FAZENDA 001");
        EXPECT_EQ(p.at("I2R_04"), "50.00");
        EXPECT_EQ(p.at("I2R_05"), "2");
        EXPECT_EQ(p.at("DISTR_IMR"), "Campinas");  // the municipality of its code
        EXPECT_EQ(p.at("CEP_IMR"), "13000000");
    }
    EXPECT_EQ(props[0].at("NOME_CONTR"), "PEDRO");
    EXPECT_EQ(props[0].at("CPFPJ_CONT"), "222.333.444-05");
    EXPECT_EQ(props[1].at("NOME_CONTR"), "ANA");
    // The cash row first, then the book's account; the entries; the months and accountant.
    const std::vector<Record> banks = rows(21);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0].at("NOM_BANCO"), "Dinheiro");
    EXPECT_EQ(banks[1].at("NRO_CONTA"), "45678");
    const std::vector<Record> entries = rows(19);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].at("TIPOCR"), "C");
    EXPECT_EQ(entries[0].at("VALOR"), "1500.00");
    EXPECT_EQ(entries[1].at("TIPOCR"), "D");
    EXPECT_EQ(entries[1].at("DT_LC"), "20/03/2020");
    EXPECT_EQ(entries[1].at("ID_PARTIC"), "111.444.777-35");
    const std::vector<Record> result = rows(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].at("I3_03OR"), "1500.00");
    EXPECT_EQ(result[0].at("I3_03OD"), "2000.00");
    EXPECT_EQ(result[0].at("TIPO_LANCA"), "2");
    EXPECT_EQ(result[0].at("NOME_CONT"), "CONTADOR");
    // The register: the address it lacked, and the rural activity.
    const Record reg = rows(9).front();
    EXPECT_EQ(reg.at("TIPOEND"), "RUA");
    EXPECT_EQ(reg.at("ENDERECO"), "DAS PALMEIRAS");
    EXPECT_EQ(reg.at("TEMRURAL"), "S");
    EXPECT_EQ(reg.at("MUNICIPIO"), "Campinas");
    EXPECT_EQ(reg.at("CODMUNI"), "4123");
}

TEST_F(RuralBook, IncompleteOrUnsoundBookLeavesTheRuralRowsAsTheyWere) {
    earlier_rows();
    const std::string before16 = table_bytes(16), before19 = table_bytes(19), before21 = table_bytes(21);
    struct Case {
        const char* what;
        std::function<void(BookText&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no 0030", [](BookText& b) { b.records.erase(b.records.begin() + 2); }, "linha 3: falta o registro 0030 antes do 0040"},
        {"no closing", [](BookText& b) { b.records.pop_back(); }, "falta o encerramento (9999)"},
        {"entry before the accounts", [](BookText& b) { std::swap(b.records[6], b.records[7]); }, "linha 8: registro 0050 fora de ordem"},
        {"an entry of 2019", [](BookText& b) { b.records[7] = entry("10032019", "1", "100"); }, "linha 8, campo DT_LC"},
        {"a partner's CNPJ", [](BookText& b) { b.records[4] = partner("001", "00000000000192", "X"); }, "linha 5, campo 0045 ID_CONTRAPARTE"},
        {"a property not listed", [](BookText& b) { b.records[7].set("COD_IMOVEL", "002"); }, "linha 8, campo Q100 COD_IMOVEL"},
        {"a share above 100 %", [](BookText& b) { b.records[3].set("PARTICIPACAO", "10001"); }, "linha 5, campo I2R_04"},
        {"an unknown city", [](BookText& b) { b.records[3].set("COD_MUN", "9999999"); }, "linha 4, campo 0040 COD_MUN"},
        {"a book of another year", [](BookText& b) { b.records[0].set("DT_INI", "01012019"); }, "linha 1, campo 0000 DT_INI"},
        {"a producer's CPF with wrong check digits", [](BookText& b) { b.records[0] = opening("12345678900"); },
         "linha 1, campo 0000 CPF"},
        {"month 13", [](BookText& b) { b.records[9] = month("13", "0", "0"); }, "linha 10, campo Q200 MES"},
        {"no month", [](BookText& b) { b.records[9].set("MES", ""); }, "linha 10, campo Q200 MES"},
    };
    for (const Case& c : cases) {
        BookText b = usual_book();
        c.change(b);
        EXPECT_FALSE(run_one(Kind::Lcdpr, book_file(b.text())).imported) << c.what;
        EXPECT_NE(last_error().find(c.message), std::string::npos) << c.what << ": " << last_error();
        EXPECT_EQ(table_bytes(16), before16) << c.what;
        EXPECT_EQ(table_bytes(19), before19) << c.what;
        EXPECT_EQ(table_bytes(21), before21) << c.what;
    }
    EXPECT_TRUE(rows(9, "12345678900").empty());  // no client created from it
    // A short record.
    std::string text = usual_book().text();
    text.replace(text.find("0050|"), 5, "0050|001\r\nX");
    EXPECT_FALSE(run_one(Kind::Lcdpr, book_file(text)).imported);
    EXPECT_NE(last_error().find("linha 7, campo 0050: registro com 1 campos"), std::string::npos) << last_error();
    EXPECT_EQ(table_bytes(16), before16);
}

TEST_F(RuralBook, ReadAgainTheBookIsAlreadyHeldAndTheActivityAbroadStays) {
    earlier_rows();
    // The activity abroad, which the book (Brazil's) does not carry.
    add(16, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("N")}, {"I2R_00", Value(1.0)}, {"I2R_01", Value("RANCHO")}});
    add(19, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("N")}, {"DESCR", Value("VENDA NO EXTERIOR")}});
    add(21, {{"CPF", Value(std::string(kClient))}, {"ATV_BRASIL", Value("N")}, {"COD_CONTA", Value(3.0)}});
    const fs::path file = book_file(usual_book().text());
    const Outcome first = run_one(Kind::Lcdpr, file);
    ASSERT_TRUE(first.imported) << last_error();
    EXPECT_FALSE(first.existing);
    const std::vector<Record> props = rows(16), entries = rows(19), banks = rows(21);
    ASSERT_EQ(props.size(), 3u);  // the ranch abroad, then the book's two partner rows
    EXPECT_EQ(props[0].at("I2R_01"), "RANCHO");
    EXPECT_EQ(props[1].at("NOME_CONTR"), "PEDRO");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].at("DESCR"), "VENDA NO EXTERIOR");
    ASSERT_EQ(banks.size(), 3u);
    EXPECT_EQ(banks[0].at("COD_CONTA"), "3");
    const std::string before16 = table_bytes(16), before19 = table_bytes(19), before21 = table_bytes(21),
                      before15 = table_bytes(15), before9 = table_bytes(9);
    const Outcome again = run_one(Kind::Lcdpr, file);
    EXPECT_TRUE(again.imported && again.existing);
    EXPECT_EQ(table_bytes(16), before16);
    EXPECT_EQ(table_bytes(19), before19);
    EXPECT_EQ(table_bytes(21), before21);
    EXPECT_EQ(table_bytes(15), before15);
    EXPECT_EQ(table_bytes(9), before9);
}

TEST_F(RuralBook, AnUnregisteredProducerIsCreatedWhenTheOperatorAgrees) {
    const BookText b = [] {
        BookText t = usual_book();
        t.records[0] = opening("12345678909");
        return t;
    }();
    op.answer("N");
    EXPECT_FALSE(run_one(Kind::Lcdpr, book_file(b.text())).imported);
    EXPECT_TRUE(op.saw(cp("Não encontrado o CPF 123.456.789-09! Crie um cadastro novo?")));
    EXPECT_TRUE(rows(9, "12345678909").empty());
    op.answer("S");
    ASSERT_TRUE(run_one(Kind::Lcdpr, book_file(b.text())).imported);
    ASSERT_EQ(rows(9, "12345678909").size(), 1u);
    EXPECT_EQ(rows(9, "12345678909").front().at("NOMECONTR"), "FULANO RURAL");
    EXPECT_EQ(rows(16, "12345678909").size(), 2u);
}

TEST_F(RuralBook, AnEmptyLastFieldAndLinesBetweenSeparators) {
    BookText b = usual_book();
    b.records[7].set("SLD_FIN", "").set("NAT_SLD_FIN", "");  // "...|0||"
    ASSERT_TRUE(run_one(Kind::Lcdpr, book_file(b.text())).imported) << last_error();
    std::string between;
    for (const RecordOut& r : usual_book().records) between += "|" + r.line() + "|\r\n";
    ASSERT_TRUE(run_one(Kind::Lcdpr, book_file(between)).imported) << last_error();
    EXPECT_EQ(rows(19).size(), 2u);
}

TEST_F(RuralBook, HeaderForTheChoiceList) {
    LcdprHeader h;
    ASSERT_TRUE(LCDPR_HEADER(book_file(usual_book().text()).string(), h));
    EXPECT_EQ(h.cpf, kClient);
    EXPECT_EQ(h.name, "FULANO RURAL");
    EXPECT_EQ(h.kind, "LCDPR");
    EXPECT_EQ(h.year, "2020");
    EXPECT_FALSE(LCDPR_HEADER(write("LCDPRx.txt", "0010|1\r\n").string(), h));
}

}  // namespace
}  // namespace tarvo::import::test
