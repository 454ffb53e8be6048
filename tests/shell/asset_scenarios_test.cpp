// The assets and debts of screen 5 typed headless from a new client: the details of an
// apartment, a bank account and a car typed in their forms, a debt below them, the totals
// and marks that follow, the save, the reopening and the printed assets page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "reports/print_layout.h"
#include "shell/commands.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/support/cep_stub.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

constexpr const char* kClient = "11144477735";

using Keys = std::vector<ScriptItem>;

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class AssetScenario : public ScenarioBase {
protected:
    // Every field of the client's records of a table, as text, record by record.
    std::vector<std::map<std::string, std::string>> fields(int table) {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& r : records(table, kClient)) {
            out.emplace_back();
            for (const auto& [name, v] : r)
                out.back()[name] = v.is_date() ? DTOS(v.date()) : v.is_text() ? v.text() : std::to_string(to_cents(v.number()));
        }
        return out;
    }
    // The print run of menu command 51 for the client, the assets page with all its assets,
    // shown on the screen; the print file's lines as they come out on paper.
    std::vector<std::string> printed_assets() {
        program.print.QUEIMP = 1;
        program.print.QUEPAG = 8;
        program.print.QUECON = 1;
        program.print.MOSIMP = program.print.MOSTEL = "N";
        program.NOMEIMP = "Sem Impressora";
        backend.script({kClient, kEnter, kEnter, kEnter, kEsc, kEsc});
        print_command(program, 51);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
        std::ifstream in(program.access.settings.work_folder + "/NAO-DOS.TXT", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::string> lines;
        for (const reports::PrintedPage& p : reports::layout_print_file(bytes.str()))
            for (const reports::PrintedLine& l : p.lines) lines.push_back(l.cells());
        return lines;
    }
};

}  // namespace

// A new client's apartment with its property details (the address from the CEP), bank
// account and car typed on screen 5 with their details forms, and a debt below them: the
// marks come out "S", the totals and the balance follow; saved, opened again (each details
// form shows what was typed) and saved once more, every field stays; the print run's
// assets page shows the details.
TEST_F(AssetScenario, AssetsWithTheirDetailsFromTheScreenToThePrintedPage) {
    CepStub service({{"01001000", {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé", "Sé")}}});
    program.cep_url = service.url();
    // From the new row back to the code of the row above: its details form opens.
    const Keys up_to_code = {kUp, kRight, kRight, kRight, kRight, kEnter};
    run(Keys{kClient, kEnter, "s", kEsc, kF5,
             // The apartment: item, description, values, code; then its details.
             "1", kEnter, "APARTAMENTO NA PRACA DA SE", kEnter, "150000", kEnter, "180000", kEnter, "11", kEnter} +
        up_to_code +
        Keys{"01001000", kEnter, kEnter, "100", kEnter, kEnter, kEnter, kEnter, kEnter, "123456", kEnter, "05062010", kEnter,
             "120", kEnter, "S", kEnter, "S", kEnter, "1 OFICIO DE IMOVEIS", kEnter, "45678", kEnter, kEsc, kEnter,
             // The bank account: bank 001 fills its CNPJ and name; agency, account, check digit.
             "2", kEnter, "CONTA CORRENTE NO BANCO DO BRASIL", kEnter, "1000", kEnter, "2500", kEnter, "61", kEnter} +
        up_to_code +
        Keys{"1", kEnter, kEnter, "1234", kEnter, "123", kEnter, "5", kEnter, kEnter, kEsc, kEnter,
             // The car and its RENAVAM.
             "3", kEnter, "AUTOMOVEL FIAT UNO 2015", kEnter, "40000", kEnter, "35000", kEnter, "21", kEnter} +
        up_to_code +
        Keys{"00639884962", kEnter, "05012015", kEnter, kEsc, kEnter,
             // Tab: the debt, its code after the amount paid; Shift+Tab back to the assets.
             kTab, "1", kEnter, "FINANCIAMENTO DO APARTAMENTO", kEnter, "50000", kEnter, "40000", kEnter, "12000", kEnter,
             "11", kEnter, kShiftTab, kSnap,
             // The balance screen, then leaving saves.
             kEsc, kF10, kSnap, kEsc, kEsc, "s", kEsc});
    EXPECT_EQ(service.queries(), std::vector<std::string>{"01001000&xml"});
    ASSERT_EQ(snaps.size(), 2u);
    for (const char* row : {"   1│APARTAMENTO NA PRACA DA SE             │    150.000,00│    180.000,00│ 11│S",
                            "   2│CONTA CORRENTE NO BANCO DO BRASIL      │      1.000,00│      2.500,00│ 61│S",
                            "   3│AUTOMOVEL FIAT UNO 2015                │     40.000,00│     35.000,00│ 21│S",
                            "   1│FINANCIAMENTO DO APARTAMENTO           │     50.000,00│     40.000,00│"})
        EXPECT_TRUE(shows(0, row)) << row << "\n" << snaps[0];
    // Assets up 26,500.00, debts down 10,000.00: the patrimony grew 36,500.00.
    EXPECT_TRUE(line_with(1, "Aumento Patrimonio", "36.500,00")) << snaps[1];

    const auto assets = records(4, kClient);
    ASSERT_EQ(assets.size(), 3u);
    const auto text = [&](std::size_t row, const char* field) { return trim(assets[row].at(field).text()); };
    using Row = std::vector<std::pair<const char*, std::string>>;
    const Row apartment = {{"I7_5", "11"}, {"JA_FEZ", "S"}, {"CEPIMO", "01001000"}, {"ENDEIMO", cp("Praça da Se")},
                           {"NUMIMO", "100"}, {"BAIRIMO", "Se"}, {"UFIMO", "SP"}, {"MUNICIMO", cp("São Paulo")},
                           {"CODMIMO", "7107"}, {"REG_IPTU", "123456"}, {"UNIDADE", "S"}, {"REGISTRO", "S"},
                           {"CARTORIO", "1 OFICIO DE IMOVEIS"}, {"MATRICU", "45678"}};
    const Row account = {{"I7_5", "61"}, {"JA_FEZ", "S"}, {"NROBANCO", "001"}, {"CPF_CNPJ", "00.000.000/0001-91"},
                         {"REG_AVI", "Banco do Brasil S.A."}, {"AGENCBAN", "1234"}, {"CONTABAN", "123"}, {"DVBAN", "5"}};
    const Row car = {{"I7_5", "21"}, {"JA_FEZ", "S"}, {"RENAVAM", "00639884962"}};
    const std::vector<Row> expected_rows = {apartment, account, car};
    for (std::size_t row = 0; row < expected_rows.size(); ++row)
        for (const auto& [field, value] : expected_rows[row]) {
            if (field == std::string("I7_5")) EXPECT_EQ(int(assets[row].at(field).number()), std::stoi(value)) << row;
            else EXPECT_EQ(text(row, field), value) << row << " " << field;
        }
    EXPECT_EQ(assets[1].at("CONTABAN").text(), std::string(10, ' ') + "123");
    EXPECT_EQ(assets[0].at("DATA_IMO").date(), Date::from_dmy(5, 6, 2010));
    EXPECT_EQ(assets[2].at("DATA_IMO").date(), Date::from_dmy(5, 1, 2015));
    EXPECT_CENTS(assets[0].at("AREAIMO").number(), 120);
    EXPECT_EQ((std::vector<int>{int(assets[0].at("I7_0").number()), int(assets[1].at("I7_0").number()),
                                int(assets[2].at("I7_0").number())}),
              (std::vector<int>{10, 20, 30}));
    const auto debt = record(5, kClient);
    EXPECT_EQ(int(debt.at("I8_5").number()), 11);
    EXPECT_CENTS(debt.at("I8_7").number(), 12000);
    const auto summary = record(1, kClient);
    EXPECT_CENTS(summary.at("I13_39").number(), 191000);
    EXPECT_CENTS(summary.at("I13_40").number(), 217500);
    EXPECT_CENTS(summary.at("I13_41").number(), 50000);
    EXPECT_CENTS(summary.at("I13_42").number(), 40000);
    EXPECT_CENTS(summary.at("I13_51").number(), 12000);

    // Opened again: each details form shows what was typed; saved again, nothing changed.
    const auto stored = fields(4), stored_debts = fields(5);
    const Keys each_form = {kRight, kRight, kRight, kRight, kEnter, kSnap, kEsc, kEnter};
    // After the first form its code is edited: the cell shows the code alone.
    run(Keys{kClient, kEnter, kF5, kRight, kRight, kRight, kRight, kEnter, kSnap, kEsc, kSnap, kEnter} + each_form + each_form +
        Keys{kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 6u);
    EXPECT_TRUE(shows(3, "   1│APARTAMENTO NA PRACA DA SE             │    150.000,00│    180.000,00│11 │S")) << snaps[3];
    for (const char* seen : {"CEP 01001-000", "Ender. Praça da Se", "Nro. 100", "Bairro Se",
                             "UF SP Município: São Paulo             7107", "IPTU 123456", "Data de aquisição: 05/06/2010",
                             "120.0M2(S)ou Ha(N)", "imóveis? S", "Nome cartório 1 OFICIO DE IMOVEIS", "Matricula 45678"})
        EXPECT_TRUE(shows(2, seen)) << seen << "\n" << snaps[2];
    for (const char* seen : {"Nro 001 CNPJ 00.000.000/0001-91", "Agencia 1234 Conta           123-5",
                             "Banco Banco do Brasil S.A."})
        EXPECT_TRUE(shows(4, seen)) << seen << "\n" << snaps[4];
    EXPECT_TRUE(shows(5, "Renavam 00639884962")) << snaps[5];
    EXPECT_TRUE(shows(5, "Data Aquisicão 05/01/2015")) << snaps[5];
    EXPECT_EQ(fields(4), stored);
    EXPECT_EQ(fields(5), stored_debts);

    // The print run's assets page: each asset's lines as written by hand from the layout.
    const std::vector<std::string> lines = printed_assets();
    const std::string printed = [&] {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }();
    // A printed line: texts placed at their columns, amounts right-aligned to end at a column.
    struct At {
        std::size_t column;
        std::string text;
    };
    const auto row = [](const std::vector<At>& parts) {
        std::string l;
        for (const At& p : parts) {
            if (l.size() < p.column) l.resize(p.column, ' ');
            l.replace(p.column, p.text.size(), p.text);
        }
        return l;
    };
    const auto value = [](std::size_t end, const std::string& amount) { return At{end - amount.size(), amount}; };
    const std::string rule(132, '-');
    const std::vector<std::string> expected = {
        row({{0, "   1   11"}, {13, "APARTAMENTO NA PRACA DA SE"}, value(118, "150.000,00"), value(132, "180.000,00")}),
        row({{13, "Pais: BRASIL"}}),
        row({{13, "LOGRADOURO: " + cp("Praça da Se")}, {60, "NRO.: 100"}, {75, "COMPL.:"}}),
        row({{13, "BAIRRO: Se"}, {60, "UF: SP"}, {75, "MUNICIPIO: " + cp("São Paulo")}}),
        row({{13, "CEP: 01001-000"}, {35, "Nro. IPTU: 123456"}, {70, "Data Aquisicao: 05/06/2010"}, {100, "AREA: 120,0 m2"}}),
        row({{13, "REGISTRADO: Sim"}, {35, "Nome do Cartorio: 1 OFICIO DE IMOVEIS"}, {85, "Matricula: 45678"}}),
        rule,
        row({{0, "   2   61"}, {13, "CONTA CORRENTE NO BANCO DO BRASIL"}, value(118, "1.000,00"), value(132, "2.500,00")}),
        row({{13, "Pais: BRASIL"}}),
        row({{13, "Agencia: 1234"}, {30, "Conta: 123-5"}, {60, "CNPJ: 00.000.000/0001-91"}}),
        rule,
        row({{0, "   3   21"}, {13, "AUTOMOVEL FIAT UNO 2015"}, value(118, "40.000,00"), value(132, "35.000,00")}),
        row({{13, "Pais: BRASIL"}}),
        row({{13, "Nro. do Renavam: 00639884962"}, {50, "Data Aquisicao: 05/01/2015"}}),
        rule,
        row({{0, "TOTAL"}, value(118, "191.000,00"), value(132, "217.500,00")})};
    std::string block;
    for (const std::string& l : expected) block += l + "\n";
    EXPECT_NE(printed.find(block), std::string::npos) << printed;
    EXPECT_NE(printed.find("   1   11    FINANCIAMENTO DO APARTAMENTO"), std::string::npos) << printed;
}

// A description of 512 characters pasted on screen 5, saved, and printed whole: its lines on
// the assets page, put together, give the text back.
TEST_F(AssetScenario, ADescriptionOf512CharactersIsPrintedWhole) {
    std::string text;
    for (int i = 0; text.size() < 512; ++i) text += "PARTE" + STRZERO(i, 3) + " ";
    text.resize(512);
    text.back() = 'Z';
    backend.clipboard().set_text(text);
    run({kClient, kEnter, "s", kEsc, kF5, kRight, kAltDown, kRight, kRight, "10", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(record(4, kClient)["I7_2"].text(), text);
    const std::vector<std::string> lines = printed_assets();
    // The asset has no item number: its first line begins with blanks, then the description.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("    ", 0) == 0 && l.find("PARTE000") == 13; });
    ASSERT_NE(first, lines.end());
    std::string joined;
    for (auto l = first; l != lines.end() && l->find("Pais:") == std::string::npos; ++l)
        joined += pad_right(l->size() > 13 ? l->substr(13, 90) : std::string(), 90);
    EXPECT_EQ(trim(joined), text);
}

// The boxes of screen 5's look-ups (an asset's code, a country, a debt's code) open their
// tables, which clears the status line: once each box closes, the list's key hint is there
// again.
TEST_F(AssetScenario, TheKeyHintComesBackAfterALookUpBox) {
    run(Keys{kClient, kEnter, "s", kEsc, kF5,
             // The asset's code (filling the cell ends its edit): its description in a box; the
             // next key closes it.
             "1", kEnter, "CASA NA PRAIA", kEnter, "100", kEnter, "200", kEnter, "11", kSnap, kSnap,
             // Its country, from the new row the code's edit went on to.
             kUp, kRight, kRight, kRight, kRight, kRight, kRight, kRight, "105", kSnap, kSnap,
             // The debt's code.
             kTab, "1", kEnter, "EMPRESTIMO", kEnter, "50", kEnter, "40", kEnter, "10", kEnter, "12", kSnap, kSnap,
             kEsc, kEsc, "s", kEsc});
    const std::string assets_hint =
        "Alt F5=Tela Aux. Ctrl Enter=Envia p/Tela Aux. Alt O=Organiza Alt P=Lança parcelas Alt Q=Mostra Imóveis";
    const std::string debts_hint = "INS=Inclui DEL=Elimina TAB=Fim pag Alt Z ou X=Zoom";
    struct Case {
        const char* boxed;  // the box's text, shown at the first picture and gone at the second
        std::string hint;
    };
    const std::vector<Case> cases = {{"Apartamento", assets_hint}, {"BRASIL", assets_hint},
                                     {"Sociedade de crédito, financiamento e investimento", debts_hint}};
    ASSERT_EQ(snaps.size(), 2 * cases.size());
    // A picture ends with the status line and a line break.
    const auto status_line = [](const std::string& snap) {
        const std::size_t from = snap.rfind('\n', snap.size() - 2) + 1;
        return snap.substr(from, snap.size() - 1 - from);
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].boxed);
        const std::string& open = snaps[2 * i];
        const std::string& closed = snaps[2 * i + 1];
        EXPECT_TRUE(shows(2 * i, cases[i].boxed)) << open;
        EXPECT_FALSE(shows(2 * i + 1, cases[i].boxed)) << closed;
        EXPECT_EQ(status_line(closed), cases[i].hint) << closed;
    }
}
