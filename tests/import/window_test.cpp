// The import window's steps driven by keys on the headless screen: the folders as proposed,
// the choice of the files in their list, the counts of the files imported, already held and
// refused.
#include "core/numbers.h"
#include "core/text.h"
#include "import/values.h"
#include "import/window.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo::import::test {
namespace {

// The program around the window: the source folder proposed, the data folder kept.
class Host : public ImportHost {
public:
    Host(Ui& ui, store::Access& access, std::string source) : ui_(ui), access_(access), source_(std::move(source)) {}
    Ui& ui() override { return ui_; }
    store::Access& access() override { return access_; }
    std::vector<std::string> folders() override { return {access_.settings.data_folder}; }
    std::string source_folder() override { return source_; }
    void keep_source_folder(const std::string& folder) override { source_ = folder; }
    bool create_folder(const std::string&) override { return false; }
    void AJUST_DIR(const std::string&) override {}
    bool use_data_folder(const std::string& folder) override {
        return folder_path(folder) == folder_path(access_.settings.data_folder);
    }

private:
    Ui& ui_;
    store::Access& access_;
    std::string source_;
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

// "So a Atividade Rural": a declaration file of the filing program listed, chosen and its rural
// schedule read into the client.
TEST_F(ImportWindow, RuralOnlyEntry) {
    const std::string name = std::string(kClient) + "-IRPF-A-2021-2020-ORIGI.DEC";
    write(name, filing_file_text(name, {FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2021").set("NR_CPF", kClient),
                                        FilingRecordOut("16", kClient).set("NM_NOME", "FULANO DE TAL"),
                                        FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("NM_IMOVEL", "SITIO"),
                                        FilingRecordOut("T9", kClient)}));
    Host host(ui, access, source.string());
    backend.script({keys::kEnter, keys::kEnter, "S", keys::kEnter, keys::kEsc});
    SEL_ITEM(host, kFilingRural, 0);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(op.saw(cp("Importação concluída: 1 importado(s), 0 não importado(s)."))) << last_error();
    ASSERT_EQ(rows(16).size(), 1u);
    EXPECT_EQ(rows(16)[0].at("I2R_01"), "SITIO");
}

}  // namespace
}  // namespace tarvo::import::test
