// Fee boletos: the remittance records checked field by field against the collecting bank's
// published 400-column layout (Itaú, "Cobrança CNAB 400", remessa: header 0, detail 1,
// trailer 9), the remittance file's name and its letters, the waiting boletos removed only
// after the file is in place, payers not registered, and the bank reference numbers
// reserved so that two terminals never issue the same one.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cp850.h"
#include "store/names.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/boleto.h"

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;

// One field of the bank's layout: first and last column (1-based, as the bank numbers
// them), its kind (N numeric: digits only, zero-filled; X alphanumeric: plain upper-case
// ASCII) and the content expected.
struct BankField {
    int from, to;
    char kind;
    std::string expected;
    const char* what;
};

// Checks that the fields tile the record from column 1 to 400 and that each holds what it
// should.
void check_record(const std::string& record, const std::vector<BankField>& fields) {
    ASSERT_EQ(record.size(), 400u);
    int next = 1;
    for (const BankField& f : fields) {
        SCOPED_TRACE(std::string(f.what) + " " + std::to_string(f.from) + "-" + std::to_string(f.to));
        ASSERT_EQ(f.from, next) << "the layout table leaves a gap or overlaps";
        ASSERT_EQ(int(f.expected.size()), f.to - f.from + 1) << "the expected value has the wrong length";
        const std::string got = record.substr(std::size_t(f.from - 1), std::size_t(f.to - f.from + 1));
        EXPECT_EQ(got, f.expected);
        for (char c : got) {
            if (f.kind == 'N') EXPECT_TRUE(c >= '0' && c <= '9') << got;
            else EXPECT_TRUE(c >= 0x20 && c <= 0x7E && !(c >= 'a' && c <= 'z')) << got;
        }
        next = f.to + 1;
    }
    EXPECT_EQ(next, 401);
}

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }
std::string zeros(int n) { return std::string(std::size_t(n), '0'); }
std::string left(const std::string& s, int n) { return s + blanks(n - int(s.size())); }

BankSettings office() {
    BankSettings s;
    s.BOL_AGENCI = "1234";
    s.BOL_CONTA = "567890";
    s.BOL_NOME = cp("Escritório Contábil Ação");
    s.BOL_CNPJ = "11222333000181";
    s.BOL_CARTEI = "109";
    s.BOL_NOSNRO = 1;
    return s;
}

Payer payer() {
    Payer p;
    p.found = true;
    p.TIPOEND = "Avenida";
    p.ENDERECO = cp("São João da Boa Vista e Adjacências");
    p.NUMERO = "1500";
    p.BAIRRO = cp("Jardim Paulistano");
    p.CEP = "01452-000";
    p.MUNICIPIO = cp("São José dos Campos");
    p.UF = "SP";
    return p;
}

TEST(Remittance, HeaderFollowsTheBanksLayout) {
    const std::string r = remittance_header(office(), Date::from_dmy(9, 3, 2021));
    check_record(r, {{1, 1, 'N', "0", "tipo de registro"},
                     {2, 2, 'N', "1", "operacao"},
                     {3, 9, 'X', "REMESSA", "literal de remessa"},
                     {10, 11, 'N', "01", "codigo do servico"},
                     {12, 26, 'X', left("COBRANCA", 15), "literal de servico"},
                     {27, 30, 'N', "1234", "agencia"},
                     {31, 32, 'N', "00", "zeros"},
                     {33, 37, 'N', "56789", "conta"},
                     {38, 38, 'N', "0", "DAC"},
                     {39, 46, 'X', blanks(8), "brancos"},
                     {47, 76, 'X', left("ESCRITORIO CONTABIL ACAO", 30), "nome da empresa"},
                     {77, 79, 'N', "341", "codigo do banco"},
                     {80, 94, 'X', left("BANCO ITAU SA", 15), "nome do banco"},
                     {95, 100, 'N', "090321", "data de geracao"},
                     {101, 394, 'X', blanks(294), "brancos"},
                     {395, 400, 'N', "000001", "numero sequencial"}});
}

TEST(Remittance, DetailFollowsTheBanksLayout) {
    Boleto b;
    b.NRODOCUM = 42;
    b.NOSSONRO = 1234567;
    b.DATADOC = Date::from_dmy(31, 3, 2021);
    b.VALORDOC = 1234.56;
    b.NOMESAC = cp("José da Conceição");
    b.CPFSAC = "11144477735";
    const std::string r = remittance_detail(office(), b, payer(), Date::from_dmy(9, 3, 2021), 2);
    check_record(r, {{1, 1, 'N', "1", "tipo de registro"},
                     {2, 3, 'N', "02", "codigo de inscricao (CNPJ)"},
                     {4, 17, 'N', "11222333000181", "numero de inscricao"},
                     {18, 21, 'N', "1234", "agencia"},
                     {22, 23, 'N', "00", "zeros"},
                     {24, 28, 'N', "56789", "conta"},
                     {29, 29, 'N', "0", "DAC"},
                     {30, 33, 'X', blanks(4), "brancos"},
                     {34, 37, 'N', "0000", "instrucao/alegacao a cancelar"},
                     {38, 62, 'X', blanks(25), "uso da empresa"},
                     {63, 70, 'N', "01234567", "nosso numero"},
                     {71, 83, 'N', zeros(13), "quantidade de moeda"},
                     {84, 86, 'N', "109", "numero da carteira"},
                     {87, 107, 'X', blanks(21), "uso do banco"},
                     {108, 108, 'X', "I", "codigo da carteira"},
                     {109, 110, 'N', "01", "codigo de ocorrencia (remessa)"},
                     {111, 120, 'X', left("00042", 10), "numero do documento"},
                     {121, 126, 'N', "310321", "vencimento"},
                     {127, 139, 'N', "0000000123456", "valor do titulo"},
                     {140, 142, 'N', "341", "codigo do banco"},
                     {143, 147, 'N', "00000", "agencia cobradora"},
                     {148, 149, 'X', "17", "especie"},
                     {150, 150, 'X', "N", "aceite"},
                     {151, 156, 'N', "090321", "data de emissao"},
                     {157, 158, 'X', "00", "instrucao 1"},
                     {159, 160, 'X', "00", "instrucao 2"},
                     {161, 173, 'N', zeros(13), "juros de 1 dia"},
                     {174, 179, 'N', zeros(6), "desconto ate"},
                     {180, 192, 'N', zeros(13), "valor do desconto"},
                     {193, 205, 'N', zeros(13), "valor do IOF"},
                     {206, 218, 'N', zeros(13), "abatimento"},
                     {219, 220, 'N', "01", "codigo de inscricao do pagador (CPF)"},
                     {221, 234, 'N', "00011144477735", "numero de inscricao do pagador"},
                     {235, 264, 'X', left("JOSE DA CONCEICAO", 30), "nome do pagador"},
                     {265, 274, 'X', blanks(10), "brancos"},
                     {275, 314, 'X', left("AVENI SAO JOAO DA BOA VISTA E ADJ 1500", 40), "logradouro"},
                     {315, 326, 'X', "JARDIM PAULI", "bairro"},
                     {327, 334, 'N', "01452000", "CEP"},
                     {335, 349, 'X', "SAO JOSE DOS CA", "cidade"},
                     {350, 351, 'X', "SP", "estado"},
                     {352, 381, 'X', blanks(30), "sacador/avalista"},
                     {382, 385, 'X', blanks(4), "brancos"},
                     {386, 391, 'N', zeros(6), "data de mora"},
                     {392, 393, 'N', "00", "prazo"},
                     {394, 394, 'X', " ", "brancos"},
                     {395, 400, 'N', "000002", "numero sequencial"}});
}

TEST(Remittance, TrailerFollowsTheBanksLayout) {
    check_record(remittance_trailer(7), {{1, 1, 'N', "9", "tipo de registro"},
                                         {2, 394, 'X', blanks(393), "brancos"},
                                         {395, 400, 'N', "000007", "numero sequencial"}});
}

TEST(Remittance, OfficeIdentifiedByCnpjOrCpfAndCentsInThirteenDigits) {
    Boleto b;
    b.NOSSONRO = 1;
    b.DATADOC = Date::from_dmy(1, 4, 2021);
    b.CPFSAC = "11144477735";
    struct Case {
        std::string cnpj, cpf;
        double amount;
        std::string start, cents;
    };
    for (const Case& c : std::vector<Case>{{"11222333000181", "", 0.01, "10211222333000181", "0000000000001"},
                                           {"", "11144477735", 150.5, "10100011144477735", "0000000015050"},
                                           {"", "11144477735", 99999999.99, "10100011144477735", "0009999999999"}}) {
        BankSettings s = office();
        s.BOL_CNPJ = c.cnpj;
        s.BOL_CPF = c.cpf;
        b.VALORDOC = c.amount;
        const std::string r = remittance_detail(s, b, payer(), Date::from_dmy(1, 3, 2021), 2);
        EXPECT_EQ(r.substr(0, 17), c.start);
        EXPECT_EQ(r.substr(126, 13), c.cents);
    }
}

TEST(Remittance, TextsAreFoldedAndStrippedOfControls) {
    EXPECT_EQ(cnab_text(cp("Ação\tçÉ") + "\x01", 8), "ACAO CE ");
    EXPECT_EQ(cnab_text("longer than the field", 6), "LONGER");
    EXPECT_EQ(cnab_digits("01452-000", 8), "01452000");
    EXPECT_EQ(cnab_digits("", 8), "00000000");
}

TEST(Boletos, ChecksInTheirOrder) {
    const Date today = Date::from_dmy(10, 3, 2021);
    Boleto ok;
    ok.CPFSAC = "11144477735";
    ok.VALORDOC = 10;
    ok.DATADOC = today;
    ok.NRODOCUM = 1;
    ok.NOSSONRO = 1;
    EXPECT_EQ(boleto_fault(ok, today), "");
    struct Case {
        std::function<void(Boleto&)> spoil;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {[](Boleto& b) { b.CPFSAC = "", b.VALORDOC = 0; }, "Preencha o CPF do Sacado"},
             {[](Boleto& b) { b.CPFSAC = "11144477700"; }, cp("CPF do Sacado inválido")},
             {[](Boleto& b) { b.VALORDOC = 0, b.DATADOC = Date(); }, "Preencha o Valor do boleto"},
             {[&](Boleto& b) { b.DATADOC = today - 1, b.NRODOCUM = 0; }, cp("Data em branco ou inválida ")},
             {[](Boleto& b) { b.NRODOCUM = 0, b.NOSSONRO = 0; }, "Preencha o nro interno do documento"},
             {[](Boleto& b) { b.NOSSONRO = 0; }, cp("Preencha o nro de referência do Banco")}}) {
        Boleto b = ok;
        c.spoil(b);
        EXPECT_EQ(boleto_fault(b, today), c.message);
    }
}

class BoletoTables : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        ASSERT_TRUE(write_bank_settings(access, op, office()));
        add(9, {{"CPF", Value(std::string(kAna))}, {"NOMECONTR", Value("Ana Souza")}, {"TIPOEND", Value("Rua")},
                {"ENDERECO", Value("das Flores")}, {"NUMERO", Value("10")}, {"BAIRRO", Value("Centro")},
                {"CEP", Value("01001000")}, {"MUNICIPIO", Value("Santos")}, {"UF", Value("SP")},
                {"VALOREC", Value(350.0)}, {"IMPRE", Value("S")}});
        add(9, {{"CPF", Value(std::string(kBia))}, {"NOMECONTR", Value("Bia Lima")}, {"ENDERECO", Value("Outra")},
                {"VALOREC", Value(200.0)}, {"IMPRE", Value("S")}});
        add(9, {{"CPF", Value(std::string(kCai))}, {"NOMECONTR", Value("Caio")}, {"VALOREC", Value(0.0)},
                {"IMPRE", Value("S")}});
    }

    Boleto boleto(const char* cpf, double amount, long number) {
        Boleto b;
        b.CPFSAC = cpf;
        b.NOMESAC = "SACADO";
        b.VALORDOC = amount;
        b.DATADOC = kToday + 10;
        b.NRODOCUM = number;
        b.NOSSONRO = number;
        return b;
    }

    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> records(const std::string& path) {
        const std::string bytes = read(path);
        std::vector<std::string> out;
        for (std::size_t at = 0; at < bytes.size(); at += 402) {
            EXPECT_EQ(bytes.substr(at + 400, 2), "\r\n");
            out.push_back(bytes.substr(at, 400));
        }
        EXPECT_EQ(bytes.size() % 402, 0u);
        return out;
    }

    const Date kToday = Date::from_dmy(9, 3, 2021);
    static constexpr const char* kAna = "11144477735";
    static constexpr const char* kBia = "22233344405";
    static constexpr const char* kCai = "33344455560";
    static constexpr const char* kNobody = "52998224725";
};

TEST_F(BoletoTables, TwoFilesOnOneDayGetAAndBAndTheTableIsEmptiedAfterEach) {
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kAna, 350, 1)), 1);
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kBia, 200.10, 2)), 2);
    const std::string first = GERA_BOLETO(access, op, kToday, {});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(store::name_of(first), "C210309A.txt");
    const std::vector<std::string> recs = records(first);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].substr(0, 1), "0");
    EXPECT_EQ(recs[1].substr(274, 40), "RUA   " + left("DAS FLORES", 27) + " " + left("10", 6));
    EXPECT_EQ(recs[2].substr(126, 13), "0000000020010");
    EXPECT_EQ(recs[3].substr(394, 6), "000004");
    EXPECT_TRUE(op.saw("Arquivo C210309A.txt gerado com sucesso."));
    EXPECT_TRUE(waiting_boletos(access).empty());
    EXPECT_FALSE(any_boleto_to_edit(access, op));
    EXPECT_TRUE(op.saw(cp("Sem boletos para editar. Use essa opcão apenas para alterar valor")));

    ASSERT_EQ(UNICO_BOL(access, op, boleto(kAna, 10, 3)), 3);
    const std::string second = GERA_BOLETO(access, op, kToday, {});
    EXPECT_EQ(store::name_of(second), "C210309B.txt");
    EXPECT_EQ(records(second).size(), 3u);
    // Nothing waiting: no file.
    EXPECT_EQ(GERA_BOLETO(access, op, kToday, {}), "");
    EXPECT_TRUE(op.saw(cp("=Não existe boleto cadastrado para ser gerado o arquivo.")));
}

TEST_F(BoletoTables, TheTwentySeventhFileOfADayIsRefusedAndTheBoletosWait) {
    const fs::path folder(access.settings.install_folder);
    for (char c = 'A'; c <= 'Z'; ++c) std::ofstream(folder / (std::string("c210309") + c + ".TXT")) << "x";
    ASSERT_TRUE(fs::exists(fs::path(access.settings.install_folder) / "c210309Z.TXT"));
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kAna, 350, 1)), 1);
    EXPECT_EQ(GERA_BOLETO(access, op, kToday, {}), "");
    EXPECT_TRUE(op.saw("26 arquivos"));
    EXPECT_EQ(waiting_boletos(access).size(), 1u);
}

TEST_F(BoletoTables, APayerRegisteredNowhereIsNotSentAndWaits) {
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kNobody, 50, 1)), 1);
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kBia, 20, 2)), 2);
    const std::string path = GERA_BOLETO(access, op, kToday, {});
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> recs = records(path);
    ASSERT_EQ(recs.size(), 3u);  // header, Bia, trailer
    EXPECT_EQ(recs[1].substr(220, 14), "00022233344405");
    EXPECT_TRUE(op.saw("529.982.247-25"));
    const std::vector<Boleto> left_waiting = waiting_boletos(access);
    ASSERT_EQ(left_waiting.size(), 1u);
    EXPECT_EQ(left_waiting[0].CPFSAC, kNobody);
}

TEST_F(BoletoTables, APayerInAnotherFolderIsFound) {
    const fs::path other = root / "other";
    fs::create_directories(other);
    {
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = other.string();
        ::tarvo::test::append_record(a.settings, 9, {{"CPF", Value(std::string(kNobody))}, {"ENDERECO", Value("Longe")}});
    }
    const Payer p = find_payer(access, op, kNobody, {access.settings.data_folder, other.string()});
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.ENDERECO, "Longe");
    EXPECT_FALSE(find_payer(access, op, kNobody, {}).found);
}

TEST_F(BoletoTables, TwoTerminalsNeverIssueTheSameReferenceNumber) {
    // Both terminals offered BOL_NOSNRO (1) as the number; the second to record gets the next.
    ScriptedOperator op2;
    store::Access other(op2);
    other.settings = access.settings;
    other.settings.terminal = "01";
    EXPECT_EQ(UNICO_BOL(access, op, boleto(kAna, 1, 1)), 1);
    EXPECT_EQ(UNICO_BOL(other, op2, boleto(kBia, 2, 1)), 2);
    EXPECT_TRUE(op2.saw(cp("já foi usado")));
    EXPECT_EQ(read_bank_settings(access).BOL_NOSNRO, 3);
    // A number typed ahead is kept and moves the next one on.
    EXPECT_EQ(UNICO_BOL(other, op2, boleto(kBia, 2, 10)), 10);
    EXPECT_EQ(read_bank_settings(access).BOL_NOSNRO, 11);
    other.close_all();
    std::vector<long> numbers;
    for (const Boleto& b : waiting_boletos(access)) numbers.push_back(b.NOSSONRO);
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 10}));
}

TEST_F(BoletoTables, MarkedClientsWithAFeeGetOneBoletoEach) {
    EXPECT_EQ(boletos_for_marked(access, op, 100, 5, kToday), 2);
    EXPECT_TRUE(op.saw("  2 boletos gerados"));
    const std::vector<Boleto> b = waiting_boletos(access);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].CPFSAC, kAna);
    EXPECT_EQ(b[0].NRODOCUM, 100);
    EXPECT_EQ(b[0].NOSSONRO, 5);
    EXPECT_EQ(b[0].DATADOC, kToday);
    EXPECT_EQ(b[1].NOSSONRO, 6);
    EXPECT_NEAR(b[1].VALORDOC, 200.0, 0.001);
    EXPECT_EQ(read_bank_settings(access).BOL_NOSNRO, 7);
}

TEST_F(BoletoTables, SettingsWithoutAnAccountAreRefused) {
    BankSettings s = office();
    s.BOL_CONTA = "";
    ASSERT_TRUE(write_bank_settings(access, op, s));
    ASSERT_EQ(UNICO_BOL(access, op, boleto(kAna, 350, 1)), 1);
    EXPECT_EQ(GERA_BOLETO(access, op, kToday, {}), "");
    EXPECT_TRUE(op.saw("Configure a conta"));
    EXPECT_EQ(waiting_boletos(access).size(), 1u);
}

}  // namespace
}  // namespace tarvo::utilities::test
