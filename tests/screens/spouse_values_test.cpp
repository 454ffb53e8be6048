// The spouse's values brought from the spouse's declaration: the mark taken off the spouse's
// declaration in the register leaves the register's indexes describing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/form.h"
#include "model/declaration.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

TEST(SpouseValues, TheSpousesMarkTakenOffKeepsTheRegistersIndexes) {
    const fs::path root = fs::path(testing::TempDir()) / ("spouse_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dados");
    ScriptedOperator op;
    store::Access access(op);
    access.settings.data_folder = access.settings.install_folder = access.settings.work_folder = (root / "dados").string();
    const std::string spouse = "11144477735";
    ASSERT_TRUE(access.ABERTURA(9));
    {
        store::Table& reg = access.area(9);
        ASSERT_TRUE(reg.append_blank());
        reg.put("CPF", Value(spouse));
        reg.put("NOMECONTR", Value(std::string("CONJUGE")));
        reg.put("I9_4", Value(std::string("S")));  // it brings this one's values too
        reg.put("USAPADRAO", Value(std::string("S")));
        reg.put("I13_20", Value(1000.0));
        reg.unlock();
    }
    access.close(9);

    Declaration d(access);
    d.reg.CPF = "52998224725";
    d.reg.CPFCONJU = spouse;
    HeadlessBackend backend;
    Ui ui{backend};
    ScreenState state;
    ScreenEnv env(ui, d, state);
    FormRun run(env, spouse_form());
    op.answer("S");  // take the mark off the spouse's declaration
    backend.script({keys::kEnter, "S", keys::kEnter, keys::kEsc});
    run.read();
    EXPECT_TRUE(op.saw(cp("Deseja que o programa retire a marca da outra declaração?")));
    EXPECT_TRUE(same_cents(d.reg.I13_1C, 1000.0));

    // The register's index files still describe it: trusted as they are, the spouse found.
    const std::string base = access.path_of(*store::find_table(9));
    store::Table check;
    ASSERT_EQ(check.open(base, store::OpenMode::Shared), store::OpenStatus::Ok);
    for (const store::IndexFile& ix : access.indexes_of(*store::find_table(9), store::Role::Table, base)) {
        std::string why;
        EXPECT_EQ(check.attach_index(ix.file + ".CDX", ix.key, &why), store::IndexStatus::Ok) << ix.file << ": " << why;
    }
    check.set_order(1);
    ASSERT_TRUE(check.seek(Value(spouse)));
    EXPECT_EQ(trim(check.get("I9_4").text()), "N");
    check.close();
    access.close_all();
    fs::remove_all(root);
}

}  // namespace
