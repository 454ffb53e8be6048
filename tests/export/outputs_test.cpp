// Printing and exporting read the declaration and write nothing of it: a client of the data
// folder printed in full (and its pending assets alone) and sent to the filing program keeps
// every stored record and every figure; only the delivery date the sending records changes
// (and the municipality code it looked up is kept in memory).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/operator.h"
#include "declarations/loader.h"
#include "export/export.h"
#include "model/declaration.h"
#include "reports/print_run.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tests/support/table_records.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::exporter::test {
namespace {

namespace fs = std::filesystem;
using Fields = ::tarvo::test::RecordFields;
using Records = std::map<std::string, std::vector<std::string>>;  // file -> record images

constexpr const char* kClient = "11144477735";

std::string exact(const Value& v) {
    if (v.is_number()) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v.number());
        return text;
    }
    if (v.is_date()) return std::to_string(v.date().day_number());
    return v.text();
}

class OutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "outputs");
        fs::create_directories(root / "irpf");
        set_clock(&clock);
    }
    void TearDown() override {
        access.close_all();
        set_clock(nullptr);
        fs::remove_all(root);
    }

    void add(int n, Fields fields) {
        fields.insert(fields.begin(), {"CPF", Value(std::string(kClient))});
        ::tarvo::test::append_record(access.settings, n, fields);
    }

    // Every record of the tables of `folder` whose file names start with `prefix`.
    static Records records_in(const fs::path& folder, const std::string& prefix) {
        Records out;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || e.path().extension() != ".DBF") continue;
            store::Table t;
            EXPECT_EQ(t.open(e.path().string(), store::OpenMode::Shared), store::OpenStatus::Ok) << name;
            for (t.go_top(); !t.eof(); t.skip()) out[name].emplace_back(t.record_image());
        }
        return out;
    }

    // The records of the declaration's working copies (open), by table number.
    static std::map<int, std::vector<std::string>> copies_of(Declaration& d) {
        std::map<int, std::vector<std::string>> out;
        for (int n = 1; n <= 21; ++n) {
            if (n == 13 || !d.list_open(n)) continue;
            store::Table& t = d.list(n);
            t.set_order(0);
            for (t.go_top(); !t.eof(); t.skip()) out[n].emplace_back(t.record_image());
        }
        return out;
    }
    // The same of closed working copies in `folder` ("TMP_" + table number + terminal).
    static std::map<int, std::vector<std::string>> copies_in(const fs::path& folder) {
        std::map<int, std::vector<std::string>> out;
        for (const auto& [name, images] : records_in(folder, "TMP_")) out[std::stoi(name.substr(4, 2))] = images;
        return out;
    }

    // The declaration's figures, exactly: its register and summary records and the
    // computation's own values.
    static std::map<std::string, std::string> figures(const Declaration& d, bool with_register = true) {
        std::map<std::string, std::string> out;
        for (int n : {1, 9}) {
            if (n == 9 && !with_register) continue;
            for (const store::FieldDef& f : store::find_table(n)->fields)
                out[std::to_string(n) + "." + f.name] = exact(d.get(f.name));
        }
        for (const auto& [name, member] : TaxValues::numbers()) out[std::string("tax.") + name] = exact(Value(d.tax.*member));
        return out;
    }

    // A refund (nothing to ask about a debit), dependants, payments, assets of which one is
    // still pending, and debts whose cents do not add up exactly in binary.
    void add_client() {
        add(9, {{"NOMECONTR", Value("MARIA DA SILVA")}, {"USAPADRAO", Value("N")}, {"UF", Value("SP")},
                {"BANCO", Value("001")}, {"AGENCIA", Value("1234")}, {"CONTACO", Value("56789-0")}, {"TIPOCONTA", Value(1)}});
        add(1, {{"INDALERTA", Value(10)}, {"OUTRDES", Value(1000.0)}});
        add(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_2", Value("EMPRESA ALFA LTDA")},
                {"I1_3", Value("12.345.678/0001-95")}, {"I1_4", Value(80000.0)}, {"I1_5", Value(15000.0)},
                {"I1_6", Value(7000.0)}});
        add(3, {{"NOMEDEPEN", Value("PEDRO DA SILVA")}, {"CODIDEPEN", Value(21)}, {"NRODEPEN", Value(1)},
                {"DATADEPEN", Value(Date::from_dmy(15, 8, 2005))}, {"CPFDEPEN", Value("22233344405")}});
        add(6, {{"I6_1", Value("DR. CARLOS")}, {"I6_2", Value("555.666.777-88")}, {"I6_3", Value(10)}, {"I6_4", Value(4000.0)}});
        add(6, {{"I6_1", Value("CULTURA")}, {"I6_2", Value("11.222.333/0001-81")}, {"I6_3", Value(40)}, {"I6_4", Value(900.0)}});
        add(4, {{"I7_0", Value(1)}, {"I7_1", Value(1)}, {"I7_5", Value(61)}, {"I7_2", Value("CONTA CORRENTE")},
                {"I7_3", Value(10000.0)}, {"I7_4", Value(25000.0)}, {"JA_FEZ", Value("S")}});
        add(4, {{"I7_0", Value(2)}, {"I7_1", Value(2)}, {"I7_5", Value(21)}, {"I7_2", Value("AUTOMOVEL")},
                {"I7_3", Value(40000.0)}, {"I7_4", Value(40000.0)}, {"JA_FEZ", Value("N")}});
        add(5, {{"I8_0", Value(1)}, {"I8_1", Value(1)}, {"I8_5", Value(11)}, {"I8_2", Value("EMPRESTIMO")},
                {"I8_3", Value(1000.10)}, {"I8_4", Value(700.10)}, {"I8_7", Value(100.10)}});
        add(5, {{"I8_0", Value(2)}, {"I8_1", Value(2)}, {"I8_5", Value(11)}, {"I8_2", Value("FINANCIAMENTO")},
                {"I8_3", Value(2000.20)}, {"I8_4", Value(1500.20)}, {"I8_7", Value(200.20)}});
    }

    ExportSettings export_settings() {
        const fs::path stamp = root / "stamp.sh";
        std::ofstream(stamp) << "#!/bin/sh\nconf=\"${1%.xml}.conf\"\necho carimbo > \"$conf\"\n";
        ::chmod(stamp.c_str(), 0755);
        ExportSettings s;
        s.LOCIRPF = (root / "irpf").string() + "/";
        s.LOCTRAB = (root / "trab").string() + "/";
        s.NUSU = "03";
        s.OPCAO_1 = 61;
        s.stamp.command = {stamp.string()};
        s.stamp.working_dir = root.string();
        s.stamp.timeout = std::chrono::seconds(20);
        return s;
    }

    // A print run over the folder's client: the report's page choice and, for page choice 8,
    // which assets.
    void print(int page_choice, const std::string& assets = {}) {
        PrintSelection sel;
        sel.QUEIMP = 1;
        sel.QUEPAG = page_choice;
        sel.QUECON = 3;
        sel.MOSIMP = sel.MOSTEL = "N";
        op.answer("1");
        if (!assets.empty()) op.answer(assets);
        reports::PrintSettings s;
        s.terminal = "03";
        s.work_folder = (root / "trab").string();
        s.install_folder = (root / "inst").string();
        s.NOMEIMP = "Sem Impressora";
        reports::PrintRun run(access, sel, s);
        reports::SELECIONA(run);
        ASSERT_NE(run.declaration(), nullptr);
        printed_figures = figures(*run.declaration(), false);
    }

    // The client loaded as the program loads it (the figures computed), on this terminal's
    // working copies; `command` 61 loads it without claiming it.
    void load(Declaration& d) {
        declarations::DeclarationHooks hooks;
        declarations::DeclarationSession s(d, declarations::DeclarationSettings{}, hooks);
        s.command = 61;
        d.reg.CPF = kClient;
        ASSERT_TRUE(declarations::INIC_VAR(s, 1, 1));
    }

    fs::path root;
    FakeClock clock{Date::from_dmy(15, 3, 2021), 10 * 3600};
    ScriptedOperator op;
    store::Access access{op};
    std::map<std::string, std::string> printed_figures;
};

TEST_F(OutputsTest, PrintingAndExportingLeaveTheDeclarationAsItIs) {
    add_client();
    const Records stored = records_in(root / "dados", "IMP");

    // Sent: loaded, exported; its figures and its working copies as the load left them.
    Declaration d(access);
    load(d);
    EXPECT_EQ(d.sum.I13_51, 300.30);  // the cents, not 100.10 + 200.20 in binary
    const auto loaded = figures(d);
    const auto copies = copies_of(d);
    ExportSession session;
    ASSERT_TRUE(PREPARA(d, export_settings(), session));
    auto sent = figures(d);
    EXPECT_EQ(sent["9.DENTREGA"], std::to_string(Date::from_dmy(15, 3, 2021).day_number()));
    sent["9.DENTREGA"] = loaded.at("9.DENTREGA");
    sent["9.CODMUNI"] = loaded.at("9.CODMUNI");  // the municipality code the document looked up is kept
    for (const auto& [name, value] : loaded) EXPECT_EQ(sent.at(name), value) << name;
    EXPECT_EQ(copies_of(d), copies);
    access.FECHA_PROV();

    // The data folder: the same records, but for the delivery date in the register.
    Records after_sending = records_in(root / "dados", "IMP");
    const auto register_file = [](const Records& r) {
        for (const auto& [name, images] : r)
            if (name.rfind("IMP09", 0) == 0) return name;
        return std::string();
    };
    const std::string reg = register_file(stored);
    ASSERT_FALSE(reg.empty());
    ASSERT_EQ(after_sending[reg].size(), 1u);
    EXPECT_NE(after_sending[reg], stored.at(reg));  // dated
    after_sending[reg] = stored.at(reg);
    EXPECT_EQ(after_sending, stored);
    const Records dated = records_in(root / "dados", "IMP");

    // Printed in full, then only the assets still pending: the data folder as it was, the
    // printout's declaration with the figures of a fresh load and its working copies as the
    // load made them.
    Declaration fresh(access);
    load(fresh);
    const auto fresh_figures = figures(fresh, false);
    const auto fresh_copies = copies_of(fresh);
    access.FECHA_PROV();
    for (const auto& [page_choice, assets] : std::vector<std::pair<int, std::string>>{{1, ""}, {8, "3"}}) {
        print(page_choice, assets);
        EXPECT_EQ(records_in(root / "dados", "IMP"), dated) << page_choice;
        for (const auto& [name, value] : fresh_figures) EXPECT_EQ(printed_figures.at(name), value) << name << " " << page_choice;
        const auto printed_copies = copies_in(root / "trab" / "IMPRIME");
        EXPECT_EQ(printed_copies.size(), fresh_copies.size());
        for (const auto& [n, images] : fresh_copies) EXPECT_EQ(printed_copies.at(n), images) << n << " " << page_choice;
    }
}

}  // namespace
}  // namespace tarvo::exporter::test
