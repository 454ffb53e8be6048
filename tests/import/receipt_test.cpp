// The receipt of a transmitted declaration read from the filing program's "transmitidas"
// folder: the receipts with their check digits from the declaration file's header, the
// delivery date, rectifications and notes from the receipt file; the receipt of the year two
// before; and the choice list, the files of a kind, the copy of the auxiliary tables.
#include <functional>

#include "core/numbers.h"
#include "import/receipt.h"
#include "import/window.h"
#include "model/declaration.h"
#include "tests/import/import_fixture.h"
#include "tests/support/open_declaration.h"

namespace tarvo::import::test {
namespace {

// A fixed-position line: `width` blanks with the values placed at their 1-based positions.
std::string positions(std::size_t width, const std::vector<std::pair<std::size_t, std::string>>& values) {
    std::string line(width, ' ');
    for (const auto& [at, v] : values) line.replace(at - 1, v.size(), v);
    return line;
}

class Receipts : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        program = root / "ProgramasRFB" / "IRPF2021";
        fs::create_directories(program / "aplicacao" / "dados");
        fs::create_directories(program / "transmitidas");
        rotajava = (program / "aplicacao" / "dados").string();
        written.access.settings = access.settings;
        ASSERT_EQ(written.open_lists({11}), 0);
        written.client(kClient);
    }
    void TearDown() override {
        written.access.close_all();
        ImportTest::TearDown();
    }
    void transmitted(const fs::path& folder, const std::string& header, const std::string& receipt = {}) {
        fs::create_directories(folder);
        std::ofstream(folder / (std::string(kClient) + "-IRPF-A-2021-2020-ORIGI.DEC"), std::ios::binary) << header << "\r\nOUTRAS\r\n";
        if (!receipt.empty())
            std::ofstream(folder / (std::string(kClient) + "-IRPF-A-2021-2020-ORIGI.REC"), std::ios::binary) << receipt;
    }
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        store::Table& t = written.d.list(11);
        for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get("OBSERV").text()));
        return out;
    }

    fs::path program;
    std::string rotajava;
    ::tarvo::test::OpenDeclaration<ScriptedOperator> written;
};

TEST_F(Receipts, TheReceiptsOfTheHeaderAndTheReceiptFile) {
    EXPECT_EQ(transmitted_folder(rotajava, 1), (program / "transmitidas").string());
    const std::string header = positions(260, {{21, "1"}, {124, "1111111111"}, {165, "1234567890"}, {204, "0000000000"}});
    const std::string receipt =
        positions(30, {{1, "HC"}, {3, kClient}}) + "\r\n" + positions(30, {{1, "RC"}, {17, "15"}, {19, "04"}, {21, "2021"}}) + "\r\n" +
        positions(160, {{1, "NC"}, {3, "001"}, {130, "2021"}, {134, "05"}, {136, "31"}, {138, "02"}, {140, "0000000016574"}}) + "\r\n" +
        positions(30, {{1, "VC"}, {3, "10000"}, {8, "002"}, {11, "1"}, {12, "10"}, {14, "06"}, {16, "2021"}, {20, "0"}}) + "\r\n" +
        "MCSua declaracao foi recebida.123456789012\r\n" + "TC\r\n" + "MCDepois do fim.123456789012\r\n";
    transmitted(program / "transmitidas", header, receipt);
    Declaration& d = written.d;
    ASSERT_TRUE(BUSCAREC(written.op, &d, rotajava, kClient, 1));
    EXPECT_EQ(d.reg.NRORECIBO, "111111111110");  // a rectifying declaration: the rectified receipt
    EXPECT_EQ(d.reg.RECIBOATU, "123456789091");
    EXPECT_EQ(d.reg.RECIBOANT, "");  // zeros: none
    EXPECT_EQ(d.reg.DENTREGA, Date::from_dmy(15, 4, 2021));
    EXPECT_EQ(int(d.reg.NRETIF), 2);
    EXPECT_EQ(trim(d.reg.RETIFICA), "S");
    const std::vector<std::string> n = notes();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], "Existe multa de R$ 165,74 datado de 31/05/2021 com 02 meses de atraso");
    EXPECT_EQ(n[1], "Existe pendencia na declaracao de       2020");
    EXPECT_EQ(n[2], "Existe debito Pendente em 10/06/2021");
    EXPECT_EQ(n[3], "Sua declaracao foi recebida.");
}

TEST_F(Receipts, TheYearTwoBeforeAndAFolderWithoutAYear) {
    transmitted(root / "ProgramasRFB" / "IRPF2019" / "TRANSMITIDAS", positions(220, {{102, "9876543210"}}));
    std::string before;
    ASSERT_TRUE(BUSCAREC(written.op, nullptr, rotajava, kClient, 2, &before));
    EXPECT_EQ(before, "9876543210");
    EXPECT_FALSE(BUSCAREC(written.op, nullptr, rotajava, "12345678909", 2, &before));  // none of that CPF
    EXPECT_FALSE(BUSCAREC(written.op, nullptr, (root / "programa" / "aplicacao").string(), kClient, 2, &before));
    EXPECT_TRUE(written.op.saw(cp("não existe nenhuma declaração transmitida!")));
    // Only the program's folder takes the year: not a "20" elsewhere in the path.
    EXPECT_EQ(transmitted_folder("/c2020/dados20/IRPF2021/aplicacao/dados", 2), "/c2020/dados20/IRPF2019/TRANSMITIDAS");
    EXPECT_EQ(transmitted_folder("/c2020/IRPF2021x/aplicacao", 2), "");
}

// ---------------------------------------------------------------- the window's steps

TEST_F(ImportTest, FilesOfAKindAndTheChoiceListOfRegisteredClients) {
    add(9, {{"CPF", Value(std::string(kOther))}, {"NOMECONTR", Value("BETO")}});
    for (const char* name : {"bens11144477735.txt", "Bens22233344405.TXT", "Bens12345678909.TXT", "BensX.TXT", "Outro.TXT",
                             "11144477735Leao.txt", "LCDPR-a.txt", "lcdpr2.TXT", "notas.txt"})
        write(name, "x\r\n");
    EXPECT_EQ(source_files(Kind::AssetsText, source.string()),
              (std::vector<std::string>{"Bens12345678909.TXT", "Bens22233344405.TXT", "BensX.TXT", "bens11144477735.txt"}));
    EXPECT_EQ(source_files(Kind::CarneLeao, source.string()), std::vector<std::string>{"11144477735Leao.txt"});
    EXPECT_EQ(source_files(Kind::Lcdpr, source.string()), (std::vector<std::string>{"LCDPR-a.txt", "lcdpr2.TXT"}));
    // Only the files of registered clients; a name without a valid CPF is left out.
    EXPECT_EQ(fill_choice_list(access, Kind::AssetsText, source.string(), source_files(Kind::AssetsText, source.string())), 2);
    {
        store::Table& t = access.area(70);
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("CPF").text()) == kOther) t.put("IMPRE", Value("S"));
        t.commit();
    }
    EXPECT_EQ(marked_files(access), std::vector<std::string>{"Bens22233344405.TXT"});
    // Rural books are listed with their own producer, a file without an opening unnamed.
    write("LCDPR-a.txt", std::string("0000|LCDPR|0013|12345678909|PRODUTOR|0|0||01012020|31122020\r\n"));
    EXPECT_EQ(fill_choice_list(access, Kind::Lcdpr, source.string(), source_files(Kind::Lcdpr, source.string())), 2);
    store::Table& t = access.area(70);
    t.set_order(0);
    t.go_top();
    EXPECT_EQ(trim(t.get("NOMECONTR").text()), "PRODUTOR");
    EXPECT_EQ(trim(t.get("ORIGEM").text()), "LCDPR 2020");
    t.skip();
    EXPECT_EQ(trim(t.get("CPF").text()), "");
    access.close_all();
}

TEST_F(ImportTest, AuxiliaryTablesCopiedWholeOrNotAtAll) {
    const fs::path old = root / "velho";
    fs::create_directories(old);
    for (const char* n : {"AUXBENS.DBF", "AUXPAG.DBF"}) {
        std::ofstream(root / "inst" / n, std::ios::binary) << "novo";
        std::ofstream(old / n, std::ios::binary) << std::string("antigo ") + n;
    }
    ASSERT_TRUE(copy_auxiliary_tables(access, old.string(), (root / "inst").string()));
    EXPECT_EQ(read_bytes(root / "inst" / "AUXPAG.DBF"), "antigo AUXPAG.DBF");
    EXPECT_TRUE(op.saw("Arquivos copiados:;AUXBENS.DBF;AUXPAG.DBF;"));
    // One missing in the source: told, and the copy stops.
    std::ofstream(root / "inst" / "AUXFON.DBF", std::ios::binary) << "atual";
    EXPECT_FALSE(copy_auxiliary_tables(access, old.string(), (root / "inst").string()));
    EXPECT_TRUE(op.saw(cp("AUXFON.DBF não encontrado!")));
}

}  // namespace
}  // namespace tarvo::import::test
