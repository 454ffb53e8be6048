// Letters: the layout header of the letter file, the merge of a client's data into the
// placeholders (every mark form accepted, one pass, values cleaned), the printing on the
// letter's pages, the editing operations, safe names and client groups.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/cp850.h"
#include "reports/print_file.h"
#include "reports/print_run.h"
#include "store/names.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/letter_editor.h"
#include "utilities/letters.h"

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Letters : public UtilitiesTest {
protected:
    std::string folder() { return access.settings.install_folder; }
};

TEST_F(Letters, DefaultLayoutHasNoHeaderAndReopensWith136And66) {
    Letter l;
    l.text = "Prezado cliente\r\n";
    const std::string path = store::join_path(folder(), "AVISO.TXT");
    ASSERT_TRUE(write_letter(path, l));
    EXPECT_EQ(file_bytes(path), "Prezado cliente\r\n");
    Letter back;
    ASSERT_TRUE(read_letter(path, back));
    EXPECT_EQ(back.layout.width, 136);
    EXPECT_EQ(back.layout.lines, 66);
    EXPECT_EQ(back.text, l.text);
    // A new letter is 80 wide: not the default, so it carries the header.
    EXPECT_EQ(new_letter().layout.width, 80);
    EXPECT_EQ(letter_bytes(new_letter()).substr(0, 2), "\xB2\xB3");
}

TEST_F(Letters, MarginsLiveInTheHeaderAndSurviveReopening) {
    Letter l;
    l.layout.left = 5;
    l.layout.right = 2;
    l.layout.width = 73;
    l.layout.lines = 60;
    l.layout.top = 3;
    l.layout.bottom = 4;
    l.text = "Texto\r\n";
    const std::string path = store::join_path(folder(), "MARGENS.TXT");
    ASSERT_TRUE(write_letter(path, l));
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(bytes.substr(0, 19), std::string("\xB2\xB3") + "  5" + "  2" + " 73" + "60" + " 3" + " 4" + "\xB3\xB2");
    EXPECT_EQ(bytes.substr(0, 2), cp("▓│"));
    EXPECT_EQ(bytes.substr(17, 2), cp("│▓"));
    Letter back;
    ASSERT_TRUE(read_letter(path, back));
    EXPECT_EQ(back.layout.left, 5);
    EXPECT_EQ(back.layout.right, 2);
    EXPECT_EQ(back.layout.width, 73);
    EXPECT_EQ(back.layout.lines, 60);
    EXPECT_EQ(back.layout.top, 3);
    EXPECT_EQ(back.layout.bottom, 4);
    EXPECT_EQ(back.text, "Texto\r\n");
    EXPECT_EQ(letter_bytes(back), bytes);
}

TEST(Merge, EveryMarkFormOnePassAndCleanValues) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Nome", "Ana Souza"}, {"Logradouro", "Rua \xAE" "Nome\xAF"}, {"CEP", "01001-000"}, {"Agen/Conta", "Ag. 1"}};
    struct Case {
        std::string text, merged;
    };
    for (const Case& c : std::vector<Case>{
             {"Cara \xAE" "Nome\xAF, \xAE" "Nome\xAF!", "Cara Ana Souza, Ana Souza!"},  // twice, twice
             {"Cara \xAB" "Nome\xBB.", "Cara Ana Souza."},                                // Windows bytes
             {"Cara \xC2\xAB" "Nome\xC2\xBB.", "Cara Ana Souza."},                        // UTF-8
             {"End: \xAE" "Logradouro\xAF", "End: Rua \xAE" "Nome\xAF"},                  // never merged again
             {"\xAE" "nome\xAF \xAE" "Agen/Conta\xAF", "Ana Souza Ag. 1"},                // any case, odd names
             {"\xAE" "Desconhecido\xAF e \xAE" "Nome", "\xAE" "Desconhecido\xAF e \xAE" "Nome"},
             {"\xAE" "Nome\r\n\xAF", "\xAE" "Nome\r\n\xAF"}}) {
        EXPECT_EQ(merge_letter(c.text, values), c.merged) << c.text;
    }
    EXPECT_EQ(merge_letter("\xAE" "Nome\xAF", {{"Nome", "Ana\r\n\x1b[2JSouza\x07"}}), "Ana[2JSouza");
}

TEST(Merge, ValuesOfTheClientsRecord) {
    std::map<std::string, Value> rec = {{"CPF", Value("11144477735")},    {"NOMECONTR", Value("  Ana Souza  ")},
                                        {"CEP", Value("01001000")},       {"TEM_USO", Value(3600.0)},
                                        {"TAM_USO", Value(5000.0)},       {"VALOREC", Value(1234.5)},
                                        {"IMPPGRE", Value(-80.25)},       {"AGENCIA", Value("12345X")},
                                        {"CONTACO", Value(" 998877 ")},   {"DENTREGA", Value(Date::from_dmy(30, 4, 2021))}};
    const auto field = [&](std::string_view f) {
        const auto it = rec.find(std::string(f));
        return it == rec.end() ? Value() : it->second;
    };
    std::map<std::string, std::string> v;
    for (const auto& [name, value] : merge_values(field, MergeSettings{})) v[name] = value;
    EXPECT_EQ(v.size(), 43u);
    EXPECT_EQ(v["CPF"], "111.444.777-35");
    EXPECT_EQ(v["Nome"], "Ana Souza");
    EXPECT_EQ(v["CEP"], "01001-000");
    EXPECT_EQ(v["Tempo"], "1:00");
    EXPECT_EQ(v["ValorArea"], "15,00");    // 5000 / 1000 x 3
    EXPECT_EQ(v["ValorTempo"], "240,00");  // 3600 / 60 x 4
    EXPECT_EQ(v["CustoDecl"], "255,00");
    EXPECT_EQ(v["ValorCobrar"], "1.234,50");
    EXPECT_EQ(v["Imposto"], "Devolucao 80,25");
    EXPECT_EQ(v["Agen/Conta"], "Ag. 12345-X CC 998877");
    EXPECT_EQ(v["DataEntrega"], "30/04/2021");
    rec["IMPPGRE"] = Value(0.0);
    rec["TEM_USO"] = Value(60.0);
    rec["TAM_USO"] = Value(0.0);
    for (const auto& [name, value] : merge_values(field, MergeSettings{})) v[name] = value;
    EXPECT_EQ(v["Imposto"], "Isento ");
    EXPECT_EQ(v["CustoDecl"], "120,00");  // raised to the minimum
}

TEST(Printing, LinesWrapAtTheWidthAndPagesKeepTheirMargins) {
    Letter l;
    l.layout.left = 3;
    l.layout.width = 10;
    l.layout.lines = 6;
    l.layout.top = 2;
    l.layout.bottom = 1;  // three lines a page
    l.text = "um dois tres quatro\r\n\r\ncinco\tseis\r\n";
    EXPECT_EQ(wrap_letter(l), (std::vector<std::string>{"um dois", "tres", "quatro", "", "cinco", "seis"}));
    std::string sink;
    reports::PrintFile out;
    out.to_memory(&sink);
    EXPECT_EQ(IMPR_EDT(out, l), 5);
    const std::string one = "\r\n\r\n   um dois\r\n   tres\r\n   quatro\x0c\r\r\n\r\n\r\n   cinco\r\n   seis";
    EXPECT_EQ(sink, one);
    // The next client's letter starts on a new sheet.
    (void)IMPR_EDT(out, l);
    EXPECT_EQ(sink, one + "\x0c\r" + one);
}

TEST(Editing, TypingWrapsAtTheWidthAndKeysEditTheLines) {
    Letter start = new_letter();
    start.layout.width = 12;
    LetterText t(start);
    t.type_text("Prezado senhor cliente");
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"Prezado", "senhor", "cliente"}));
    EXPECT_EQ(t.row, 2);
    EXPECT_EQ(t.col, 7);
    t.enter();
    t.type_text("ok");
    t.tab();
    EXPECT_EQ(t.lines()[3], "ok  ");
    t.home();
    t.backspace();  // joins with the line above
    EXPECT_EQ(t.lines().size(), 3u);
    EXPECT_EQ(t.lines()[2], "clienteok  ");
    EXPECT_TRUE(t.modified);
    t.row = 0;
    t.col = 0;
    EXPECT_TRUE(t.find("SENHOR"));
    EXPECT_EQ(t.row, 1);
    EXPECT_FALSE(t.find("nada"));
    EXPECT_EQ(t.letter().text, "Prezado\r\nsenhor\r\nclienteok  \r\n");
}

TEST_F(Letters, SavingAnUnchangedTextWritesNothing) {
    LetterText t(new_letter());
    const std::string path = store::join_path(folder(), "NOVA.TXT");
    EXPECT_FALSE(EDITWRITE(op, path, t));
    EXPECT_TRUE(op.saw(cp("O arquivo não foi modificado. Não será gravado.")));
    EXPECT_FALSE(fs::exists(path));
    t.type_text("Oi");
    EXPECT_TRUE(EDITWRITE(op, path, t));
    EXPECT_TRUE(op.saw(cp("Gravação OK")));
    EXPECT_EQ(parse_letter(file_bytes(path)).text, "Oi\r\n");
    EXPECT_FALSE(t.modified);
}

TEST_F(Letters, NamesAreMadeSafeAndFoundWithoutRegardToCase) {
    EXPECT_EQ(letter_file_name("aviso"), "aviso.txt");
    EXPECT_EQ(letter_file_name("../../etc/passwd"), "passwd.txt");
    EXPECT_EQ(letter_file_name("..\\..\\x.TXT"), "x.TXT");
    EXPECT_EQ(letter_file_name("a..b"), "a.b");
    EXPECT_EQ(letter_file_name(".."), "");
    EXPECT_EQ(letter_file_name("  "), "");
    EXPECT_EQ(reports::safe_file_name("gru\x01po/../x"), "x");
    std::ofstream(fs::path(folder()) / "Cobranca.txt") << "x";
    std::ofstream(fs::path(folder()) / "notas.TXT") << "x";
    std::ofstream(fs::path(folder()) / "grupo.grp") << "x";
    EXPECT_EQ(store::name_of(find_letter(folder(), "COBRANCA")), "Cobranca.txt");
    EXPECT_EQ(find_letter(folder(), "../COBRANCA"), find_letter(folder(), "cobranca.TXT"));
    EXPECT_EQ(find_letter(folder(), "falta"), "");
    EXPECT_EQ(letter_files(folder()), (std::vector<std::string>{"Cobranca.txt", "notas.TXT"}));
}

TEST_F(Letters, GroupFilesAreReadLineByLine) {
    const std::string path = store::join_path(folder(), "CLIENTES.GRP");
    std::ofstream(path, std::ios::binary) << "\"11144477735\"\r\n22233344405\n\"12345678900\"\r\n\r\n \"33344455508\" \n";
    int refused = -1;
    EXPECT_EQ(reports::read_group(path, &refused),
              (std::vector<std::string>{"11144477735", "22233344405", "33344455508"}));
    EXPECT_EQ(refused, 1);
    ASSERT_TRUE(reports::write_group(path, {"11144477735"}));
    EXPECT_EQ(file_bytes(path), "\"11144477735\"\r\n");
}

}  // namespace
}  // namespace tarvo::utilities::test
