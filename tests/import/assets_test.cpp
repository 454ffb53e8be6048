// The assets lists of other installations: the text file (TAB-separated fields) and the XML
// file read into the client's assets, each value judged as the asset forms judge it; a file
// with a fault leaves the client's list exactly as it was and names its line and field; a
// client open on a terminal is left alone; the files the export of the item lists writes are
// read back into the same assets.
#include <array>
#include <map>

#include "core/numbers.h"
#include "import/assets.h"
#include "core/ids.h"
#include "import/item_lists.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

// Windows-1252 bytes of a UTF-8 text (the letters of Latin-1, and the right quote as 0x92).
std::string win1252(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decode_utf8(utf8, i);
        out.push_back(c == U'\u2019' ? char(0x92) : char(c));
    }
    return out;
}

// A line of the assets text file: the 30 fields of its layout, those given by number.
std::string line(const std::map<int, std::string>& given, int count = 30) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        const auto it = given.find(i);
        out += (i > 1 ? "\t" : "") + (it == given.end() ? std::string() : it->second);
    }
    return out + "\r\n";
}

// An apartment, its address, its registration.
std::map<int, std::string> apartment(const std::string& cpf = kClient) {
    return {{1, cpf},          {2, "1"},        {3, "APARTAMENTO EM SÃO PAULO"}, {4, "150.000,00"}, {5, "150.000,00"},
            {6, "11"},         {7, "RUA A"},    {8, "100"},                      {10, "CENTRO"},    {11, "1001000"},
            {12, "SAO PAULO"}, {13, "sp"},      {14, "105"},                     {15, "12345"},     {17, "10/05/2015"},
            {18, "85,5"},      {19, "S"},       {20, "S"},                       {21, "MAT 99"}};
}

class Assets : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        add(9, {{"CPF", Value(std::string(kOther))}});
        // What the client had, and another client's asset.
        add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(10.0)}, {"I7_1", Value(7.0)}, {"I7_2", Value("VELHO")},
                {"I7_5", Value(21.0)}});
        add(4, {{"CPF", Value(std::string(kOther))}, {"I7_0", Value(10.0)}, {"I7_1", Value(1.0)}, {"I7_2", Value("DO OUTRO")}});
    }
    std::string bens(const std::string& ext = ".TXT") { return std::string("Bens") + kClient + ext; }
};

TEST_F(Assets, TextFileReplacesTheClientsList) {
    std::map<int, std::string> abroad = {{1, kClient}, {2, "2"}, {3, "CONTA NOS EUA"}, {4, "1.000,00"}, {5, "2.000,50"},
                                         {6, "41"},    {14, "249"}, {27, "1234"}, {28, "998877"}, {29, "1"},
                                         {30, "00.000.000/0001-91"}};
    const fs::path file = write(bens(), win1252(line(apartment()) + line(abroad)));
    const Outcome o = run_one(Kind::AssetsText, file);
    ASSERT_TRUE(o.imported) << cp850_to_utf8(o.why);
    EXPECT_EQ(o.cpf, kClient);
    EXPECT_EQ(o.records, 2);
    const std::vector<Record> r = rows(4);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("I7_0"), "10");
    EXPECT_EQ(r[0].at("I7_2"), cp("APARTAMENTO EM SÃO PAULO"));
    EXPECT_EQ(r[0].at("I7_3"), "150000.00");
    EXPECT_EQ(r[0].at("I7_9"), "150000.00");
    EXPECT_EQ(r[0].at("CEPIMO"), "01001000");
    EXPECT_EQ(r[0].at("UFIMO"), "SP");
    EXPECT_EQ(r[0].at("I7_7"), "");
    EXPECT_EQ(r[0].at("I7_8"), "105");
    EXPECT_EQ(r[0].at("DATA_IMO"), "10/05/2015");
    EXPECT_EQ(r[0].at("AREAIMO"), "85.5");
    EXPECT_EQ(r[0].at("MATRICU"), "MAT 99");
    EXPECT_EQ(r[1].at("I7_0"), "20");
    EXPECT_EQ(r[1].at("I7_4"), "2000.50");
    EXPECT_EQ(r[1].at("I7_7"), "S");
    EXPECT_EQ(r[1].at("I7_8"), "249");
    EXPECT_EQ(r[1].at("AGENCBAN"), "1234");
    EXPECT_EQ(r[1].at("CPF_CNPJ"), "00000000000191");
    // The other client untouched.
    ASSERT_EQ(rows(4, kOther).size(), 1u);
    EXPECT_EQ(rows(4, kOther)[0].at("I7_2"), "DO OUTRO");
}

TEST_F(Assets, ALineOfTwentyTwoFieldsEndsTheFile) {
    std::map<int, std::string> second = apartment();
    second[2] = "2";
    std::map<int, std::string> third = apartment();
    third[2] = "3";
    const fs::path file = write(bens(), line(apartment()) + line(second, 22) + line(third));
    const Outcome o = run_one(Kind::AssetsText, file);
    ASSERT_TRUE(o.imported);
    const std::vector<Record> r = rows(4);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at("I7_1"), "1");
}

TEST_F(Assets, PropertiesFileReplacesTheAssetOfTheSameItemNumber) {
    add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(20.0)}, {"I7_1", Value(1.0)}, {"I7_2", Value("ANTIGO")},
            {"I7_3", Value(10.0)}, {"JA_FEZ", Value("S")}});
    std::map<int, std::string> added = apartment();
    added[2] = "3";
    const fs::path file = write(bens(), line(apartment(), 23) + line(added, 23));
    ASSERT_TRUE(run_one(Kind::AssetsText, file, 1).imported);
    std::vector<Record> r = rows(4);
    ASSERT_EQ(r.size(), 3u);
    std::map<std::string, Record> by_item;
    for (const Record& x : r) by_item[x.at("I7_1")] = x;
    EXPECT_EQ(by_item.at("7").at("I7_2"), "VELHO");  // another item number: kept
    EXPECT_EQ(by_item.at("1").at("I7_3"), "150000.00");
    EXPECT_EQ(by_item.at("1").at("JA_FEZ"), "S");    // a field the file does not give: kept
    EXPECT_EQ(by_item.at("1").at("I7_0"), "20");
    EXPECT_EQ(by_item.at("3").at("I7_2"), cp("APARTAMENTO EM SÃO PAULO"));
}

TEST_F(Assets, ValueAFormRefusesLeavesTheListAsItWas) {
    const std::string kWrongRenavam = "1234567890" + std::string(1, char('0' + (renavam_check_digit("1234567890") - '0' + 1) % 10));
    struct Case {
        int field;
        const char* value;
        const char* named;  // in the message, after "linha 2, campo "
    };
    const Case cases[] = {
        {4, "-100,00", "(4) ExercicioAnter: valor"},
        {5, "12a", "(5) ExercicioAtual"},
        {17, "31/02/2019", "(17) dataAquisicao: data inválida"},
        {17, "01/01/2021", "(17) dataAquisicao: data 01/01/2021 posterior"},
        {6, "99", "(6) codigo: código de bem 99 inexistente"},
        {14, "999", "(14) Codpais: país 999 inexistente"},
        {13, "XX", "(13) uf"},
        {1, "22233344405", "(1) CPF: CPF 22233344405 diferente"},
        {16, "1234567X", "(16) NIRF"},
        {20, "X", "(20) Registrado"},
        {24, kWrongRenavam.c_str(), "(24) Renavam"},
        {30, "00.000.000/0001-92", "(30) CnpjCPF"},
        {2, "1000", "(2) nItem: valor 1000"},
        {11, "123456789", "(11) cep"},
    };
    const std::string before = table_bytes(4);
    for (const Case& c : cases) {
        std::map<int, std::string> bad = apartment();
        bad[c.field] = c.value;
        const fs::path file = write(bens(), line(apartment()) + line(bad));
        const Outcome o = run_one(Kind::AssetsText, file);
        EXPECT_FALSE(o.imported) << c.value;
        EXPECT_NE(last_error().find(std::string("linha 2, campo ") + c.named), std::string::npos) << c.value << ": " << last_error();
        EXPECT_NE(last_error().find("Nada foi importado"), std::string::npos);
        EXPECT_EQ(table_bytes(4), before) << c.value;
    }
}

TEST_F(Assets, MalformedTextFilesAreRefusedWholeWithTheirLine) {
    const std::string before = table_bytes(4);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string nul = line(apartment());
    nul.insert(nul.begin() + 20, '\0');
    const std::vector<Case> cases = {
        {"a NUL byte", line(apartment()) + nul, "linha 2: caractere de controle 0x00"},
        {"a line past the limit", line(apartment()) + std::string(9000, 'A') + "\r\n", "linha 2: linha com 9000 caracteres"},
        {"no asset at all", std::string("\r\n"), "não traz nenhum bem"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(run_one(Kind::AssetsText, write(bens(), c.bytes)).imported) << c.what;
        EXPECT_NE(last_error().find(c.message), std::string::npos) << c.what << ": " << last_error();
        EXPECT_NE(last_error().find("arquivo " + bens()), std::string::npos) << c.what << ": " << last_error();
        EXPECT_EQ(table_bytes(4), before) << c.what;
    }
    // A name without a valid CPF after "Bens".
    EXPECT_FALSE(run_one(Kind::AssetsText, write("Bens11144477736.TXT", line(apartment()))).imported);
    EXPECT_NE(last_error().find("CPF válido"), std::string::npos);
    EXPECT_EQ(table_bytes(4), before);
}

TEST_F(Assets, HugeFileRefusedAtTheFirstLineThatNoLongerFits) {
    std::string text;
    for (int i = 1; i <= 1200; ++i) {
        std::map<int, std::string> a = apartment();
        a[2] = std::to_string(i % 999 + 1);
        text += line(a);
    }
    const std::string before = table_bytes(4);
    EXPECT_FALSE(run_one(Kind::AssetsText, write(bens(), text)).imported);
    // The thousandth asset would be line 10000 of a list numbered to 9999.
    EXPECT_NE(last_error().find("linha 1000, campo (2) nItem: valor 10000"), std::string::npos) << last_error();
    EXPECT_EQ(table_bytes(4), before);
    // Past the size any assets list reaches: refused before it is read.
    const fs::path big = write(bens(), line(apartment()));
    fs::resize_file(big, (64u << 20) + 1);
    EXPECT_FALSE(run_one(Kind::AssetsText, big).imported);
    EXPECT_NE(last_error().find("arquivo " + bens()), std::string::npos) << last_error();
    EXPECT_NE(last_error().find("64 MB"), std::string::npos) << last_error();
    EXPECT_EQ(table_bytes(4), before);
}

TEST_F(Assets, WindowsQuotesAndAccentsConvertedAtTheBoundary) {
    std::map<int, std::string> a = apartment();
    a[3] = "CASA DA FAMÍLIA D’ÁVILA";
    ASSERT_TRUE(run_one(Kind::AssetsText, write(bens(), win1252(line(a)))).imported);
    EXPECT_EQ(rows(4)[0].at("I7_2"), cp("CASA DA FAMÍLIA D'ÁVILA"));
    // The same text in UTF-8.
    ASSERT_TRUE(run_one(Kind::AssetsText, write(bens(), line(a))).imported);
    EXPECT_EQ(rows(4)[0].at("I7_2"), cp("CASA DA FAMÍLIA D'ÁVILA"));
}

TEST_F(Assets, ClientOpenOnATerminalIsLeftAlone) {
    add(9, {{"CPF", Value(std::string("33344455508"))}, {"NUSUAT", Value("07")}});
    add(4, {{"CPF", Value(std::string("33344455508"))}, {"I7_0", Value(10.0)}, {"I7_2", Value("ABERTO")}});
    const std::string before = table_bytes(4);
    const Outcome o = run_one(Kind::AssetsText, write("Bens33344455508.TXT", line(apartment("33344455508"))));
    EXPECT_FALSE(o.imported);
    EXPECT_NE(cp850_to_utf8(o.why).find("aberta no terminal 07"), std::string::npos);
    EXPECT_EQ(table_bytes(4), before);
}

// ---------------------------------------------------------------- XML

// An <item> with the attributes given (by their names in the file).
std::string item(const std::map<std::string, std::string>& attributes) {
    std::string out = "<item";
    for (const auto& [name, value] : attributes) out += " " + name + "=\"" + value + "\"";
    return out + "/>\n";
}

std::string document(const std::string& items, const char* encoding = "UTF-8") {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<bens>\n" + items + "</bens>\n";
}

TEST_F(Assets, XmlItemWithoutCountryIsInBrazil) {
    const std::string items =
        item({{"CPF", kClient}, {"nItem", "1"}, {"Discriminacao", "CASA"}, {"ExercicioAnter", "1.234,56"}, {"ExercicioAtual", "..."},
              {"codigo", "12"}, {"cep", "1001000"}}) +
        item({{"CPF", kClient}, {"nItem", "2"}, {"Discriminacao", "POUPANÇA"}, {"codigo", "41"}, {"Banco", "BANCO DO BRASIL"},
              {"RegAviao", "..."}, {"Codpais", "249"}}) +
        item({{"nItem", "3"}, {"Discriminacao", "AVIAO"}, {"codigo", "22"}, {"RegAviao", "PT-ABC"}, {"Banco", "X"}});
    ASSERT_TRUE(run_one(Kind::AssetsXml, write(bens(".XML"), document(items))).imported) << last_error();
    const std::vector<Record> r = rows(4);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].at("I7_7"), "");  // no Codpais: in Brazil, no country
    EXPECT_EQ(r[0].at("I7_8"), "");
    EXPECT_EQ(r[0].at("I7_3"), "1234.56");
    EXPECT_EQ(r[0].at("I7_4"), "0.00");  // "..." is empty
    EXPECT_EQ(r[0].at("CEPIMO"), "01001000");
    EXPECT_EQ(r[1].at("I7_2"), cp("POUPANÇA"));
    EXPECT_EQ(r[1].at("REG_AVI"), "BANCO DO BRASIL");
    EXPECT_EQ(r[1].at("I7_7"), "S");
    EXPECT_EQ(r[2].at("REG_AVI"), "PT-ABC");
}

TEST_F(Assets, XmlInLatin1AsItsDeclarationSays) {
    const std::string items = item({{"nItem", "1"}, {"Discriminacao", "SÍTIO EM SÃO JOSÉ"}, {"codigo", "12"}});
    ASSERT_TRUE(run_one(Kind::AssetsXml, write(bens(".XML"), win1252(document(items, "ISO-8859-1")))).imported);
    EXPECT_EQ(rows(4)[0].at("I7_2"), cp("SÍTIO EM SÃO JOSÉ"));
}

TEST_F(Assets, MalformedXmlRefusedWithItsLine) {
    const std::string good = item({{"nItem", "1"}, {"Discriminacao", "CASA"}, {"codigo", "12"}});
    const std::string before = table_bytes(4);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing end tag", "<?xml version=\"1.0\"?>\n<bens>\n" + good + "<item nItem=\"2\">\n", "XML mal formado"},
        {"Windows quote in UTF-8", document(good + "<item nItem=\"2\" Discriminacao=\"D\x92" "AVILA\"/>\n"),
         "linha 4: byte que não é UTF-8"},
        {"no root", "<?xml version=\"1.0\"?>\n<lista/>\n", "não tem o elemento <bens>"},
        {"a NUL byte", document(good + std::string("<item nItem=\"2\"\0/>\n", 17)), "linha 4: caractere de controle"},
        {"a negative value", document(good + item({{"nItem", "2"}, {"ExercicioAtual", "-5,00"}})),
         "linha 4, campo (5) ExercicioAtual"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(run_one(Kind::AssetsXml, write(bens(".XML"), c.bytes)).imported) << c.what;
        EXPECT_NE(last_error().find(c.message), std::string::npos) << c.what << ": " << last_error();
        EXPECT_EQ(table_bytes(4), before) << c.what;
    }
}

TEST_F(Assets, ClientWithoutAssetsIsAskedFirst) {
    const fs::path file = write(std::string("Bens") + kOther + ".XML",
                                document(item({{"nItem", "1"}, {"Discriminacao", "CASA"}, {"codigo", "12"}})));
    add(9, {{"CPF", Value(std::string("33344455508"))}});
    const fs::path empty_client = write("Bens33344455508.XML", document(item({{"nItem", "1"}, {"codigo", "12"}})));
    op.answer("N");
    EXPECT_FALSE(run_one(Kind::AssetsXml, empty_client).imported);
    EXPECT_TRUE(op.saw("33344455508"));
    EXPECT_TRUE(rows(4, "33344455508").empty());
    op.answer("S");
    EXPECT_TRUE(run_one(Kind::AssetsXml, empty_client).imported);
    EXPECT_EQ(rows(4, "33344455508").size(), 1u);
    // A client with assets is not asked.
    EXPECT_TRUE(run_one(Kind::AssetsXml, file).imported);
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST_F(Assets, AFileReadAgainIsAlreadyHeldAndChangesNothing) {
    std::map<int, std::string> second = apartment(), third = apartment();
    second[2] = "2";
    third[2] = "3";
    const std::string text = line(apartment()) + line(second);
    const std::string xml = document(item({{"nItem", "1"}, {"Discriminacao", "CASA"}, {"codigo", "12"}}));
    struct Case {
        Kind kind;
        std::string name, bytes;
        int variant;
    } cases[] = {{Kind::AssetsText, bens(), text, 2},
                 {Kind::AssetsText, bens(), line(third, 23), 1},
                 {Kind::AssetsXml, bens(".XML"), xml, 2}};
    for (const Case& c : cases) {
        const fs::path file = write(c.name, c.bytes);
        const Outcome first = run_one(c.kind, file, c.variant);
        ASSERT_TRUE(first.imported) << last_error();
        EXPECT_FALSE(first.existing);
        const std::size_t count = rows(4).size();
        const std::string before = table_bytes(4);
        const Outcome again = run_one(c.kind, file, c.variant);
        EXPECT_TRUE(again.imported && again.existing) << c.name << " " << c.variant;
        EXPECT_EQ(again.records, 0);
        EXPECT_EQ(rows(4).size(), count) << c.name << " " << c.variant;
        EXPECT_EQ(table_bytes(4), before) << c.name << " " << c.variant;
    }
}

// ---------------------------------------------------------------- round trip

TEST_F(Assets, ListsWrittenByTheExportAreReadBackAsTheSameAssets) {
    // The client's assets of every kind, as the forms leave them.
    add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(20.0)}, {"I7_1", Value(2.0)}, {"I7_2", Value(cp("APTO Nº 5 \"A\" & CIA"))},
            {"I7_3", Value(1234.56)}, {"I7_9", Value(1234.56)}, {"I7_4", Value(2500.0)}, {"I7_5", Value(11.0)},
            {"ENDEIMO", Value("RUA B")}, {"CEPIMO", Value("13000000")}, {"UFIMO", Value("SP")}, {"I7_8", Value("105")},
            {"DATA_IMO", Value(Date::from_dmy(3, 4, 2010))}, {"AREAIMO", Value(70.5)}, {"UNIDADE", Value("S")},
            {"REGISTRO", Value("S")}, {"MATRICU", Value("123")}, {"CARTORIO", Value(cp("1º OFÍCIO"))}});
    add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(30.0)}, {"I7_1", Value(3.0)}, {"I7_2", Value("CONTA")},
            {"I7_4", Value(10.0)}, {"I7_5", Value(41.0)}, {"I7_7", Value("S")}, {"I7_8", Value("249")}, {"REG_AVI", Value("CITIBANK")},
            {"AGENCBAN", Value("0001")}, {"CONTABAN", Value("       123456")}, {"DVBAN", Value("7")}, {"CPF_CNPJ", Value("00000000000191")}});
    add(4, {{"CPF", Value(std::string(kClient))}, {"I7_0", Value(40.0)}, {"I7_1", Value(4.0)}, {"I7_2", Value("CARRO")},
            {"I7_5", Value(21.0)}, {"RENAVAM", Value(std::string("0012345678") + renavam_check_digit("0012345678"))}});
    const std::vector<Record> original = rows(4);
    // Both forms, each into a second installation's folder.
    for (int form : {2, 3}) {
        const fs::path out = root / ("saida" + std::to_string(form));
        fs::create_directories(out);
        std::vector<std::string> files;
        ASSERT_TRUE(EXPORTA(access, 1, form, {kClient}, out.string(), files));
        ASSERT_EQ(files.size(), 1u);
        // A client without assets there: the XML import asks before creating its list.
        ScriptedOperator other_op(form == 3 ? std::vector<std::string>{"S"} : std::vector<std::string>{});
        store::Access other(other_op);
        other.settings = access.settings;
        other.settings.data_folder = (root / ("dados" + std::to_string(form))).string();
        fs::create_directories(other.settings.data_folder);
        {
            ASSERT_TRUE(other.ABERTURA(9, true));
            store::Table& t = other.area(9);
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::string(kClient)));
            t.commit();
            other.close(9);
        }
        ImportEnv env(other);
        const std::vector<Outcome> o = CONVARQ(env, form == 3 ? Kind::AssetsXml : Kind::AssetsText, files.front());
        ASSERT_TRUE(o.at(0).imported) << form;
        other.close_all();
        const std::string here = access.settings.data_folder;
        access.settings.data_folder = other.settings.data_folder;
        const std::vector<Record> copied = rows(4);
        access.settings.data_folder = here;
        ASSERT_EQ(copied.size(), original.size()) << form;
        for (std::size_t i = 0; i < original.size(); ++i)
            for (const auto& [field, value] : original[i])
                EXPECT_EQ(copied[i].at(field), value) << "form " << form << " asset " << i << " field " << field;
    }
}

}  // namespace
}  // namespace tarvo::import::test
