// The import window's steps driven by keys on the headless screen: the folders as proposed
// and kept for each kind of import (last year's folder list picked with F1), the choice of the
// files in their list, the counts of the files imported, already held and refused; the
// statement form typing, correcting and refusing statements.
#include <algorithm>
#include <map>

#include "core/numbers.h"
#include "core/text.h"
#include "import/values.h"
#include "import/previous_year.h"
#include "import/statements.h"
#include "import/statements_form.h"
#include "import/window.h"
#include "store/catalogue.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo::import::test {
namespace {

// The program around the window: the settings record's folders (ROTAANTER the source of the
// plain files), the data folder kept.
class Host : public ImportHost {
public:
    Host(Ui& ui, store::Access& access, std::string source) : ui_(ui), access_(access) { settings["ROTAANTER"] = source; }
    Ui& ui() override { return ui_; }
    store::Access& access() override { return access_; }
    std::vector<std::string> folders() override { return {access_.settings.data_folder}; }
    std::string setting(const std::string& field) override { return settings[field]; }
    void keep_settings(const std::vector<std::pair<std::string, std::string>>& fields) override {
        for (const auto& [field, folder] : fields) settings[field] = folder;
        ++kept;
    }
    std::string saved_declarations_folder() override { return saved; }
    bool create_folder(const std::string&) override { return false; }
    void AJUST_DIR(const std::string&) override {}
    bool use_data_folder(const std::string& folder) override {
        return folder_path(folder) == folder_path(access_.settings.data_folder);
    }
    std::map<std::string, std::string> settings;
    std::string saved;
    int kept = 0;

private:
    Ui& ui_;
    store::Access& access_;
};

class ImportWindow : public ImportTest {
protected:
    HeadlessBackend backend;
    Ui ui{backend};
};

// (A short name: the folders of the test, named after it, fit the folder window's 80 columns.)
TEST_F(ImportWindow, OneEscAndAFileHeld) {
    write(std::string(kClient) + "Leao.txt", "01;JOSE;12345678909;1.500,00;\r\n99\r\n");
    Host host(ui, access, source.string());
    // The folders as proposed, "S" on the only row, then a single Esc ends the choice.
    const std::vector<ScriptItem> steps = {keys::kEnter, keys::kEnter, "S", keys::kEnter, keys::kEsc};
    backend.script(steps);
    SEL_ITEM(host, kCarneLeaoText, 1);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(op.saw(cp("Importação concluída: 1 importado(s), 0 não importado(s).")));
    EXPECT_EQ(rows(2).size(), 1u);
    backend.script(steps);
    SEL_ITEM(host, kCarneLeaoText, 1);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(op.saw(cp("Importação concluída: 0 importado(s), 1 já existente(s), 0 não importado(s).")));
    EXPECT_EQ(rows(2).size(), 1u);
}

// The filing program's imports propose the folder of their kind (saved declarations in
// DIRPROV, or its proposal when empty; transmitted ones in ROTAREANT) and keep the folder
// chosen where the settings keep it: DIRPROV for the gains and the rural activity alone.
// (Short names here too.)
TEST_F(ImportWindow, FilingFolders) {
    const fs::path saved = root / "gravadas", transmitted = root / "transmitidas", gains = root / "gcap";
    for (const fs::path& p : {saved, transmitted, gains}) fs::create_directories(p);
    struct Case {
        int option;
        std::string DIRPROV;
        fs::path expected;
        const char* kept_in;
    } cases[] = {
        {kFilingPrefilled, "", saved, "ROTAREANT"},
        {kFilingIndividuals, "", saved, "ROTAREANT"},
        {kFilingReceipts, gains.string(), transmitted, "ROTAREANT"},
        {kFilingDeclarations, gains.string(), transmitted, "ROTAREANT"},
        {kFilingGains, gains.string(), gains, "DIRPROV"},
        {kFilingRural, "", saved, "DIRPROV"},
    };
    for (const Case& c : cases) {
        Host host(ui, access, source.string());
        host.saved = saved.string();
        host.settings["DIRPROV"] = c.DIRPROV;
        host.settings["ROTAREANT"] = transmitted.string();
        backend.script({keys::kEnter, keys::kEnter});
        std::string from, to;
        ASSERT_TRUE(PEGAOSDIR(host, c.option, from, to)) << c.option;
        EXPECT_EQ(backend.pending(), 0u) << c.option;
        EXPECT_EQ(from, c.expected.string()) << c.option;
        EXPECT_EQ(to, folder_path(access.settings.data_folder)) << c.option;
        EXPECT_EQ(host.settings[c.kept_in], c.expected.string()) << c.option;
        EXPECT_EQ(host.settings["ROTADOANO"], to) << c.option;
    }
}

class PreviousYearWindow : public ImportWindow {
protected:
    void SetUp() override {
        ImportWindow::SetUp();
        prior = root / "ant";
        install = root / "tarvo2020";
        fs::create_directories(prior);
        fs::create_directories(install);
        for (int n = 1; n <= 5; ++n)
            (void)store::Table::create((prior / ("IMP0" + std::to_string(n) + "20")).string(), store::find_table(n)->fields);
    }
    // Last year's folder list of this terminal in the installation folder.
    void folder_list(const std::vector<std::string>& folders) {
        const std::string path = (install / store::table_file(*store::find_table(50), access.settings.terminal)).string();
        (void)store::Table::create(path, store::find_table(50)->fields);
        store::Table t;
        ASSERT_EQ(t.open(store::Table::table_path(path), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        for (const std::string& f : folders) {
            ASSERT_TRUE(t.append_blank());
            t.put("DIRETOR", Value(f));
        }
        t.commit();
        t.close();
    }
    fs::path prior, install;
};

// The third entry names last year's installation; F1 lists its folders and the one picked
// becomes the source; the three folders are kept.
TEST_F(PreviousYearWindow, F1PicksTheSource) {
    folder_list({"/nao/existe", prior.string()});
    Host host(ui, access, "/outra/pasta");
    host.settings["DIRINST"] = install.string();
    backend.script({keys::kF1, keys::kDown, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter});
    std::string from, to;
    ASSERT_TRUE(PEGAOSDIR(host, kPreviousYear, from, to));
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_EQ(from, prior.string());
    EXPECT_EQ(host.settings["ROTAANTER"], prior.string());
    EXPECT_EQ(host.settings["DIRINST"], install.string() + "/");
    EXPECT_FALSE(op.saw(cp("Não encontrado o arquivo com as pastas")));
}

// Without last year's folder list the notice is given; an installation folder that does
// not exist is refused in its entry; a source without last year's tables is named and
// "N" to "Continua procurando?" gives up with nothing kept. (A short name: the test's folders
// fit the window's 80 columns.)
TEST_F(PreviousYearWindow, NoListNoInstallNoTables) {
    Host host(ui, access, source.string());
    host.settings["DIRINST"] = (root / "nenhuma").string();
    op.answer("N");
    backend.script({keys::kEnter, keys::kEnter, keys::kEnter, keys::ctrl_letter('y'), install.string(), keys::kEnter});
    std::string from, to;
    EXPECT_FALSE(PEGAOSDIR(host, kPreviousYear, from, to));
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(op.saw(cp("Não encontrado o arquivo com as pastas do ano anterior")));
    EXPECT_TRUE(op.saw(cp("Atencão! Pasta não existente.")));
    EXPECT_TRUE(op.saw(cp("Não encontrado o Arquivo IMP0120.DBF")));
    EXPECT_EQ(host.kept, 0);
}

// ---------------------------------------------------------------- the statement form

class StatementForm : public ImportWindow {
protected:
    // The statements of the table: CPF, CNPJ, name and income.
    std::vector<std::string> statements() {
        access.close_all();
        std::vector<std::string> out;
        store::Access a(op);
        a.settings = access.settings;
        if (!a.ABERTURA(kStatementTable)) return out;
        store::Table& t = a.area(kStatementTable);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            out.push_back(trim(t.get("CPF").text()) + ";" + trim(t.get("CNPJFONTE").text()) + ";" + trim(t.get("NOMECONTR").text()) +
                          ";" + trim(STR(t.get("RENDIMENT").number(), 12, 2)) + ";" + trim(STR(t.get("QTDMES").number(), 5, 1)));
        a.close_all();
        return out;
    }
};

TEST_F(StatementForm, TheDescriptionHasEveryFieldOfTheStatementInItsSections) {
    const FormDef f = statement_form();
    EXPECT_EQ(f.fields.size(), statement_fields().size());
    for (const StatementField& s : statement_fields())
        EXPECT_EQ(std::count_if(f.fields.begin(), f.fields.end(), [&](const FormField& x) { return x.name == s.field; }), 1) << s.field;
    EXPECT_EQ(f.fields.front().name, "CPF");
    std::string labels;
    for (const FormText& t : f.texts) labels += t.text + "|";
    for (const char* section : {"(1) CNPJ:", "(2) CPF :", "(3) RENDIMENTOS TRIBUTÁVEIS, DEDUÇÕES E IMPOSTO NA FONTE",
                                "(4) RENDIMENTOS ISENTOS E NAO TRIBUTÁVEIS", "(5) RENDIMENTOS SUJEITOS A TRIBUTAÇAO EXCLUSIVA",
                                "(6) RENDIMENTOS RECEBIDO ACULADAMENTE", "Nro Meses", "(7) INFORMAÇÕES COMPLEMENTARES"})
        EXPECT_NE(labels.find(cp(section)), std::string::npos) << section << ": " << cp850_to_utf8(labels);
}

// A new statement typed and stored; the same CPF again: "N" edits its statement, "S" starts
// another paying source with the name kept; an empty CPF ends the form.
TEST_F(StatementForm, NewEditedAndAnotherPayersStatement) {
    Host host(ui, access, source.string());
    op.answer("S");  // "Confirma os dados? "
    backend.script({"11144477735", keys::kEnter, "11222333000181", keys::kEnter, "EMPRESA SA", keys::kEnter, "FULANO", keys::kEnter,
                    "50000", keys::kEnter, keys::kPgDn, keys::kEnter});
    CONVFOLHA(host, 2);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_EQ(statements(), (std::vector<std::string>{"11144477735;11.222.333/0001-81;FULANO;50000.00;0.0"}));
    EXPECT_TRUE(op.saw(cp("Confirma os dados? ")));

    op.answer("N");  // "CPF já existente! Outra fonte de Renda? (S/N)": edit it
    op.answer("S");
    backend.script({"11144477735", keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, "60000", keys::kEnter, keys::kPgDn,
                    keys::kEnter});
    CONVFOLHA(host, 2);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_EQ(statements(), (std::vector<std::string>{"11144477735;11.222.333/0001-81;FULANO;60000.00;0.0"}));

    op.answer("S");  // another paying source
    op.answer("S");
    backend.script({"11144477735", keys::kEnter, "11444777000161", keys::kEnter, keys::kEnter, keys::kPgDn, keys::kEnter});
    CONVFOLHA(host, 2);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_EQ(statements(), (std::vector<std::string>{"11144477735;11.222.333/0001-81;FULANO;60000.00;0.0",
                                                      "11144477735;11.444.777/0001-61;FULANO;0.00;0.0"}));
}

// A statement the transfer could not use (no paying source: the CNPJ's entry does not take
// an empty one, Esc leaves it so) is not stored: the form says why and goes back to the
// fields; "I" ends it with the table as it was.
TEST_F(StatementForm, AStatementWithoutItsPayerIsNotStored) {
    Host host(ui, access, source.string());
    op.answer("S");
    op.answer("I");
    backend.script({"22233344405", keys::kEnter, keys::kPgDn, keys::kEsc, keys::kEsc});
    CONVFOLHA(host, 2);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(op.saw(cp("O comprovante não foi gravado")));
    EXPECT_TRUE(op.saw("CNPJFONTE"));
    EXPECT_TRUE(statements().empty());
}

// "So a Atividade Rural": a declaration file of the filing program listed, chosen and its rural
// schedule read into the client.
TEST_F(ImportWindow, RuralOnlyEntry) {
    const std::string name = std::string(kClient) + "-IRPF-A-2021-2020-ORIGI.DEC";
    write(name, filing_file_text(name, {FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2021").set("NR_CPF", kClient),
                                        FilingRecordOut("16", kClient).set("NM_NOME", "FULANO DE TAL"),
                                        FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("NM_IMOVEL", "SITIO"),
                                        FilingRecordOut("T9", kClient)}));
    Host host(ui, access, source.string());
    host.settings["DIRPROV"] = source.string();  // the rural imports propose the saved declarations' folder
    backend.script({keys::kEnter, keys::kEnter, "S", keys::kEnter, keys::kEsc});
    SEL_ITEM(host, kFilingRural, 0);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(op.saw(cp("Importação concluída: 1 importado(s), 0 não importado(s)."))) << last_error();
    ASSERT_EQ(rows(16).size(), 1u);
    EXPECT_EQ(rows(16)[0].at("I2R_01"), "SITIO");
}

}  // namespace
}  // namespace tarvo::import::test
