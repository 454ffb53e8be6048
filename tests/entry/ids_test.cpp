#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/cp850.h"
#include "core/operator.h"
#include "entry/id_valid.h"
#include "core/ids.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/read.h"
#include "ui/screen_operator.h"
#include "ui/ui.h"

using namespace tarvo;

namespace {

struct IdCase {
    const char* name;
    std::function<bool(Operator&)> check;
    bool accepted;
    const char* error;  // UTF-8; nullptr: no message at all
};

}  // namespace

// Every check: whether it accepts, and the one error box it shows (or none).
TEST(Ids, ChecksAcceptRefuseAndExplain) {
    std::string name(53, 'X');
    std::string renavam_short = "639884962", renavam_bad = "00639884963", renavam_blank = "   ";
    std::string payer = "11222333000181    ";
    const std::vector<IdCase> cases = {
        // CPF, mode 0.
        {"CPF right", [](Operator& op) { return VAL_CPF(op, "11144477735", true); }, true, nullptr},
        {"CPF wrong digits show the right ones", [](Operator& op) { return VAL_CPF(op, "11144477736", true); }, false,
         "ATENÇÃO! CPF 111.444.777-36 está incorreto. \nO dígito para esse número é:35"},
        {"CPF typed with punctuation", [](Operator& op) { return VAL_CPF(op, "111.444.777-35", true); }, true, nullptr},
        {"CPF repeated digits pass when they fit", [](Operator& op) { return VAL_CPF(op, "00000000000", true); }, true,
         nullptr},
        {"CPF incomplete", [](Operator& op) { return VAL_CPF(op, "12345678   ", true); }, false,
         "ATENÇÃO! CPF está incompleto."},
        {"CPF without check digits", [](Operator& op) { return VAL_CPF(op, "111444777  ", false); }, false,
         "ATENÇÃO! CPF 111444777 está incorreto. \nO dígito para esse número é:35"},
        {"CPF empty obligatory", [](Operator& op) { return VAL_CPF(op, "           ", true); }, false, nullptr},
        {"CPF empty optional", [](Operator& op) { return VAL_CPF(op, "", false); }, true, nullptr},
        // CPF, mode 1 (client selection).
        {"selection: incomplete is silent", [](Operator& op) { return VAL_CPF(op, "12345678   ", true, 1); }, false,
         nullptr},
        {"selection: wrong digits explained", [](Operator& op) { return VAL_CPF(op, "11144477736", true, 1); }, false,
         "ATENÇÃO! CPF 111.444.777-36 está incorreto. \nO dígito para esse número é:35"},
        {"selection: empty clears the name",
         [&name](Operator& op) { return VAL_CPF(op, "           ", true, 1, &name) && name == std::string(53, ' '); },
         true, nullptr},
        // CAEPF, mode 2.
        {"CAEPF right", [](Operator& op) { return VAL_CPF(op, "12345678901242", true, 2); }, true, nullptr},
        {"CAEPF digits above 99 wrap (95 + 12 = 07)",
         [](Operator& op) { return VAL_CPF(op, "18513698485707", true, 2); }, true, nullptr},
        {"CAEPF wrong", [](Operator& op) { return VAL_CPF(op, "18513698485795", true, 2); }, false,
         "ATENÇÃO! CAEPF 185.136.984.857-95 está incorreto. \nO dígito para esse número é:07"},
        {"CAEPF incomplete", [](Operator& op) { return VAL_CPF(op, "1234567890", true, 2); }, false,
         "ATENÇÃO! CAEPF está incompleto."},
        {"CAEPF empty obligatory", [](Operator& op) { return VAL_CPF(op, "", true, 2); }, false, nullptr},
        // CNPJ.
        {"CNPJ right", [](Operator& op) { return VAL_CGC(op, "11222333000181", true); }, true, nullptr},
        {"CNPJ wrong", [](Operator& op) { return VAL_CGC(op, "11222333000180", true); }, false,
         "ATENÇÃO! CNPJ 11.222.333/0001-80 está incorreto. \nO dígito para esse número é:81"},
        {"CNPJ incomplete", [](Operator& op) { return VAL_CGC(op, "1122233300", true); }, false,
         "ATENÇÃO! CNPJ está incompleto."},
        {"CNPJ empty obligatory", [](Operator& op) { return VAL_CGC(op, "  ", true); }, false, nullptr},
        {"CNPJ empty optional", [](Operator& op) { return VAL_CGC(op, "  ", false); }, true, nullptr},
        // CPF or CNPJ.
        {"CNPJ typed without punctuation", [](Operator& op) { return CPFCGC(op, "11222333000181", true); }, true,
         nullptr},
        {"CNPJ punctuated, wrong", [](Operator& op) { return CPFCGC(op, "11.222.333/0001-82", false); }, false,
         "ATENÇÃO! CNPJ 11.222.333/0001-82 está incorreto. \nO dígito para esse número é:81"},
        {"CPF in a CPF/CNPJ field", [](Operator& op) { return CPFCGC(op, "11144477736", false); }, false,
         "ATENÇÃO! CPF 111.444.777-36 está incorreto. \nO dígito para esse número é:35"},
        {"short CPF with its separators", [](Operator& op) { return CPFCGC(op, "111.444", false); }, false,
         "ATENÇÃO! CPF está incompleto."},
        {"neither CPF nor CNPJ", [](Operator& op) { return CPFCGC(op, "12345678", false); }, false,
         " Digite o CPF/CNPJ com número correto \nde dígitos, 11 para CPF e 14 para CNPJ,\n"
         "ou coloque os separadores no lugar correto.\nCPF=nnn.nnn.nnn-nn CNPJ=nn.nnn.nnn/nnnn-nn "},
        {"punctuated NIT accepted as it is", [](Operator& op) { return CPFCGC(op, "123.45678.90-9", true); }, true,
         nullptr},
        {"CPF/CNPJ empty obligatory", [](Operator& op) { return CPFCGC(op, "", true); }, false, nullptr},
        {"CPFCGC1 punctuates in place",
         [&payer](Operator& op) { return CPFCGC1(op, payer, true) && payer == "11.222.333/0001-81"; }, true, nullptr},
        // NIT.
        {"NIT right", [](Operator& op) { return VAL_NIT(op, "12345678900"); }, true, nullptr},
        {"NIT with punctuation", [](Operator& op) { return VAL_NIT(op, "120.34567.89-9"); }, true, nullptr},
        {"NIT incomplete", [](Operator& op) { return VAL_NIT(op, "1234567890"); }, false,
         "ATENÇÃO! O NIT está incompleto... "},
        {"NIT wrong", [](Operator& op) { return VAL_NIT(op, "12345678901"); }, false,
         "ATENÇÃO! NIT está\u00A0incorreto. "},
        {"NIT empty", [](Operator& op) { return VAL_NIT(op, "   "); }, true, nullptr},
        // NIRF.
        {"NIRF right", [](Operator& op) { return VENIRF(op, "12345679"); }, true, nullptr},
        {"NIRF check of 10 or 11 is 0", [](Operator& op) { return VENIRF(op, "25332040"); }, true, nullptr},
        {"NIRF wrong", [](Operator& op) { return VENIRF(op, "12345670"); }, false, "NIRF inválido"},
        {"NIRF empty", [](Operator& op) { return VENIRF(op, ""); }, true, nullptr},
        // RENAVAM.
        {"RENAVAM short is zero-padded, then right",
         [&renavam_short](Operator& op) { return VERENAVAM(op, renavam_short) && renavam_short == "00639884962"; },
         true, nullptr},
        {"RENAVAM wrong", [&renavam_bad](Operator& op) { return VERENAVAM(op, renavam_bad); }, false,
         "Renavam inválido"},
        {"RENAVAM empty left alone",
         [&renavam_blank](Operator& op) { return VERENAVAM(op, renavam_blank) && renavam_blank == "   "; }, true,
         nullptr},
        // Folder hint: always accepted.
        {"folder empty", [](Operator& op) { return ESPCIF(op, " "); }, true, "Informe a pasta solicitada!"},
        {"folder relative", [](Operator& op) { return ESPCIF(op, "dados"); }, true,
         "Especifique a pasta completa, começando com '/'"},
        {"folder full", [](Operator& op) { return ESPCIF(op, "/home/escritorio/dados"); }, true, nullptr},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOperator op;
        EXPECT_EQ(c.check(op), c.accepted);
        const auto errors = op.texts(ScriptedOperator::Kind::Error);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(cp850_to_utf8(errors[0]), c.error);
        } else {
            EXPECT_TRUE(op.events().empty()) << cp850_to_utf8(op.events().front().text);
        }
    }
}

// The CPF and CNPJ digits agree with the published rules (weights 10..2 and 11..2 for
// the CPF) over many bases, including those whose first digit computes to 10.
TEST(Ids, CheckDigitsAgreeWithThePublishedRules) {
    auto published_cpf = [](const std::string& b) {
        int s = 0;
        for (int i = 0; i < 9; ++i) s += (b[std::size_t(i)] - '0') * (10 - i);
        const int d1 = s % 11 < 2 ? 0 : 11 - s % 11;
        s = 0;
        for (int i = 0; i < 9; ++i) s += (b[std::size_t(i)] - '0') * (11 - i);
        s += d1 * 2;
        const int d2 = s % 11 < 2 ? 0 : 11 - s % 11;
        return std::string{char('0' + d1), char('0' + d2)};
    };
    std::mt19937 rng(2021);
    std::uniform_int_distribution<int> digit(0, 9);
    int first_was_ten = 0;
    for (int n = 0; n < 5000; ++n) {
        std::string base;
        for (int i = 0; i < 9; ++i) base.push_back(char('0' + digit(rng)));
        int s1 = 0;
        for (int i = 1; i <= 9; ++i) s1 += i * (base[std::size_t(i - 1)] - '0');
        first_was_ten += s1 % 11 == 10;
        ASSERT_EQ(cpf_check_digits(base), published_cpf(base)) << base;
        ScriptedOperator op;
        EXPECT_TRUE(VAL_CPF(op, base + published_cpf(base), true)) << base;
    }
    EXPECT_GT(first_was_ten, 100);
    EXPECT_EQ(cnpj_check_digits("112223330001"), "81");
    EXPECT_EQ(nit_check_digit("1203456789"), '9');
    EXPECT_EQ(renavam_check_digit("1234567890"), '0');
}

TEST(Ids, FormattingAndModule11) {
    struct Case {
        std::string got, want;
    };
    const std::vector<Case> cases = {
        {TIRA_PONTO(" 111.444.777-35 "), "11144477735"},
        {TIRA_PONTO("  "), " "},
        {CONTAPONTO("11144477735"), "111.444.777-35    "},
        {CONTAPONTO("11222333000181"), "11.222.333/0001-81"},
        {CONTAPONTO("111.444.777-35"), "111.444.777-35"},  // already punctuated
        {CONTAPONTO("12345"), "12345"},                    // neither
        {CONTAPONTO("123 45"), "123 45"},                  // 4th character blank
        {POEPONTO("11144477735", 0), "111.444.777-35    "},
        {POEPONTO("11144477735", 1, 9), "111.444.777-35    "},     // a CPF code
        {POEPONTO("11222333000181", 1, 1), "11.222.333/0001-81"},  // a CNPJ code
        {POEPONTO("1112223334", 1, 36), "11.122.233/34  -  "},     // CNPJ form, digits missing
        {POEPONTO("12034567899", 1, 50), "120.34567.89-9    "},    // NIT form
        {POEPONTO("11222333000181", 1, 9), "11.222.333/0001-81"},  // more digits than a CPF
        {POEPONTO("11144477735", 1, 2), "111.444.777-35    "},     // other codes
        {MODULO_11("1234567", 0), "9"},
        {MODULO_11("2533204", 0), "0"},
        {MODULO_11("2533204", 7), "7"},
        {MODULO_11("12345", 0), "5"},
        {MODULO_11("   ", 0), ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// As VALID clauses: a refused value keeps the cursor with one error box on the screen;
// the RENAVAM and CPF/CNPJ checks write their forms into the variable.
TEST(Ids, FieldChecksInARead) {
    HeadlessBackend backend;
    Ui ui(backend);
    ScreenOperator op(ui);
    std::string cpf(11, ' '), payer(18, ' '), renavam(11, ' ');
    std::vector<Get> gets;
    gets.emplace_back(5, 10, Var(cpf), "@R 999.999.999-99");
    gets.back().valid = valid_cpf(op, true);
    gets.emplace_back(6, 10, Var(payer), "@S18");
    gets.back().valid = valid_cpfcgc1(op, false);
    gets.emplace_back(7, 10, Var(renavam), "@K");
    gets.back().valid = valid_renavam(op);
    backend.script({"11144477736", keys::kEnter,     // refused: the box, OK
                    keys::kHome, "11144477735",      // corrected, typed to the end
                    "11222333000181", keys::kEnter,  // punctuated in place
                    "639884962", keys::kEnter});
    READ(ui, gets);
    EXPECT_EQ(cpf, "11144477735");
    EXPECT_EQ(payer, "11.222.333/0001-81");
    EXPECT_EQ(renavam, "00639884962");
    const auto errors = backend.dialogs("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "ERRO");
    // The box shows the message's lines (without their trailing blanks).
    EXPECT_EQ(cp850_to_utf8(errors[0].text),
              "ATENÇÃO! CPF 111.444.777-36 está incorreto.\nO dígito para esse número é:35");
}
