// A program on the headless screen in a fresh installation folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cp850.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen_operator.h"
#include "ui/ui.h"

namespace tarvo::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        saved_cwd = getcwd(buf, sizeof buf) ? buf : "/";
        // Short: the configuration keeps folder names of up to 80 characters.
        static int counter = 0;
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("sh" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("DIR2021", folder.c_str(), 1);
        setenv("TERMINAL", "07", 1);
        unsetenv("EQUIP");
        (void)!chdir(folder.c_str());
    }
    void TearDown() override {
        program.access.close_all();
        (void)!chdir(saved_cwd.c_str());
        unsetenv("DIR2021");
        unsetenv("TERMINAL");
        std::filesystem::remove_all(folder);
    }
    // A program started in the folder and taken out of its main loop at once (Alt+T, yes),
    // ready for single commands, with the terminal's folder list open.
    void start_program() {
        backend.script({keys::kAltT, "s"});
        ASSERT_EQ(MAIN(program), 0);
        program.ended = false;
        ASSERT_TRUE(program.access.ABERTURA(50));
    }
    // Opens a table file of the installation folder on its own.
    // With `key`, its index (the file of the table's own name) controls the order.
    bool open(store::Table& t, const std::string& name, const std::string& key = {}) {
        const std::string path = store::find_file((folder / (name + ".DBF")).string());
        if (path.empty() || t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return false;
        if (key.empty()) return true;
        if (t.attach_index(store::find_file((folder / (name + ".CDX")).string()), key) != store::IndexStatus::Ok)
            return false;
        t.set_order(1);
        return true;
    }
    std::vector<std::string> dialog_texts(std::string_view kind = {}) const {
        std::vector<std::string> out;
        for (const auto& d : kind.empty() ? backend.dialogs() : backend.dialogs(kind)) out.push_back(cp850_to_utf8(d.text));
        return out;
    }
    bool saw(const std::string& utf8) const {
        for (const auto& t : dialog_texts())
            if (t.find(utf8) != std::string::npos) return true;
        return false;
    }

    std::string saved_cwd;
    std::filesystem::path folder;
    HeadlessBackend backend{Date::from_dmy(10, 3, 2021), 10 * 3600};
    Ui ui{backend};
    ScreenOperator op{ui};
    Program program{&ui, op};
};

}  // namespace tarvo::test
