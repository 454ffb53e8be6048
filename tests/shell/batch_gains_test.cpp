#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/numbers.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

// One client's capital gains written by another program: only what is typed on the forms
// (sales, dates, flags, receipts) and the cost lots; nothing computed.
void write_gains_folder(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys, datetime\nd = sys.argv[1]\nD = datetime.date\nC = '11144477735'\n";
    for (int n : {1, 7, 8, 9}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << test::python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        switch (n) {
            case 9: py << "t.append({'cpf': C, 'nomecontr': 'ANA'})\n"; break;
            case 1: py << "t.append({'cpf': C})\n"; break;
            case 7:
                // 1 the only property, 2 a car of small value, 3 shares, 4 dollars, 5 a car received in
                // two instalments; and a variable-income line of tax withheld.
                py << "t.append({'cpf': C, 'cpfalien': C, 'bem_nro': 1, 'tipo_bem': 1, 'unic_imov': 'S', "
                      "'val_ali': 300000, 'data_ali': D(2020, 5, 10), 'data_adq': D(2010, 3, 15), "
                      "'cpfadq': '222.333.444-05'})\n"
                   << "t.append({'cpf': C, 'cpfalien': C, 'bem_nro': 2, 'tipo_bem': 2, 'bembrasil': 'S', "
                      "'peq_valor': 'S', 'val_ali': 20000, 'data_ali': D(2020, 3, 5), 'data_adq': D(2018, 10, 10), "
                      "'cpfadq': '222.333.444-05'})\n"
                   << "t.append({'cpf': C, 'cpfalien': C, 'bem_nro': 3, 'tipo_bem': 3, 'codnatur': 1, "
                      "'val_ali': 50000, 'lei_11083': 2.5, 'imppago': 5997.5, 'cpfadq': '222.333.444-05'})\n"
                   << "t.append({'cpf': C, 'cpfalien': C, 'bem_nro': 4, 'tipo_bem': 5, 'codnatur': 10, "
                      "'val_ali': 10000, 'imppago': 900, 'cpfadq': '222.333.444-05'})\n"
                   << "t.append({'cpf': C, 'cpfalien': C, 'bem_nro': 5, 'tipo_bem': 2, 'bembrasil': 'S', "
                      "'val_ali': 100000, 'val_corr': 2000, 'data_ali': D(2020, 5, 10), 'data_adq': D(2015, 2, 1), "
                      "'ven_prazo': 'S', 'rec_mes06': 50000, 'dia_rec06': 10, 'val_cor06': 2000, "
                      "'rec_mes09': 50000, 'dia_rec09': 15, 'cpfadq': '222.333.444-05'})\n"
                   << "t.append({'cpf': C, 'tipo_bem': 4, 'rvar_nro': 24, 'day_trade': '1', 'rec_mes01': 10})\n";
                break;
            case 8:
                py << "t.append({'cpf': C, 'bem_nro': 1, 'valor_cust': 100000})\n"
                   << "t.append({'cpf': C, 'bem_nro': 2, 'valor_cust': 15000})\n"
                   << "t.append({'cpf': C, 'bem_nro': 3, 'tipo_oper': 1, 'mov_acao': 1000, 'valor_cust': 10000, "
                      "'data_cust': D(2019, 12, 31)})\n"
                   << "t.append({'cpf': C, 'bem_nro': 3, 'tipo_oper': 3, 'mov_acao': 1000, 'data_cust': D(2020, 8, 20)})\n"
                   << "t.append({'cpf': C, 'bem_nro': 4, 'tipo_oper': 1, 'mov_acao': 1000, 'valor_cust': 4000, "
                      "'data_cust': D(2019, 12, 31)})\n"
                   << "t.append({'cpf': C, 'bem_nro': 4, 'tipo_oper': 3, 'mov_acao': 1000, 'data_cust': D(2020, 7, 15)})\n"
                   << "t.append({'cpf': C, 'bem_nro': 5, 'valor_cust': 60000})\n";
                break;
        }
        py << "t.close()\n";
    }
}

// Every record of a data-folder table, by the value of one numeric field, as field -> value.
using Fields = std::map<std::string, Value>;
std::map<int, Fields> records_by(const fs::path& file, const char* key, bool skip_zero = true) {
    std::map<int, Fields> out;
    store::Table t;
    if (t.open(store::find_file(file.string()), store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
    for (t.go_top(); !t.eof(); t.skip()) {
        const int k = int(t.get(key).number());
        if (skip_zero && k == 0) continue;
        Fields f;
        for (std::size_t i = 0; i < t.field_count(); ++i) f[t.field(i).name] = t.get(i);
        out[k] = f;
    }
    return out;
}

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

}  // namespace

TEST(BatchCalc, CapitalGainsTypedByAnotherProgramAreComputed) {
    if (!test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("batch_gains" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "inst");
    fs::create_directories(root / "dados");
    write_gains_folder(root / "dados");
    ASSERT_EQ(test::run(test::python() + " " + (root / "dados" / "make.py").string() + " " + (root / "dados").string()), 0);
    fs::remove(root / "dados" / "make.py");
    const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                " TERMINAL=09 " + TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() +
                                " 2>" + (root / "stderr.txt").string();

    for (int run = 0; run < 2; ++run) {  // a second run changes nothing
        ASSERT_EQ(test::run(command), 0) << run;
        auto gains = records_by(root / "dados" / "IMP0721.DBF", "BEM_NRO");
        ASSERT_EQ(gains.size(), 5u);
        struct Expected { int gain; const char* field; double value; };
        const Expected expected[] = {
            // The single property: Result 1 200,000.00 exempt, the exemption's answer as the form sets it.
            {1, "CUS_ATUAL", 100000.00}, {1, "GAN_TRIV", 0}, {1, "VAL_NAOTRI", 200000.00}, {1, "VAL_IMPOSV", 0},
            {1, "VAL_RECOL", 300000.00}, {1, "FR2", 0.3493272},
            // The car of small value: 5,000.00 untaxed, received in its month.
            {2, "VAL_NAOTRI", 5000.00}, {2, "GAN_TRIV", 0}, {2, "REC_MES03", 20000.00},
            // Shares: cost 10,000.00 of the lots, 40,000.00 at 15 %, the sale month from the sale lot.
            {3, "CUS_ATUAL", 10000.00}, {3, "GAN_TRIV", 40000.00}, {3, "VAL_IMPOSV", 6000.00}, {3, "PERIMP", 15},
            // The month's tax due is what is left after the 2.50 withheld: paid in full.
            {3, "PER_TRI", 80}, {3, "VAL_TRI08", 40000.00}, {3, "IMP_DEV08", 5997.50}, {3, "IMP_LEI08", 2.50},
            {3, "IMP_PAG08", 5997.50},
            // Dollars: 6,000.00 at 15 %.
            {4, "GAN_TRIV", 6000.00}, {4, "VAL_IMPOSV", 900.00}, {4, "IMP_DEV07", 900.00},
            // The car in two instalments: 38,000.00 of gain, 38.7755102 % of the net 98,000.00 taxable.
            {5, "GAN_TRIV", 38000.00}, {5, "VAL_IMPOSV", 5700.00}, {5, "VAL_TRI06", 18612.24},
            {5, "IMP_DEV06", 2791.83}, {5, "VAL_TRI09", 19387.75}, {5, "IMP_DEV09", 2908.16},
            {5, "VAL_TRIBU", 37999.99}, {5, "VAL_IMPOSP", 5699.99}, {5, "VAL_RECOL", 100000.00},
        };
        for (const auto& e : expected) {
            const double v = gains[e.gain][e.field].number();
            if (std::string(e.field) == "FR2") EXPECT_NEAR(v, e.value, 1e-8) << e.gain << " " << e.field;
            else EXPECT_CENTS(v, e.value) << e.gain << " " << e.field << " run " << run;
        }
        EXPECT_EQ(trim(gains[1]["USU_440"].text()), "N");
        EXPECT_EQ(DTOC(gains[3]["DATA_ALI"].date()), "20/08/2020");
        EXPECT_EQ(DTOC(gains[5]["DATA_PAR"].date()), "15/09/2020");
        EXPECT_EQ(trim(gains[4]["ESPC_BEM"].text()), "Dolar (Estados Unidos)");

        auto lots = records_by(root / "dados" / "IMP0821.DBF", "TIPO_OPER", false);
        EXPECT_NEAR(lots[3]["CM_PONDER"].number(), 4, 1e-9);  // the dollars' sale lot: the last one read

        const auto sums = records_by(root / "dados" / "IMP0121.DBF", "I3_04UNICC", false);
        ASSERT_EQ(sums.size(), 1u);
        const Fields& s = sums.begin()->second;
        // The gains less their tax due, paid or not: shares 40,000.00 - 6,000.00, the car in
        // instalments 38,000.00 - 5,699.99, dollars 6,000.00 - 900.00.
        const std::pair<const char*, double> totals[] = {
            {"I3_04UNICC", 200000.00}, {"I3_04GCPVC", 5000.00}, {"I3_04REDUC", 0},      {"I4_02", 66300.01},
            {"I4_11", 0},              {"I4_12", 5100.00},      {"I13_46", 6900.00},    {"I13_48", 12.50},
            {"ENTRADGP", 480000.00},   {"VALFUTUR", 0},         {"CUSTOANO", 14000.00}, {"CUSTOANT", 175000.00},
            {"ISENTNAO", 276400.01},   {"I3_04", 205000.00},    {"I13_44", 205000.00},  {"I13_45", 71400.01},
        };
        for (const auto& [name, value] : totals) EXPECT_CENTS(s.at(name).number(), value) << name << " run " << run;
        const auto reg = records_by(root / "dados" / "IMP0921.DBF", "NRETIF", false);
        ASSERT_EQ(reg.size(), 1u);
        EXPECT_EQ(DTOC(reg.begin()->second.at("ULTIMOV").date()), "10/05/2020");
    }
    if (!HasFailure()) fs::remove_all(root);
}

namespace {

// A money text of the document ("1.234,56") as a number.
double money_value(std::string text) {
    std::string plain;
    for (char c : text)
        if (c != '.') plain.push_back(c == ',' ? '.' : c);
    return plain.empty() ? 0.0 : std::stod(plain);
}

// The value of `name` in the first start tag `tag` at or after `from`.
std::string attribute_after(const std::string& doc, const std::string& tag, const std::string& name, std::size_t from) {
    const std::size_t at = doc.find("<" + tag + " ", from);
    if (at == std::string::npos) return "<none>";
    const std::string head = doc.substr(at, doc.find('>', at) - at);
    const std::size_t a = head.find(" " + name + "=\"");
    if (a == std::string::npos) return "<none>";
    const std::size_t v = a + name.size() + 3;
    return head.substr(v, head.find('"', v) - v);
}

// A scratch installation for the batch export: a data folder written by another program (the
// python-dbf script `write` makes), the filing program's folder and a hashing tool that stamps.
struct ExportFolders {
    fs::path root;
    std::string env, quiet;

    bool prepare(const std::string& name, void (*write)(const fs::path&)) {
        root = fs::path(testing::TempDir()) / (name + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* f : {"inst", "dados", "irpf", "tools"}) fs::create_directories(root / f);
        write(root / "dados");
        if (test::run(test::python() + " " + (root / "dados" / "make.py").string() + " " + (root / "dados").string()) != 0)
            return false;
        fs::remove(root / "dados" / "make.py");
        const fs::path tool = root / "tools" / "ok.sh";
        std::ofstream(tool) << "#!/bin/sh\necho carimbo > \"${1%.xml}.conf\"\n";
        fs::permissions(tool, fs::perms::owner_all);
        env = "cd " + (root / "inst").string() + " && HOME=" + root.string() + " DIR2021=" + (root / "inst").string() +
              " TERMINAL=09 TARVO_IHASH=" + tool.string() + " " + TARVO_PROGRAM;
        quiet = " >" + (root / "stdout.txt").string() + " 2>" + (root / "stderr.txt").string();
        return true;
    }
    int batch(const std::string& command) {
        std::string line = env + " --batch " + command + " --folder " + (root / "dados").string();
        if (command == "export") line += " --irpf " + (root / "irpf").string();
        return test::run(line + quiet);
    }
    fs::path exported() const { return root / "irpf" / "11144477735" / "11144477735-0000000000.xml"; }
    std::string document() const {
        std::ifstream in(exported(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST(BatchExport, CapitalGainsCarryTheComputedGainAndTax) {
    if (!test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    ExportFolders f;
    ASSERT_TRUE(f.prepare("batch_gains_export", write_gains_folder));
    const fs::path& root = f.root;
    ASSERT_EQ(f.batch("calc"), 0);
    ASSERT_EQ(f.batch("export"), 0);
    const std::string doc = f.document();
    ASSERT_NE(doc.find("<gcap>"), std::string::npos);
    auto gains = records_by(root / "dados" / "IMP0721.DBF", "BEM_NRO");
    ASSERT_EQ(gains.size(), 5u);

    // Each sale item: its number, then the gain and the tax of its computation.
    int items = 0;
    for (const char* list : {"<bensImoveis", "<bensMoveis", "<pSocietarias"}) {
        const std::size_t start = doc.find(list), end = doc.find(std::string("</") + (list + 1) + ">");
        ASSERT_NE(start, std::string::npos) << list;
        for (std::size_t at = doc.find("<item alienacaoAPrazo=", start); at < end;
             at = doc.find("<item alienacaoAPrazo=", at + 1)) {
            const int number = std::stoi(attribute_after(doc, "item", "codigoOperacao", at));
            SCOPED_TRACE(number);
            ++items;
            const Fields& g = gains.at(number);
            EXPECT_CENTS(money_value(attribute_after(doc, "calculoImposto", "ganhoCapitalTotal", at)),
                         g.at("GAN_TRIV").number());
            EXPECT_CENTS(money_value(attribute_after(doc, "calculoImposto", "impostoDevido", at)),
                         g.at("VAL_IMPOSV").number());
        }
    }
    EXPECT_EQ(items, 4);
    // The dollars: the gain of the item and the tax of the foreign-cash consolidation.
    const std::size_t cash = doc.find("<especie");
    EXPECT_CENTS(money_value(attribute_after(doc, "operacoesEspecie", "totalGanhoCapital", cash)),
                 gains.at(4).at("VAL_TRIBU").number());
    EXPECT_CENTS(money_value(attribute_after(doc, "consolidacaoGeralEspecie", "impostoDevido", cash)),
                 gains.at(4).at("VAL_IMPOSV").number());
    EXPECT_EQ(attribute_after(doc, "item", "moeda", cash), "USA");
    EXPECT_EQ(test::run("xmllint --noout " + f.exported().string() + " 2>/dev/null"), 0);
    if (!HasFailure()) fs::remove_all(root);
}

namespace {

// One client's declaration written by another program, as typed on the forms: a salary, a
// dependant, payments, an asset, a debt, a month of stock trades and a rural year in Brazil.
void write_declaration_folder(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys, datetime\nd = sys.argv[1]\nD = datetime.date\nC = '11144477735'\n";
    // Descriptions of 512 characters are beyond python-dbf: the assets and debts are written apart.
    for (int n : {1, 2, 3, 6, 7, 9, 15, 16}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << test::python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        switch (n) {
            case 9:
                py << "t.append({'cpf': C, 'nomecontr': 'ANA PAGADORA', 'usapadrao': 'N', 'temrural': 'S', "
                      "'banco': '237', 'agencia': '0456', 'contaco': '98765-4', 'tipoconta': 1, 'debitaut': 'N'})\n";
                break;
            case 1: py << "t.append({'cpf': C})\n"; break;
            case 2:
                py << "t.append({'cpf': C, 'i1_1': 'J', 'i1_11': 'S', 'i1_2': 'EMPRESA ALFA', "
                      "'i1_3': '12.345.678/0001-95', 'i1_4': 60000, 'i1_5': 5000, 'i1_6': 6000})\n";
                break;
            case 3:
                py << "t.append({'cpf': C, 'nomedepen': 'MARIA', 'codidepen': 21, 'cpfdepen': '22233344405', "
                      "'nrodepen': 1, 'datadepen': D(2010, 5, 10)})\n";
                break;
            case 6:
                py << "t.append({'cpf': C, 'i6_3': 1, 'i6_1': 'ESCOLA ABC', 'i6_2': '98.765.432/0001-98', "
                      "'i6_4': 2000, 'i6_6': 1})\n"
                   << "t.append({'cpf': C, 'i6_3': 95, 'i6_1': 'IMOBILIARIA X', 'i6_2': '11.222.333/0001-81', "
                      "'i6_4': 1000})\n";
                break;
            case 7:
                py << "t.append({'cpf': C, 'tipo_bem': 4, 'rvar_nro': 1, 'day_trade': '1', 'rec_mes03': 5000})\n"
                   << "t.append({'cpf': C, 'tipo_bem': 4, 'rvar_nro': 28, 'day_trade': '1', 'rec_mes03': 750})\n";
                break;
            case 15:
                py << "t.append({'cpf': C, 'atv_brasil': 'S', 'i3_01or': 10000, 'i3_01od': 4000, 'opt_20': 'N'})\n";
                break;
            case 16:
                py << "t.append({'cpf': C, 'atv_brasil': 'S', 'i2r_01': 'SITIO BOA VISTA', 'i2r_02': 12.5, "
                      "'i2r_04': 100, 'i2r_05': 1, 'i2r_06': 'ESTRADA 5', 'i2r_07': 1})\n";
                break;
        }
        py << "t.close()\n";
    }
    const std::string assets = store::build_table_from_csv(
        *store::find_table(4), "CPF,I7_0,I7_1,I7_2,I7_3,I7_4,I7_5\n11144477735,1,1,CASA NA PRAIA,150000,150000,11\n",
        (dir / store::declaration_file(4)).string());
    ASSERT_EQ(assets, "");
    const std::string debts = store::build_table_from_csv(
        *store::find_table(5), "CPF,I8_0,I8_1,I8_2,I8_3,I8_4,I8_5,I8_7\n11144477735,1,1,FINANCIAMENTO,8000,6000,11,2000\n",
        (dir / store::declaration_file(5)).string());
    ASSERT_EQ(debts, "");
}

}  // namespace

TEST(BatchExport, ADeclarationTypedByAnotherProgramReachesEverySection) {
    if (!test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    ExportFolders f;
    ASSERT_TRUE(f.prepare("batch_declaration_export", write_declaration_folder));
    // Exported without a calc first: the export computes the declaration itself.
    ASSERT_EQ(f.batch("export"), 0);
    const std::string doc = f.document();
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(test::run("xmllint --noout " + f.exported().string() + " 2>/dev/null"), 0);

    // What was typed.
    EXPECT_EQ(attribute_after(doc, "colecaoRendPJTitular", "totaisRendRecebidoPJ", 0), "60.000,00");
    EXPECT_EQ(attribute_after(doc, "dependentes", "tipoItens", 0), "serpro.ppgd.irpf.dependentes.Dependente");
    EXPECT_EQ(attribute_after(doc, "item", "cpfDependente", doc.find("<dependentes")), "222.333.444-05");
    const std::size_t payments = doc.find("<pagamentos");
    EXPECT_EQ(attribute_after(doc, "item", "valorPago", payments), "2.000,00");
    EXPECT_EQ(attribute_after(doc, "item", "tipo", payments), "D");
    EXPECT_NE(doc.find("codigo=\"70\"", payments), std::string::npos);
    EXPECT_EQ(attribute_after(doc, "item", "discriminacao", doc.find("<bens ")), "CASA NA PRAIA");
    EXPECT_EQ(attribute_after(doc, "dividas", "totalPgtoAnual", 0), "2.000,00");
    EXPECT_EQ(attribute_after(doc, "operacoesComuns", "mercadoVistaAcoes", doc.find("<marco    ")), "5.000,00");
    EXPECT_EQ(attribute_after(doc, "operacoesComuns", "impostoDevido", doc.find("<marco    ")), "750,00");
    const std::size_t rural = doc.find("<atividadeRural>");
    EXPECT_EQ(attribute_after(doc, "item", "nome", rural), "SITIO BOA VISTA");
    EXPECT_EQ(attribute_after(doc, "apuracaoResultado", "receitaBrutaTotal", rural), "10.000,00");
    EXPECT_EQ(attribute_after(doc, "apuracaoResultado", "resultadoI", rural), "6.000,00");

    // What the computation gives: 60,000.00 of salary and 6,000.00 of rural result; 6,000.00 of
    // social security, 2,275.08 for the dependant and 2,000.00 of education (under its limit).
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "totalResultadosTributaveis", 0), "66.000,00");
    EXPECT_EQ(attribute_after(doc, "rendimentosTributaveisDeducoes", "totalDeducoes", 0), "10.275,08");
    // 55,724.92 x 22.5 % - 7,633.51 = 4,904.597, cut to 4,904.59 due; 5,000.00 withheld: 95.41 back.
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "baseCalculo", 0), "55.724,92");
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "impostoDevido", 0), "4.904,59");
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "impostoRestituir", 0), "95,41");
    // A refund sends the account, debit or not.
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "banco", 0), "237");
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "contaCredito", 0), "98765");
    EXPECT_EQ(attribute_after(doc, "calculoImposto", "dvContaCredito", 0), "4");
    EXPECT_EQ(attribute_after(doc, "outrasInformacoes", "bensDireitosExercicioAtual", 0), "150.000,00");
    if (!HasFailure()) fs::remove_all(f.root);
}
