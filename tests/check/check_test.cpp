#include <functional>
#include <vector>

#include "check/confere.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/record_io.h"
#include "tests/check/check_fixture.h"

namespace tarvo::check {
// Findings printed readably when a comparison fails.
void PrintTo(const Finding& f, std::ostream* os) {
    *os << "{" << f.CODERR << ", \"" << f.OBSERV << "\", " << f.GRAU << ", " << f.PAGINA << ", " << f.REGIS << ", "
        << f.OPCIR << ", " << f.COLUN << "}";
}
}  // namespace tarvo::check

namespace tarvo::check::test {
namespace {

using Setup = std::function<void(CheckTest&)>;

struct Case {
    const char* name;
    Setup setup;
    std::vector<Finding> expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---- building blocks of the faulty declarations

void final_estate(CheckTest& t) {
    auto& s = t.d.sum;
    s.DecFinal = "S";
    s.DecJudi = "S";
    s.DataParti = Date::from_dmy(15, 6, 2020);
    s.Datadecis = Date::from_dmy(1, 6, 2020);
    s.nroProces = "0001234-56.2020";
    s.VaraCivil = "2";
    s.Comarca = "SAO PAULO";
    s.UFProces = "SP";
}

// A clean income line of the titular from a legal entity, with extra fields.
void legal_income(CheckTest& t, Fields more = {}, const char* kind = "J", const char* person = "S") {
    t.add(2, {{"I1_1", kind}, {"I1_11", person}, {"I1_2", "ACME LTDA"},
              {"I1_3", "11.222.333/0001-81"}, {"I1_4", 1000.0}}, more);
}

void dependant(CheckTest& t, Fields more = {}) {
    t.add(3, {{"NOMEDEPEN", "MARIA DA SILVA"}, {"CODIDEPEN", 21.0},
              {"DATADEPEN", Date::from_dmy(1, 1, 2010)}, {"CPFDEPEN", kSpouse},
              {"NRODEPEN", 1.0}}, more);
}

void asset(CheckTest& t, Fields more = {}) {
    t.add(4, {{"I7_0", 10.0}, {"I7_1", 1.0}, {"I7_2", "DINHEIRO EM ESPECIE"},
              {"I7_3", 500.0}, {"I7_4", 500.0}, {"I7_5", 62.0}}, more);
}

void debt(CheckTest& t, Fields more = {}) {
    t.add(5, {{"I8_0", 10.0}, {"I8_1", 1.0}, {"I8_2", "EMPRESTIMO"}, {"I8_3", 100.0}, {"I8_4", 100.0}, {"I8_5", 11.0}}, more);
}

void payment(CheckTest& t, Fields more = {}) {
    t.add(6, {{"I6_1", "HOSPITAL X"}, {"I6_2", "11.222.333/0001-81"}, {"I6_3", 21.0},
              {"I6_4", 500.0}}, more);
}

void gain(CheckTest& t, Fields more = {}) {
    t.add(7, {{"TIPO_BEM", 1.0}, {"BEM_NRO", 1.0}, {"ESPC_BEM", "CASA"}, {"ENDEIMO", "RUA A"},
              {"CEPIMO", "01001000"}, {"MUNICIMO", "SAO PAULO"}, {"VAL_ALI", 1000.0}}, more);
}

void monthly(CheckTest& t, const char* column, std::initializer_list<double> months) {
    const std::uint32_t r = t.add(12, {});
    store::Table& tb = t.d.list(12);
    tb.go_to(r);
    int m = 1;
    for (double v : months) tb.put(std::string("I2_") + column + STRZERO(m++, 2), Value(v));
    tb.commit();
}

void rural_property(CheckTest& t, Fields more = {}) {
    t.add(16, {{"ATV_BRASIL", "S"}, {"I2R_01", "SITIO"}, {"I2R_02", 10.0}, {"I2R_03", "12345678"}, {"I2R_04", 100.0},
               {"I2R_05", 1.0}, {"I2R_06", "ESTRADA 1"}, {"I2R_07", 1.0}},
          more);
}

Finding F(int code, std::string text, int grau, int page, int rec, int screen, int col) {
    return Finding{code, cp(text), grau, page, rec, screen, col};
}

// ---- one fault per declaration, with the findings it gives

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // Section 1: computation page.
        {"NegativeExclusive", [](CheckTest& t) { t.d.sum.I4_03 = -10; },
         {F(1, "Valor negativo nos rendimentos de tributacao exclusiva", 0, 3, 0, 32, 0)}},
        {"NegativeExempt", [](CheckTest& t) { t.d.sum.I3_05 = -1; },
         {F(2, "Valor negativo nos rendimentos isentos e nao tributaveis", 0, 3, 0, 31, 0)}},
        {"DirectDonationsStillPossible", [](CheckTest& t) { t.d.sum.I13_21 = 10000; },
         {F(99, "Pode-se fazer doacao direta para o ECA ate R$ 300.00", 0, 4, 0, 44, 5),
          F(99, "Pode-se fazer doacao direta para o Idoso ate R$ 300.00", 0, 4, 0, 46, 5)}},
        {"DirectDonationsAfterDeadline",
         [](CheckTest& t) {
             t.d.sum.I13_21 = 10000;
             t.clock.set(Date::from_dmy(1, 6, 2021), 0);
         },
         {}},
        {"EstateIncomeAfterPartition",
         [](CheckTest& t) {
             final_estate(t);
             monthly(t, "1", {0, 0, 0, 0, 0, 0, 100});
         },
         {F(91, "Espolio com valores em mes posterior ao da partilha", 1, 2, 0, 21, 0)}},
        {"IndividualsIncomeSpike",
         [](CheckTest& t) {
             monthly(t, "1", {100, 100, 100, 1000});
             t.d.sum.I13_03 = 1300;
         },
         {F(10, "Mes com rendimento P.Fisica acima de 3 vezes a media mensal", 3, 2, 0, 21, 0)}},
        {"SpikeNeedsMoreThanThreeMonths",
         [](CheckTest& t) {
             monthly(t, "1", {100, 100, 1000});
             t.d.sum.I13_03 = 1200;
         },
         {}},
        {"CashBookSpike",
         [](CheckTest& t) {
             monthly(t, "3", {100, 100, 100, 1000});
             t.d.sum.I13_18 = 1300;
             t.d.sum.totTrabT = 5000;
         },
         {F(11, "Mes com Livro Caixa acima de 3 vezes a media mensal", 3, 2, 0, 21, 0)}},
        {"CashBookAboveIncome",
         [](CheckTest& t) {
             t.d.sum.I13_18 = 500;
             t.d.sum.I13_01 = 100;
         },
         {F(73, "Livro Caixa maior que os rendimentos do trabalho", 2, 2, 0, 21, 0)}},
        {"AdministratorWithoutName", [](CheckTest& t) { t.d.sum.CpfInvent = kSpouse; },
         {F(28, "Falta o nome do inventariante", 1, 5, 0, 57, 0)}},
        {"OverPartitionAdministratorWithoutName",
         [](CheckTest& t) {
             t.d.sum.Indsobre = "S";
             t.d.sum.CpfInvent2 = kSpouse;
             t.d.sum.NomInvent = "JOSE";
         },
         {F(28, "Falta o nome do inventariante", 1, 5, 0, 57, 0)}},
        {"HalfOwnerWithoutSpouseCpf",
         [](CheckTest& t) {
             final_estate(t);
             t.d.sum.Meeiro = "S";
         },
         {F(83, "Falta preencher o CPF do meeeiro na tela F6", 2, 5, 0, 57, 0)}},
        {"JudicialPartitionWithoutDistrict",
         [](CheckTest& t) {
             final_estate(t);
             t.d.sum.Comarca = "";
         },
         {F(32, "Faltam dados da partilha ou da escritura do espolio", 1, 5, 0, 57, 0)}},
        {"NotarialPartitionWithoutBook",
         [](CheckTest& t) {
             final_estate(t);
             auto& s = t.d.sum;
             s.DecJudi = "N";
             s.DataLavra = Date::from_dmy(20, 6, 2020);
             s.NomeCarto = "CARTORIO 1";
             s.CnpjCarto = "11222333000181";
             s.MuniCarto = "SAO PAULO";
             s.FolhCarto = 12;
         },
         {F(32, "Faltam dados da partilha ou da escritura do espolio", 1, 5, 0, 57, 0)}},
        {"OverPartitionWithoutItsDate",
         [](CheckTest& t) {
             final_estate(t);
             auto& s = t.d.sum;
             s.Indsobre = s.IndPeS = s.IndSfim = "S";
             s.DecJudi2 = "S";
             s.Datadecis2 = Date::from_dmy(1, 8, 2020);
             s.nroProces2 = "1";
             s.VaraCivil2 = "1";
             s.Comarca2 = "SANTOS";
             s.UFProces2 = "SP";
         },
         {F(32, "Faltam dados da partilha ou da escritura do espolio", 1, 5, 0, 57, 0)}},

        // Section 2: income lines.
        {"OtherExemptWithoutDescription", [](CheckTest& t) { legal_income(t, {{"I1_9", 50.0}}); },
         {F(82, "Falta a descricao do rendimento (Tit.) Outros isento da - ACME LTDA", 1, 1, 1, 11, 24)}},
        {"DependantOtherTaxedWithoutDescription",
         [](CheckTest& t) { legal_income(t, {{"I1_34", 50.0}, {"I1_8", kSpouse}}, "D", "N"); },
         {F(82, "Falta a descricao do rendimento (Dep.) Outros Tributado - ACME LTDA", 1, 1, 1, 13, 25)}},
        {"TaxablePlaceholder", [](CheckTest& t) { legal_income(t, {{"I1_4", 0.01}}); },
         {F(83, "Falta preencher (Tit.) o Rend. Tributado - ACME LTDA", 2, 1, 1, 11, 2)}},
        {"RetirementPlaceholder", [](CheckTest& t) { legal_income(t, {{"I1_17", 0.01}}); },
         {F(83, "Falta preencher (Tit.) o rendimento da aposentadoria maior de 65 anos", 2, 1, 1, 11, 12)}},
        {"InvestmentPlaceholder", [](CheckTest& t) { legal_income(t, {{"I1_38", 0.01}}); },
         {F(83, "Falta preencher (Tit.) o rend. da Aplicacao - ACME LTDA", 2, 1, 1, 11, 15)}},
        {"TaxableAndIllnessOnOneLine", [](CheckTest& t) { legal_income(t, {{"I1_18", 500.0}}); },
         {F(99, "Nao pode colocar na mesma linha rend. tributavel e aposen. Molestia", 1, 1, 1, 11, 13)}},
        {"PayerNameMissing", [](CheckTest& t) { legal_income(t, {{"I1_2", ""}, {"I1_30", 20.0}}); },
         {F(81, "Falta o nome da fonte Pagadora Pessoa Juridica  (Tit.)", 1, 1, 1, 11, 1),
          F(81, "Falta o nome da fonte Indenizacoes (Tit.)", 1, 1, 1, 11, 1)}},
        {"PayerWithoutValues", [](CheckTest& t) { legal_income(t, {{"I1_4", 0.0}}); },
         {F(26, "Fonte pagadora sem nenhum valor lancado (Tit.) - ACME LTDA", 3, 1, 1, 11, 1)}},
        {"PayerIdentifierMissing", [](CheckTest& t) { legal_income(t, {{"I1_3", ""}, {"I1_16", 10.0}}); },
         {F(84, "Falta o CNPJ/CPF da fonte pagadora (Tit.)- rendimento Pessoa Juridica", 1, 1, 1, 11, 7),
          F(84, "Falta o CNPJ/CPF da fonte pagadora (Tit.)- Socio/titular de ME/EPP", 1, 1, 1, 11, 7)}},
        {"WithheldAboveIncome", [](CheckTest& t) { legal_income(t, {{"I1_5", 2000.0}}); },
         {F(14, "Imposto retido maior que o rendimento tributavel (Tit.)", 2, 1, 1, 11, 4)}},
        {"DependantIncomeWithoutCpf", [](CheckTest& t) { legal_income(t, {}, "D", "N"); },
         {F(45, "Rendimento de dependente sem o CPF do dependente", 1, 1, 1, 13, 1)}},
        {"ProfitFromPayerWithoutCnpj",
         [](CheckTest& t) { legal_income(t, {{"I1_3", "529.982.247-25"}, {"I1_15", 100.0}}); },
         {F(74, "Lucro distribuido por fonte pagadora sem CNPJ", 1, 1, 1, 11, 7)}},
        {"AccumulatedWithoutOption", [](CheckTest& t) { legal_income(t, {}, "A", "S"); },
         {F(83, "Falta preencher com S ou N o campo AA/EF no acumulado", 2, 1, 1, 12, 10)}},
        {"AccumulatedExclusiveWithoutMonths", [](CheckTest& t) { legal_income(t, {{"TIPOCR", "N"}}, "A", "N"); },
         {F(45, "Rendimento de dependente sem o CPF do dependente", 1, 1, 1, 14, 1),
          F(75, "Rendimento acumulado sem a quantidade de meses", 1, 1, 1, 14, 12)}},
        {"IndividualPayerIsTitular",
         [](CheckTest& t) { t.add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_3", "111.444.777-35"}, {"I1_4", 100.0}}); },
         {F(99, "O pagador nao pode ser do proprio contribuinte - Linha   1", 1, 2, 1, 21, 0)}},
        {"NonSalariedWithoutPayerCpf",
         [](CheckTest& t) {
             t.d.reg.CDPRO = "225";
             t.d.reg.REGPROF = "CRM 1234";
             t.add(2, {{"I1_1", "F"}, {"I1_11", "N"}, {"I1_41", "T"}, {"I1_4", 100.0}});
         },
         {F(83, "Falta preencher CPF do pagador no rendimento nao Assalariado - Linha   1", 2, 2, 1, 22, 0)}},
        {"BeneficiaryIsPayer",
         [](CheckTest& t) {
             t.add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_3", kSpouse}, {"I1_40", kSpouse}, {"I1_4", 100.0}});
         },
         {F(99, "O Beneficiario nao pode ser o proprio pagador - Linha   1", 1, 2, 1, 21, 0)}},
        {"EmergencyAidAtTheLimit",
         [](CheckTest& t) {
             legal_income(t, {{"I1_3", "05.526.783/0003-27"}, {"I1_4", 3000.0}});
             t.d.sum.I13_01 = 25847.76;
         },
         {}},
        {"EmergencyAidToReturn",
         [](CheckTest& t) {
             legal_income(t, {{"I1_3", "05.526.783/0003-27"}, {"I1_4", 3000.0}});
             t.d.sum.I13_01 = 25847.77;
         },
         {F(99, "O auxilio emergencial do titular de R$ 3.000,00 deve ser devolvido", 1, 2, 0, 21, 0)}},

        // Section 3: dependants.
        {"DepartureWithoutLeavingAnswer",
         [](CheckTest& t) {
             t.d.sum.DecSaida = "S";
             dependant(t);
         },
         {F(99, "Falta marcar se MARIA DA SILVA saiu com o titular", 1, 4, 1, 41, 7)}},
        {"SpouseCpfDiffers",
         [](CheckTest& t) {
             t.d.reg.CPFCONJU = "52998224725";
             dependant(t, {{"CODIDEPEN", 11.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1972)}});
         },
         {F(92, "CPF do conjuge dependente difere do CPF do conjuge (tela F6)", 1, 4, 1, 41, 5)}},
        {"DependantWithoutName", [](CheckTest& t) { dependant(t, {{"NOMEDEPEN", ""}}); },
         {F(15, "Dependente sem o nome", 1, 4, 1, 41, 2)}},
        {"DependantWithoutCode", [](CheckTest& t) { dependant(t, {{"CODIDEPEN", 0.0}}); },
         {F(16, "Dependente sem o codigo de dependencia", 1, 4, 1, 41, 3)}},
        {"DependantWithoutBirthDate", [](CheckTest& t) { dependant(t, {{"DATADEPEN", Date()}}); },
         {F(17, "Dependente ou alimentando sem a data de nascimento", 1, 4, 1, 41, 4)}},
        {"Aged21AsStudent",
         [](CheckTest& t) { dependant(t, {{"CODIDEPEN", 22.0}, {"DATADEPEN", Date::from_dmy(31, 12, 1999)}}); },
         {F(55, "Dependente de ate 21 anos: o codigo deve ser 21 ou 24", 1, 4, 1, 41, 3)}},
        {"Aged22AsChild", [](CheckTest& t) { dependant(t, {{"DATADEPEN", Date::from_dmy(1, 1, 1998)}}); },
         {F(57, "Dependente de 22 a 25 anos: use 22 ou 25 se estudante", 2, 4, 1, 41, 3)}},
        {"Aged26AsStudent",
         [](CheckTest& t) { dependant(t, {{"CODIDEPEN", 25.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1994)}}); },
         {F(56, "Dependente acima da idade limite do codigo informado", 1, 4, 1, 41, 3)}},
        {"Aged22WithCode41",
         [](CheckTest& t) { dependant(t, {{"CODIDEPEN", 41.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1998)}}); },
         {F(56, "Dependente acima da idade limite do codigo informado", 1, 4, 1, 41, 3)}},
        {"ParentTooYoung",
         [](CheckTest& t) { dependant(t, {{"CODIDEPEN", 31.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1962)}}); },
         {F(85, "Pai ou mae dependente menos de 10 anos mais velho", 3, 4, 1, 41, 4)}},
        {"DependantWithoutCpf", [](CheckTest& t) { dependant(t, {{"CPFDEPEN", ""}}); },
         {F(46, "Dependente sem CPF, obrigatorio para qualquer idade", 1, 4, 1, 41, 5)}},
        {"DependantContributionsWithoutNit",
         [](CheckTest& t) {
             t.d.sum.CARNEDEPEN = 100;
             dependant(t);
         },
         {F(83, "Falta preencher o NIT/PIS/PASEP do dependente 22233344405", 2, 4, 1, 41, 6)}},
        {"ParentWithDependantsIncomeAboveLimit",
         [](CheckTest& t) {
             t.d.sum.I13_02 = 22847.77;
             dependant(t, {{"CODIDEPEN", 31.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1940)}});
         },
         {F(99, "O valor maximo permitido para pais e avos como dependente e de R$22.847,76", 1, 4, 1, 41, 3)}},

        // Section 4: assets and debts.
        {"AssetWithoutCode", [](CheckTest& t) { asset(t, {{"I7_5", 0.0}}); },
         {F(83, "Falta preencher codigo do bem no Item 1", 2, 5, 1, 51, 5),
          F(83, "Falta preencher informacoes na declaracao de Bens no Item 1", 2, 5, 1, 51, 6)}},
        {"EstateAssetWithoutValue",
         [](CheckTest& t) {
             final_estate(t);
             asset(t, {{"I7_4", 0.0}});
         },
         {F(93, "Bem sem valor na data da partilha no Item 1", 2, 5, 1, 51, 4)}},
        {"AssetWorthOneCent", [](CheckTest& t) { asset(t, {{"I7_4", 0.01}}); },
         {F(99, "Verifique o valor de R$ 0,01 na Declaracao de Bens - Item 1", 1, 5, 1, 51, 4)}},
        {"PropertyDetailsPartial",
         [](CheckTest& t) { asset(t, {{"I7_5", 11.0}, {"ENDEIMO", "RUA A"}, {"NUMIMO", "10"}}); },
         {F(83, "Falta preencher informacoes na declaracao de Bens no Item 1", 2, 5, 1, 51, 6)}},
        {"VehicleWithoutRenavam", [](CheckTest& t) { asset(t, {{"I7_5", 21.0}}); },
         {F(83, "Falta preencher informacoes na declaracao de Bens no Item 1", 2, 5, 1, 51, 6)}},
        {"BankAccountWithoutBankNumber",
         [](CheckTest& t) {
             asset(t, {{"I7_5", 61.0}, {"AGENCBAN", "1234"}, {"CONTABAN", "0000000012345"}, {"DVBAN", "6"},
              {"CPF_CNPJ", "00.000.000/0001-91"}});
         },
         {F(83, "Falta preencher informacoes na declaracao de Bens no Item 1", 2, 5, 1, 51, 6)}},
        {"AssetAbroadWithoutFlag", [](CheckTest& t) { asset(t, {{"I7_8", "249"}}); },
         {F(83, "Falta preencher a marca Ext.(S) do bem no exterior no Item 1", 2, 5, 1, 51, 7)}},
        {"AssetNamesDaughterWithoutHerCpf",
         [](CheckTest& t) {
             dependant(t);
             asset(t, {{"I7_5", 45.0}, {"CPF_CNPJ", "11.222.333/0001-81"}, {"I7_2", "CDB EM NOME DA FILHA"}});
         },
         {F(99, "Falta colocar o cpf da FILHA no Item 1", 1, 5, 1, 51, 2),
          F(83, "Falta preencher informacoes na declaracao de Bens no Item 1", 2, 5, 1, 51, 6)}},
        {"AssetsAbroadAboveCentralBankLimit",
         [](CheckTest& t) { asset(t, {{"I7_7", "S"}, {"I7_8", "249"}, {"I7_4", 600000.0}}); },
         {F(50, "Bens no exterior acima de US$ 100 mil: declarar ao BACEN", 0, 5, 0, 51, 0)}},
        {"AssetsWithoutLivingCosts",
         [](CheckTest& t) {
             t.d.sum.DESPNAO = 0;
             asset(t, {{"I7_5", 21.0}, {"RENAVAM", "12345678901"}});
         },
         {F(24, "Bens declarados sem o custo de manutencao no balanco", 0, 10, 0, 72, 0)}},
        {"DebtWithoutCode", [](CheckTest& t) { debt(t, {{"I8_5", 0.0}}); },
         {F(83, "Falta preencher codigo da divida no Item 1", 2, 23, 1, 53, 6)}},
        {"DebtReducedWithoutPayment", [](CheckTest& t) { debt(t, {{"I8_3", 1000.0}, {"I8_4", 500.0}}); },
         {F(83, "Falta preencher a divida total paga no ano - Item 1", 2, 23, 1, 53, 5)}},
        {"EstateWithoutAdministrator",
         [](CheckTest& t) {
             t.d.reg.CODAT = "81";
             t.d.sum.NomInvent = "JOSE";
         },
         {F(58, "Espolio sem o CPF ou o nome do inventariante", 1, 5, 0, 57, 0)}},
        {"NoDeductionAtAll",
         [](CheckTest& t) {
             t.d.sum.I13_19 = 0;
             t.d.sum.DESPADRAO = 0;
         },
         {F(25, "Declaracao sem nenhuma deducao", 0, 7, 0, 71, 0)}},
        {"EstateWithoutDeduction",
         [](CheckTest& t) {
             t.d.sum.I13_19 = t.d.sum.DESPADRAO = 0;
             t.d.reg.CODAT = "81";
             t.d.sum.CpfInvent = kSpouse;
             t.d.sum.NomInvent = "JOSE";
         },
         {F(51, "Espolio sem deducoes: confira as despesas do inventario", 0, 7, 0, 71, 0)}},
        {"TitularContributionsWithoutNit", [](CheckTest& t) { t.d.sum.CARNEINSS = 100; },
         {F(83, "Falta preencher o nro do NIT/PIS/PASEP devido o INSS recolhido na P.Fisica.", 2, 6, 0, 61, 0)}},
        {"RefundWithoutAccountType",
         [](CheckTest& t) {
             t.d.sum.I13_38 = 100;
             t.d.reg.BANCO = "001";
             t.d.reg.AGENCIA = "1234";
             t.d.reg.CONTACO = "12345";
         },
         {F(99, " Falta marcar o tipo da conta no banco.", 1, 6, 0, 61, 0)}},
        {"RefundWithoutBank",
         [](CheckTest& t) {
             t.d.sum.I13_38 = 100;
             t.d.reg.TIPOCONTA = 1;
             t.d.reg.AGENCIA = "1234";
             t.d.reg.CONTACO = "12345";
         },
         {F(99, " Falta colocar o banco para a devolucao.", 1, 6, 0, 61, 0),
          F(83, "Falta preencher o Nome do Banco para a Devolucao", 2, 6, 0, 61, 0)}},
        {"SelfEmployedWithoutNit",
         [](CheckTest& t) {
             t.d.reg.CODAT = "11";
             t.d.sum.I13_03 = 1000;
         },
         {F(83, "Falta preencher o nro do NIT/PIS/PASEP", 2, 6, 0, 61, 0)}},
        {"ProfessionWithMonthlyMode",
         [](CheckTest& t) {
             t.d.reg.CODAT = "11";
             t.d.reg.CDPRO = "225";
             t.d.reg.REGPROF = "CRM 1";
             t.d.reg.NIT_TIT = "12345678901";
             t.d.sum.I13_03 = 1000;
             t.d.sum.CAL_AUTO = 2;
         },
         {F(99, "Na profissao indicada nao pode usar o modo 2 ou 4 na Pessoa Fisica", 1, 2, 0, 21, 0)}},
        {"ProfessionWithoutRegistration", [](CheckTest& t) { t.d.reg.CDPRO = "241"; },
         {F(83, "Falta preencher o registro profissional", 2, 6, 0, 61, 0)}},

        // Section 4: payments.
        {"PaymentWithoutName", [](CheckTest& t) { payment(t, {{"I6_1", ""}}); },
         {F(18, "Pagamento sem o nome do beneficiario", 1, 4, 1, 43, 1)}},
        {"PaymentWithoutIdentifier", [](CheckTest& t) { payment(t, {{"I6_2", ""}}); },
         {F(19, "Pagamento sem o CPF/CNPJ do beneficiario", 1, 4, 1, 43, 4)}},
        {"ExpenseAbroadWithoutIdentifier", [](CheckTest& t) { payment(t, {{"I6_2", ""}, {"I6_3", 15.0}}); }, {}},
        {"LegalEntityCodeWithCpf", [](CheckTest& t) { payment(t, {{"I6_2", "529.982.247-25"}}); },
         {F(61, "CNPJ do beneficiario com tamanho errado no pagamento cod. 21", 1, 4, 1, 43, 4)}},
        {"IndividualCodeWithCnpj", [](CheckTest& t) { payment(t, {{"I6_3", 10.0}}); },
         {F(62, "CPF do beneficiario com tamanho errado no pagamento cod. 10", 1, 4, 1, 43, 4)}},
        {"DomesticEmployeeCodeReported",
         [](CheckTest& t) { payment(t, {{"I6_3", 50.0}, {"I6_2", "123.45678.90-1"}}); },
         {F(99, "Codigo 50 (INSS do empregado domestico) nao existe mais: exclua a linha", 1, 4, 1, 43, 2)}},
        {"PaymentWithoutCode", [](CheckTest& t) { payment(t, {{"I6_3", 0.0}}); },
         {F(31, "Pagamento sem o codigo", 1, 4, 1, 43, 2)}},
        {"PaymentWithoutValues", [](CheckTest& t) { payment(t, {{"I6_4", 0.0}}); },
         {F(27, "Pagamento sem valor pago nem reembolsado cod. 21", 2, 4, 1, 43, 5)}},
        {"AlimonyWithoutRecipient",
         [](CheckTest& t) { payment(t, {{"I6_3", 30.0}, {"I6_2", "529.982.247-25"}}); },
         {F(35, "Pensao alimenticia sem o numero do alimentando", 1, 4, 1, 43, 3)}},
        {"AlimonyForUnknownRecipient",
         [](CheckTest& t) {
             dependant(t, {{"CODIDEPEN", 99.0}});
             payment(t, {{"I6_3", 30.0}, {"I6_2", "529.982.247-25"}, {"I6_6", 3.0}});
         },
         {F(48, "Pensao para alimentando que nao existe na relacao", 1, 4, 1, 43, 3)}},
        {"PaymentForUnknownDependant",
         [](CheckTest& t) {
             dependant(t);
             payment(t, {{"I6_6", 2.0}});
         },
         {F(47, "Pagamento para dependente que nao existe na relacao", 1, 4, 1, 43, 3)}},
        {"DonationNamingDependant",
         [](CheckTest& t) {
             dependant(t);
             payment(t, {{"I6_3", 40.0}, {"I6_6", 1.0}});
         },
         {F(77, "Pagamento ou doacao que nao pode ser de dependente", 1, 4, 1, 43, 3)}},
        {"DonationsMade",
         [](CheckTest& t) { payment(t, {{"I6_3", 80.0}, {"I6_2", "529.982.247-25"}, {"I6_4", 30000.0}}); },
         {F(80, "Doacao efetuada: confira o recibo do donatario", 0, 4, 1, 43, 2),
          F(86, "Doacao de R$ 30.000,00 ou mais: confira o ITCMD", 0, 4, 1, 43, 5)}},
        {"MedicalExpensesAtTheLimit",
         [](CheckTest& t) { payment(t, {{"I6_3", 10.0}, {"I6_2", "529.982.247-25"}, {"I6_4", 40000.0}}); }, {}},
        {"MedicalExpensesAboveTheLimit",
         [](CheckTest& t) { payment(t, {{"I6_3", 10.0}, {"I6_2", "529.982.247-25"}, {"I6_4", 40000.01}}); },
         {F(49, "Despesas medicas acima de R$ 40.000,00: confira os recibos", 0, 4, 0, 43, 0)}},
        {"HealthPlanAndMedicalAbove20000",
         [](CheckTest& t) {
             payment(t, {{"I6_3", 10.0}, {"I6_2", "529.982.247-25"}, {"I6_4", 20000.01}});
             payment(t, {{"I6_3", 26.0}, {"I6_4", 20000.01}});
         },
         {F(52, "Plano de saude e despesas medicas acima de R$ 20.000,00", 0, 4, 0, 43, 0)}},
        {"DonationsReceived", [](CheckTest& t) { t.d.sum.I3_10 = 30000; },
         {F(79, "Doacoes e herancas recebidas: confira o ITCMD pago", 0, 3, 0, 31, 0),
          F(87, "Doacoes e herancas recebidas de R$ 30.000,00 ou mais", 0, 3, 0, 31, 0)}},
        {"AssetsPreviousTotalDiffers", [](CheckTest& t) { asset(t, {{"I7_9", 400.0}}); },
         {F(40, "Total dos bens em 31/12/2019 difere da declaracao passada", 2, 5, 0, 51, 3)}},
        {"DebtsPreviousTotalDiffers", [](CheckTest& t) { debt(t, {{"I8_6", 50.0}}); },
         {F(41, "Total das dividas em 31/12/2019 difere da declaracao passada", 2, 23, 0, 53, 3)}},
        {"RectificationWithoutReceipt", [](CheckTest& t) { t.d.reg.RETIFICA = "S"; },
         {F(53, "Retificadora sem o numero do recibo da retificada", 1, 6, 0, 61, 0)}},

        // Section 5: capital gains.
        {"InstalmentsAboveSale",
         [](CheckTest& t) { gain(t, {{"VEN_PRAZO", "S"}, {"REC_MES01", 1500.0}, {"DIA_REC01", 10.0}}); },
         {F(78, "Venda a prazo com recebimentos acima do valor a receber", 0, 8, 1, 81, 0)}},
        {"InstalmentsWithoutSaleValue",
         [](CheckTest& t) { gain(t, {{"VEN_PRAZO", "S"}, {"VAL_ALI", 0.0}}); },
         {F(83, "Falta preencher o valor da venda no GCAP 1", 0, 8, 1, 81, 0),
          F(99, "Venda parcelada no GCAP 1 sem valor recebido", 0, 8, 1, 81, 0)}},
        {"ReceiptsWithoutDays",
         [](CheckTest& t) { gain(t, {{"REC_MES03", 100.0}, {"REC_MES05", 100.0}, {"DIA_REC05", 0.0}}); },
         {F(99, "No GCAP 1 falta o dia de recebimento no(s) mes(es) 03 05", 0, 8, 1, 81, 0)}},
        {"PropertyGainWithoutDescription", [](CheckTest& t) { gain(t, {{"ESPC_BEM", ""}}); },
         {F(60, "Ganho de capital de imovel sem a descricao", 0, 8, 1, 81, 0)}},
        {"MovableGainWithoutDescription", [](CheckTest& t) { gain(t, {{"ESPC_BEM", ""}, {"TIPO_BEM", 2.0}}); },
         {F(63, "Ganho de capital de bem movel sem a descricao", 0, 8, 1, 82, 0)}},
        {"HoldingGainWithoutDescription",
         [](CheckTest& t) { gain(t, {{"ESPC_BEM", ""}, {"TIPO_BEM", 3.0}, {"CUS_ATUAL", 10.0}}); },
         {F(64, "Ganho de capital de participacao societaria sem descricao", 0, 8, 1, 83, 0)}},
        {"PropertyGainWithoutPostalCode", [](CheckTest& t) { gain(t, {{"CEPIMO", ""}}); },
         {F(20, "Ganho de capital de imovel sem endereco, CEP ou municipio", 0, 8, 1, 81, 0)}},
        {"HoldingWithoutCost", [](CheckTest& t) { gain(t, {{"TIPO_BEM", 3.0}}); },
         {F(23, "Ganho de capital de participacao societaria com custo zero", 0, 8, 1, 83, 0)}},
        {"ExclusiveGainWithoutRecord", [](CheckTest& t) { t.d.sum.I4_02 = 100; },
         {F(6, "Ganho de capital tributado sem o demonstrativo no GCAP", 0, 3, 0, 32, 0)}},

        // Section 6: registration data.
        {"WithoutPostalCode", [](CheckTest& t) { t.d.reg.CEP = ""; },
         {F(21, "Falta endereco, CEP, municipio ou UF na identificacao", 1, 6, 0, 61, 0)}},
        {"WithoutVoterRegistration", [](CheckTest& t) { t.d.reg.TITULO = ""; },
         {F(8, "Falta o numero do titulo de eleitor", 2, 6, 0, 61, 0)}},
        {"EstateWithoutVoterRegistration",
         [](CheckTest& t) {
             final_estate(t);
             t.d.reg.TITULO = "";
         },
         {}},
        {"InstalmentsWithoutDebitAnswer",
         [](CheckTest& t) {
             t.d.sum.I13_36 = 1000;
             t.d.reg.QTD_QUOTA = 2;
         },
         {F(83, "Falta preencher se deseja ou nao debito automatico", 0, 6, 0, 61, 0)}},
        {"NegativeBalance", [](CheckTest& t) { t.d.reg.SALDO = -1; },
         {F(22, "Saldo negativo no balanco: despesas maiores que receitas", 2, 10, 0, 72, 0)}},
        {"WithoutMunicipalityCode", [](CheckTest& t) { t.d.reg.CODMUNI = ""; },
         {F(34, "Falta o codigo do municipio na identificacao", 1, 6, 0, 61, 0)}},
        {"WithoutPreviousReceipt", [](CheckTest& t) { t.d.reg.RECIBOANT = ""; },
         {F(54, "Falta o numero do recibo da declaracao de 2020", 2, 6, 0, 61, 0)}},
        {"ResidenceNotAnswered", [](CheckTest& t) { t.d.reg.EBRASIL = t.d.reg.EXTERIOR = ""; },
         {F(83, "Falta preencher se o Declarante esta no Brasil ou Exterior", 2, 6, 0, 61, 0)}},
        {"ResidentAbroadWithoutAttorney",
         [](CheckTest& t) {
             t.d.reg.EBRASIL = "N";
             t.d.reg.EXTERIOR = "S";
             t.d.reg.CEP = t.d.reg.UF = t.d.reg.CODMUNI = "";
         },
         {F(83, "Falta preencher o cpf do procurador no Brasil", 2, 6, 0, 61, 0),
          F(83, "Falta preencher o País do contribuinte", 2, 6, 0, 61, 0),
          F(83, "Falta preencher a embaixada no País", 2, 6, 0, 61, 0)}},
        {"NewRegistrationWithoutEmail", [](CheckTest& t) { t.d.sum.NOVREG = true; },
         {F(83, "Falta preencher o email (opcional)", 2, 6, 0, 61, 0)}},
        {"AutomaticDebitWithoutAgency",
         [](CheckTest& t) {
             t.d.sum.I13_36 = 1000;
             t.d.reg.QTD_QUOTA = 1;
             t.d.reg.DEBITAUT = "S";
             t.d.reg.BANCO = "001";
             t.d.reg.CONTACO = "12345";
         },
         {F(83, "Falta preencher o Nome da Agencia para o Debito automatico", 2, 6, 0, 61, 0)}},
        {"RuralWithoutProperty", [](CheckTest& t) { t.d.reg.TEMRURAL = "S"; },
         {F(65, "Atividade rural sem nenhum imovel rural", 1, 12, 0, 101, 0)}},
        {"RuralPropertyWithoutArea",
         [](CheckTest& t) {
             t.d.reg.TEMRURAL = "S";
             rural_property(t, {{"I2R_02", 0.0}});
         },
         {F(67, "Imovel rural sem a area", 1, 12, 1, 101, 0)}},
        {"RuralPropertyWithoutCode", [](CheckTest& t) { rural_property(t, {{"I2R_07", 0.0}}); },
         {F(72, "Imovel rural sem o codigo", 1, 12, 1, 101, 0)}},
    };
    return all;
}

class CheckCase : public CheckTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CheckCase, GivesItsFindings) {
    GetParam().setup(*this);
    Catalogue catalogue;
    std::string why;
    ASSERT_TRUE(load_catalogue(access, catalogue, why)) << why;
    const Findings f = collect_findings(d, catalogue);
    EXPECT_EQ(f.list(), GetParam().expected);
    // The counts follow the severities of the findings.
    Counts expected;
    for (const Finding& e : GetParam().expected) {
        expected.errors += e.GRAU == 1;
        expected.dangers += e.GRAU == 2;
        expected.warnings += e.GRAU == 3;
    }
    EXPECT_EQ(f.counts(), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- whole runs

// The rows of the working copy of table 11, in file order: code, text, note.
std::vector<std::string> rows_of_list(CheckTest& t) {
    std::vector<std::string> rows;
    store::Table& tb = t.d.list(11);
    tb.set_order(0);
    for (tb.go_top(); !tb.eof(); tb.skip())
        rows.push_back(STR(tb.get("CODERR").number(), 2) + "|" + trim(tb.get("OBSERV").text()) + "|" +
                       trim(tb.get("NOTAS").text()) + "|" + STR(tb.get("REGIS").number(), 3) + "|" +
                       STR(tb.get("OPCIR").number(), 3) + "|" + STR(tb.get("COLUN").number(), 2) + "|" +
                       trim(tb.get("CPF").text()));
    return rows;
}

// A declaration with a few faults in every list.
void several_faults(CheckTest& t) {
    legal_income(t, {{"I1_9", 50.0}});
    dependant(t, {{"CPFDEPEN", ""}});
    asset(t, {{"I7_8", "249"}});
    payment(t, {{"I6_3", 50.0}, {"I6_2", "123.45678.90-1"}});
    debt(t, {{"I8_5", 0.0}});
    gain(t, {{"CEPIMO", ""}});
    t.d.reg.TITULO = "";
}

TEST_F(CheckTest, CleanDeclarationIsReady) {
    const CheckResult r = CONFERE(d, 2);
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(r.findings.empty());
    EXPECT_EQ(r.counts, Counts{});
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message), std::vector<std::string>{cp("Declaração OK e pronta para transferir")});
    EXPECT_TRUE(op.saw("Conferido.  Resultado =======>    00       00         00"));
    EXPECT_TRUE(rows_of_list(*this).empty());
}

TEST_F(CheckTest, TwoRunsGiveTheSameListAndCounts) {
    several_faults(*this);
    const CheckResult first = CONFERE(d, 3);
    const std::vector<std::string> rows = rows_of_list(*this);
    const CheckResult second = CONFERE(d, 3);
    ASSERT_TRUE(first.ran && second.ran);
    EXPECT_EQ(first.findings.size(), 7u);  // one per fault
    EXPECT_EQ(first.findings, second.findings);
    EXPECT_EQ(first.counts, second.counts);
    EXPECT_EQ(rows_of_list(*this), rows);
    EXPECT_EQ(rows.size(), first.findings.size());
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Message).empty());  // mode 3 tells nothing
}

TEST_F(CheckTest, PersonalNotesSurviveAndOldFindingsGo) {
    add(11, {{"CODERR", 0.0}, {"NOTAS", "LIGAR PARA O CLIENTE"}, {"IMPRE", "S"}});
    add(11, {{"CODERR", 15.0}, {"OBSERV", "AVISO ANTIGO"}, {"PAGINA", 4.0}});
    add(11, {{"CODERR", 0.0}, {"NOTAS", "PEDIR RECIBOS"}});
    d.reg.CEP = "";
    ASSERT_TRUE(CONFERE(d, 3).ran);
    ASSERT_TRUE(CONFERE(d, 3).ran);
    const std::vector<std::string> rows = rows_of_list(*this);
    const std::string cpf(kTitular);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        " 0||LIGAR PARA O CLIENTE|  0|  0| 0|" + cpf,
                        " 0||PEDIR RECIBOS|  0|  0| 0|" + cpf,
                        "21|Falta endereco, CEP, municipio ou UF na identificacao||  0| 61| 0|" + cpf}));
    store::Table& t = d.list(11);
    t.set_order(0);
    t.go_top();
    EXPECT_EQ(t.get("IMPRE").text(), "S");
}

// Everything the declaration holds: its records and every list's record images.
struct Snapshot {
    std::vector<Value> reg, sum;
    std::string lists;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(CheckTest& t) {
    Snapshot out{t.d.reg.to_values(), t.d.sum.to_values(), {}};
    for (int n : {2, 3, 4, 5, 6, 7, 8, 10, 12, 16}) {
        store::Table& tb = t.d.list(n);
        tb.set_order(0);
        for (tb.go_top(); !tb.eof(); tb.skip()) out.lists += std::string(tb.record_image()) + "\n";
    }
    return out;
}

TEST_F(CheckTest, NeverChangesTheDeclaration) {
    several_faults(*this);
    // The cases where the check used to mend data: an asset abroad without its flag, a
    // payment of code 50, a spouse dependant while the spouse CPF is empty, incomplete details.
    dependant(*this, {{"CODIDEPEN", 11.0}, {"DATADEPEN", Date::from_dmy(1, 1, 1972)}});
    asset(*this, {{"I7_5", 11.0}, {"JA_FEZ", "S"}});
    const Snapshot before = snapshot(*this);
    ASSERT_TRUE(CONFERE(d, 2).ran);
    const Snapshot after = snapshot(*this);
    EXPECT_TRUE(after.reg == before.reg);
    EXPECT_TRUE(after.sum == before.sum);
    EXPECT_EQ(after.lists, before.lists);
    bool reported_code_50 = false;
    store::Table& t = d.list(11);
    for (t.go_top(); !t.eof(); t.skip()) reported_code_50 = reported_code_50 || t.get("OBSERV").text().find("Codigo 50") == 0;
    EXPECT_TRUE(reported_code_50);
}

TEST_F(CheckTest, SummaryByKindsOfFindings) {
    struct Row {
        Counts counts;
        const char* first_line;
    };
    const Row rows[] = {
        {{0, 0, 0}, "Declaração OK e pronta para transferir"},
        {{1, 0, 2}, "Atenção! O programa localizou erros que devem "},
        {{3, 0, 0}, "Atenção! Essa declaração tem erro que não irá passar no programa da"},
        {{0, 1, 0}, "Atenção! Declaração com problemas embora passe no programa da"},
        {{0, 0, 4}, "Atenção! Há algum item que pode ser erro de digitação. Ela passar\u00a0"},
    };
    for (const Row& r : rows) {
        const std::string text = summary_message(r.counts);
        EXPECT_EQ(text.substr(0, text.find('\n')), cp(r.first_line)) << r.first_line;
    }
}

TEST_F(CheckTest, MarcaerroTakesTheCatalogue) {
    Catalogue c;
    c.messages[83] = {"Falta preencher", 2, 0};
    Findings f(c);
    f.MARCAERRO(83, " o email", true, 6, 1200, 61, 0);
    f.MARCAERRO(83, " o email", false, 6, 12, 61, 0);
    f.MARCAERRO(42, " sem texto no catalogo", true, 6, 0, 61, 0);
    f.MARCAERRO(83, std::string(100, 'X'), true, 6, 0, 61, 0);
    ASSERT_EQ(f.list().size(), 4u);
    EXPECT_EQ(f.list()[0].REGIS, 0);  // above 999
    EXPECT_EQ(f.list()[0].GRAU, 2);
    EXPECT_EQ(f.list()[1].GRAU, 0);  // not counted
    EXPECT_EQ(f.list()[1].REGIS, 12);
    EXPECT_EQ(f.list()[2].OBSERV, " sem texto no catalogo");
    EXPECT_EQ(f.list()[2].GRAU, 0);
    EXPECT_EQ(f.list()[3].OBSERV.size(), 75u);
    EXPECT_EQ(f.counts(), (Counts{0, 2, 0}));
}

TEST_F(CheckTest, MissingCatalogueIsAnErrorNotAnEmptyCheck) {
    for (const auto& e : std::filesystem::directory_iterator(root / "inst")) std::filesystem::remove(e.path());
    add(11, {{"CODERR", 21.0}, {"OBSERV", "AVISO ANTIGO"}});
    const CheckResult r = CONFERE(d, 2);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(op.saw("LISERRO.DBF"));
    EXPECT_EQ(rows_of_list(*this).size(), 1u);  // the old list is left as it was
}

TEST_F(CheckTest, FromTheMainMenuTheDataFolderListIsRewritten) {
    ASSERT_TRUE(access.ABERTURA(11, false));
    {
        store::Table& shared = access.area(11);
        for (const auto& [cpf, code, text] : std::vector<std::tuple<std::string, double, std::string>>{
                 {"52998224725", 21.0, "DE OUTRO CLIENTE"}, {kTitular, 8.0, "AVISO ANTIGO"}, {kTitular, 0.0, ""}}) {
            ASSERT_TRUE(shared.append_blank());
            shared.put("CPF", Value(cpf));
            shared.put("CODERR", Value(code));
            shared.put("OBSERV", Value(text));
            shared.put("NOTAS", Value(std::string(code == 0 ? "NOTA" : "")));
            shared.unlock();
        }
    }
    access.close(11);
    d.reg.CEP = "";
    const CheckResult r = CONFERE(d, 1);
    ASSERT_TRUE(r.ran);
    ASSERT_TRUE(access.ABERTURA(11, false));
    store::Table& shared = access.area(11);
    shared.set_order(0);
    std::vector<std::string> rows;
    for (shared.go_top(); !shared.eof(); shared.skip())
        rows.push_back(trim(shared.get("CPF").text()) + "|" + STR(shared.get("CODERR").number(), 2) + "|" +
                       trim(shared.get("OBSERV").text()) + trim(shared.get("NOTAS").text()));
    const std::string me(kTitular);
    EXPECT_EQ(rows, (std::vector<std::string>{"52998224725|21|DE OUTRO CLIENTE", me + "| 0|NOTA",
                                              me + "|21|Falta endereco, CEP, municipio ou UF na identificacao"}));
    access.close(11);
    // The private copy holds the same findings for the dialog.
    EXPECT_EQ(rows_of_list(*this).size(), 1u);
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Message).empty());
}

TEST_F(CheckTest, AssetMarks) {
    struct Row {
        const char* name;
        Fields fields;
        const char* mark;
    };
    const Row rows[] = {
        {"cash", {{"I7_5", 62.0}}, "S"},
        {"vehicle without RENAVAM", {{"I7_5", 21.0}}, "N"},
        {"vehicle", {{"I7_5", 21.0}, {"RENAVAM", "12345678901"}}, "S"},
        {"fund abroad", {{"I7_5", 74.0}, {"I7_7", "S"}}, "S"},
        {"fund without CNPJ", {{"I7_5", 74.0}}, "N"},
        {"property without details", {{"I7_5", 11.0}}, "N"},
        {"property abroad",
         {{"I7_5", 11.0}, {"I7_7", "S"}, {"ENDEIMO", "5TH AVENUE"}, {"LIVRORG", "12"}, {"DATA_IMO", Date::from_dmy(1, 2, 2015)}},
         "S"},
        {"property",
         {{"I7_5", 11.0}, {"ENDEIMO", "RUA A"}, {"NUMIMO", "1"}, {"BAIRIMO", "CENTRO"}, {"MUNICIMO", "SAO PAULO"},
          {"AREAIMO", 80.0}, {"UNIDADE", "M"}, {"DATA_IMO", Date::from_dmy(1, 2, 2015)}, {"REG_IPTU", "123"},
          {"REGISTRO", "S"}, {"MATRICU", "999"}},
         "P"},
        {"bank account abroad", {{"I7_5", 61.0}, {"I7_7", "S"}, {"AGENCBAN", "1"}, {"CONTABAN", "2"}, {"DVBAN", "3"}}, "S"},
    };
    for (const Row& r : rows) {
        asset(*this, r.fields);
        EXPECT_EQ(asset_mark(d.list(4)), r.mark) << r.name;
    }
    EXPECT_EQ(PROC_DEP("conta conjunta com a esposa", false), "");
    EXPECT_EQ(PROC_DEP("conta conjunta com a esposa", true), "ESPOSA");
    EXPECT_EQ(PROC_DEP("POUPANCA DO FILHO E DA FILHA", false), "FILHO");
}

}  // namespace
}  // namespace tarvo::check::test
