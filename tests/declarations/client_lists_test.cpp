#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "data/embedded.h"
#include "declarations/client_lists.h"
#include "store/access.h"
#include "store/shipped.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "tests/support/terminal_folders.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

struct Client {
    const char* cpf;
    const char* name;
    int status;
    const char* rural;
    const char* padrao;
    const char* receipt;
    double imppgre;
};

// Five clients written out, and twenty more "CLIENTE nn".
const Client kClients[] = {
    {"11144477735", "MARIA DA SILVA", 7, "S", "S", "123456789012", -1500.25},
    {"22233344405", "JOSE DE SOUZA", 2, "N", "N", "", 3000},
    {"33344455500", "ANA PAULA COSTA", 12, "N", "S", "000000000123", 0},
    {"44455566600", "CARLOS SILVEIRA", 1, "S", "N", "", 0},
    {"12345678909", "BEATRIZ LIMA", 7, "N", "S", "000000000999", 100},
};

class ClientListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "clients");
        std::vector<store::CsvSource> status;
        for (const EmbeddedFile& f : embedded_data_files())
            if (f.name == "STATUS.csv") status.push_back({std::string(f.name), f.content});
        ASSERT_TRUE(store::install_shipped_tables(access.settings.install_folder, status).errors.empty());

        ASSERT_TRUE(access.ABERTURA(9));
        store::Table& t = access.area(9);
        for (const Client& c : kClients) add(t, c.cpf, c.name, c.status, c.rural, c.padrao, c.receipt, c.imppgre);
        for (int k = 1; k <= 20; ++k)
            add(t, STRZERO(60000000000.0 + k, 11), "CLIENTE " + STRZERO(k, 2), k % 12 + 1, "N", k % 2 ? "S" : "N",
                k % 2 ? "" : "00000000" + STRZERO(k, 4), 0);
        // The details of the first client.
        ASSERT_TRUE(t.seek(Value(std::string("11144477735"))));
        ASSERT_TRUE(t.lock_record());
        const std::pair<const char*, Value> details[] = {
            {"CODACESSO", Value("123456789012")},
            {"SENACESSO", Value("segredo")},
            {"NASCIMENTO", Value(Date::from_dmy(10, 5, 1960))},
            {"TITULO", Value("1234567890123")},
            {"CPFCONJU", Value("22233344405")},
            {"EBRASIL", Value("S")},
            {"EXTERIOR", Value("N")},
            {"RETIFICA", Value("N")},
            {"NRORECIBO", Value("111111111111")},
            {"RECIBOANT", Value("222222222222")},
            {"BANCO", Value("001")},
            {"AGENCIA", Value("12345X")},
            {"CONTACO", Value("1234567890123AB")},
            {"TIPOEND", Value("RUA")},
            {"ENDERECO", Value("DAS FLORES")},
            {"NUMERO", Value("100")},
            {"COMPLEM", Value("APTO 12")},
            {"BAIRRO", Value("CENTRO")},
            {"CEP", Value("01310100")},
            {"UF", Value("SP")},
            {"CODMUNI", Value("7107")},
            {"MUNICIPIO", Value(cp("SÃO PAULO"))},
            {"CODPAIS", Value("105")},
            {"CODEMB", Value("000")},
            {"DDDTEL", Value("0011")},
            {"TELEFO", Value("987654321")},
            {"DDDFAX", Value("0011")},
            {"NROFAX", Value("33334444")},
            {"EMAIL", Value("maria@exemplo.com.br")},
        };
        for (const auto& [field, value] : details) t.put(field, value);
        t.unlock();
        t.set_order(1);
        t.go_top();
    }
    void TearDown() override {
        access.close_all();
        fs::remove_all(root);
    }

    static void add(store::Table& t, const std::string& cpf, const std::string& name, int status, const char* rural,
                    const char* padrao, const std::string& receipt, double imppgre) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(cpf));
        t.put("NOMECONTR", Value(name));
        t.put("ESTATUS", Value(double(status)));
        t.put("TEMRURAL", Value(std::string(rural)));
        t.put("USAPADRAO", Value(std::string(padrao)));
        t.put("RECIBOATU", Value(receipt));
        t.put("IMPPGRE", Value(imppgre));
        t.put("NOMEAG", Value(std::string("OPERADOR 1")));
        t.unlock();
    }

    // The screen as UTF-8 rows each time F12 is read (the lists ignore F12, the details
    // window closes on it).
    void capture_on_f12() {
        ui.input.add_after_key_hook([this](int key) {
            if (key != keys::kF12) return;
            std::vector<std::string> rows;
            for (int y = 0; y < 25; ++y) rows.push_back(cp850_to_utf8(ui.screen.bytes(y, 0, 80)));
            shots.push_back(rows);
        });
    }
    static bool has(const std::vector<std::string>& rows, const std::string& text) {
        for (const auto& r : rows)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path root;
    HeadlessBackend backend;
    Ui ui{backend};
    ScriptedOperator op;
    store::Access access{op};
    ClientLists lists{ui, access};
    std::vector<std::vector<std::string>> shots;
};

}  // namespace

TEST_F(ClientListsTest, FullListShowsEveryColumnAndTheTotals) {
    capture_on_f12();
    std::vector<ScriptItem> script = {keys::kF12};
    for (int k = 0; k < 16; ++k) script.push_back(keys::kRight);
    script.push_back(keys::kF12);
    script.push_back(keys::kEsc);
    backend.script(script);
    EXPECT_FALSE(GERAL1(lists));
    ASSERT_EQ(shots.size(), 2u);
    const auto& s = shots[0];
    EXPECT_NE(s[2].find("F1- Ordena pelo nome Nro F2 - Ordena pelo Número"), std::string::npos) << s[2];
    EXPECT_EQ(s[3].substr(0, s[3].find("Impo")), "│Nome do Contribuinte    │CPF           │Descrição    │RUX│Sim│");
    // First in CPF order.
    EXPECT_EQ(s[5].substr(0, s[5].find("│    -1.500,25")),
              "│MARIA DA SILVA          │111.444.777-35│Enviada IRPF │S  │S  ");
    EXPECT_EQ(s[6].substr(0, 60).find("│123.456.789-09│Enviada IRPF"), std::string("│BEATRIZ LIMA            ").size());
    EXPECT_EQ(s[21],
              "│25 Decla. 13 Entregues 52% Simples 48% Compl 2 RUX 13 simp. 12 comp." + std::string(10, ' ') + "│");
    // Scrolled right: the name stays, the last columns show.
    const auto& r = shots[1];
    EXPECT_EQ(r[3].substr(0, r[3].find("│", 3) + 3), "│Nome do Contribuinte    │");
    EXPECT_EQ(r[3].find("Descrição"), std::string::npos);
    for (const char* heading : {"Renda Var.", "Sobra", "Operador"})
        EXPECT_NE(r[3].find(heading), std::string::npos) << heading;
    EXPECT_NE(r[5].find("OPERADOR 1"), std::string::npos);
    EXPECT_EQ(r[21], s[21]);
}

TEST_F(ClientListsTest, ShortListWhileTheNameIsTyped) {
    capture_on_f12();
    access.area(9).set_order(kClientNameOrder);
    ASSERT_TRUE(access.area(9).seek(Value(std::string("CL")), true));  // the nearest name
    backend.script({keys::kF12, keys::kEnter});
    EXPECT_TRUE(GERAL(lists, 1));
    ASSERT_EQ(shots.size(), 1u);
    const auto& s = shots[0];
    EXPECT_EQ(s[3].substr(0, s[3].find("CPF")), "│Nome do Contribuinte" + std::string(30, ' ') + "│");
    EXPECT_NE(s[3].find("│status"), std::string::npos);
    EXPECT_EQ(s[5].substr(0, s[5].find("│600.000.000-01")), "│CLIENTE 01" + std::string(40, ' '));
    EXPECT_FALSE(has(s, "Decla."));  // no totals
    EXPECT_EQ(trim(lists.NOMECONTR), "CLIENTE 01");
    EXPECT_EQ(lists.CPF, "60000000001");
    EXPECT_EQ(access.area(9).order(), kClientNameOrder);  // the register's order is kept
}

TEST_F(ClientListsTest, TypingJumpsAndEnterTakesTheClient) {
    int shown = 0;
    lists.show_client = [&] { ++shown; };
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        const char* cpf;
    };
    const std::vector<Case> cases = {
        {"letters in name order", {"car", keys::kEnter}, "44455566600"},
        {"a longer name", {"CLIENTE 1", keys::kEnter}, "60000000010"},
        {"digits in CPF order", {"222", keys::kEnter}, "22233344405"},
        {"nearest CPF", {"5", keys::kEnter}, "60000000001"},
        {"F3 status order", {keys::kF3, keys::kCtrlPgUp, keys::kEnter}, "44455566600"},
        {"F1 name order", {keys::kF1, keys::kCtrlPgDn, keys::kEnter}, "11144477735"},
        {"F2 CPF order", {keys::kF1, keys::kF2, keys::kCtrlPgDn, keys::kEnter}, "60000000020"},
        {"Down after a jump", {"beat", keys::kDown, keys::kEnter}, "44455566600"},
    };
    int taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access.area(9).set_order(kClientCpfOrder);
        access.area(9).go_top();
        backend.script(c.keys);
        EXPECT_TRUE(GERAL5(lists));
        ++taken;
        EXPECT_EQ(lists.CPF, c.cpf);
        EXPECT_EQ(shown, taken);
        EXPECT_EQ(access.area(9).order(), kClientCpfOrder);
    }
    // Esc takes nothing.
    lists.CPF = "99999999999";
    backend.script({"jo", keys::kEsc});
    EXPECT_FALSE(GERAL4(lists));
    EXPECT_EQ(lists.CPF, "99999999999");
    EXPECT_EQ(shown, taken);
}

TEST_F(ClientListsTest, DetailsShowEveryFieldWithItsPicture) {
    capture_on_f12();
    store::Table& t = access.area(9);
    ASSERT_TRUE(t.seek(Value(std::string("11144477735"))));
    const std::string before = ui.screen.dump();
    backend.script({keys::kF12});
    MOS_DETAL(ui, t);
    EXPECT_EQ(ui.screen.dump(), before);  // any key closed it
    ASSERT_EQ(shots.size(), 1u);
    const auto& s = shots[0];
    EXPECT_NE(s[3].find("Detalhes"), std::string::npos);
    for (const char* text : {"CPF: 111.444.777-35",
                             "Código de acesso: ********",
                             "Senha: ********",
                             "Idade: 60",
                             "Nome: MARIA DA SILVA",
                             "Nascimento: 10/05/1960",
                             "Título de eleitor: 12345678901-23",
                             "CPF do cônjuge: 222.333.444-05",
                             "Residente no Brasil: S",
                             "Retificadora: N",
                             "primeiro: 111111111111",
                             "atual: 123456789012",
                             "anterior: 222222222222",
                             "Banco: 001",
                             "Agência: 12345-X",
                             "Conta: 1234567890123-AB",
                             "Endereço: RUA DAS FLORES, 100 APTO 12",
                             "CEP: 01310-100",
                             "UF: SP",
                             "Município: 7107 SÃO PAULO",
                             "País: 105",
                             "Consulado: 000",
                             "Telefone: 0011 98765-4321",
                             "Fax: 0011 3333-4444",
                             "E-mail: maria@exemplo.com.br"})
        EXPECT_TRUE(has(s, text)) << text;
    EXPECT_FALSE(has(s, "segredo"));  // the e-CAC password never shows

    // F6 in a list shows the client under the cursor.
    shots.clear();
    t.go_top();
    backend.script({keys::kDown, keys::kF6, keys::kF12, keys::kEsc});
    GERAL1(lists);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(has(shots[0], "Detalhes"));
    EXPECT_TRUE(has(shots[0], "CPF: 123.456.789-09"));
}

TEST_F(ClientListsTest, RuralFilterToggles) {
    capture_on_f12();
    backend.script({keys::kF12, keys::kCtrlPgDn, keys::kEnter});
    EXPECT_TRUE(SO_RUX(lists));
    EXPECT_TRUE(lists.rux_only);
    EXPECT_EQ(lists.CPF, "44455566600");  // the last rural client in CPF order
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(has(shots[0], "2 Decla. 1 Entregues 50% Simples 50% Compl 2 RUX 1 simp. 1 comp."));
    EXPECT_FALSE(has(shots[0], "JOSE DE SOUZA"));

    backend.script({keys::kF12, keys::kEsc});
    EXPECT_FALSE(SO_RUX(lists));
    EXPECT_FALSE(lists.rux_only);
    EXPECT_TRUE(has(shots[1], "25 Decla."));
}

TEST_F(ClientListsTest, FolderListPicksAFolder) {
    ASSERT_TRUE(access.ABERTURA(50));
    store::Table& d = access.area(50);
    for (const char* folder : {"/home/escritorio/dados", "/dados/2021", "/dados/2020"}) {
        ASSERT_TRUE(d.append_blank());
        d.put("DIRETOR", Value(std::string(folder)));
        d.put("SELEC", Value(std::string("N")));
        d.unlock();
    }
    backend.script({"/da", keys::kDown, keys::kEnter});
    EXPECT_EQ(MOS_DIR(ui, access), "/dados/2021");
    backend.script({keys::kEsc});
    EXPECT_EQ(MOS_DIR(ui, access), "");
}
