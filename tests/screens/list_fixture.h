// An open declaration for the list tests: the working copies of its lists in a scratch
// work folder, the code tables the lists look up, the headless screen driven by scripted
// keys, and a scripted operator that answers the questions and records the messages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "data/embedded.h"
#include "entry/list_engine.h"
#include "screens/declaration_lists.h"
#include "store/shipped.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "tests/support/open_declaration.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::test {

using Fields = std::initializer_list<std::pair<const char*, Value>>;

inline constexpr const char* kTitular = "11144477735";
inline constexpr const char* kDependantA = "22233344405";
inline constexpr const char* kDependantB = "33344455560";
inline constexpr const char* kDependantC = "52998224725";

// The lists' services above them: Alt+W runs `on_save`.
struct ListServices : EntryServices {
    std::function<void()> on_save;
    void save() override {
        if (on_save) on_save();
    }
};

class ListTest : public ::testing::Test, protected OpenDeclaration<ScriptedOperator> {
protected:
    void SetUp() override {
        register_declaration_lists();
        root = ::tarvo::test::make_terminal_folders(access.settings, "lists");
        std::vector<store::CsvSource> codes;
        for (const EmbeddedFile& f : embedded_data_files())
            if (f.name == "CODEPEN.csv" || f.name == "DESPESA.csv" || f.name == "CODBENS.csv" || f.name == "BANCOS.csv" ||
                f.name == "CODDIVI.csv" || f.name == "TABPAIS.csv")
                codes.push_back({std::string(f.name), f.content});
        ASSERT_TRUE(store::install_shipped_tables(access.settings.install_folder, codes).errors.empty());
        ASSERT_EQ(open_lists({2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14}), 0);
        client(kTitular);
        d.reg.USAPADRAO = "N";
        d.sum.CAL_AUTO = 1;
        d.sum.INDALERTA = 10;
    }
    void TearDown() override {
        access.close_all();
        std::filesystem::remove_all(root);
    }

    double number(int n, std::uint32_t recno, const char* name) { return field(n, recno, name).number(); }
    std::string text(int n, std::uint32_t recno, const char* name) { return trim(field(n, recno, name).text()); }
    // Records of working copy n that are not deleted, in record order.
    std::vector<std::uint32_t> records(int n) {
        store::Table& t = d.list(n);
        t.set_filter(nullptr);
        std::vector<std::uint32_t> out;
        for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
            t.go_to(r);
            if (!t.deleted()) out.push_back(r);
        }
        return out;
    }

    // Runs list `list` with the keys; the operator answers with `answers`.
    ListExit edita(int list, std::vector<ScriptItem> keys, int mode = 0) {
        backend.script(keys);
        return EDITA(env, list, mode);
    }
    // Working copy n opened shared, as the tables of a data folder are, so that another
    // handle (`other`, opened on it) can hold its records.
    void share(int n, store::Table& other) {
        store::Table& t = d.list(n);
        t.suspend();
        ASSERT_EQ(t.resume(store::OpenMode::Shared), store::OpenStatus::Ok);
        ASSERT_EQ(other.open(t.path(), store::OpenMode::Shared), store::OpenStatus::Ok);
    }
    // Keys: `n` times `key`.
    static std::vector<ScriptItem> times(int key, int n) { return std::vector<ScriptItem>(std::size_t(n), ScriptItem(key)); }
    static std::vector<ScriptItem> cat(std::initializer_list<std::vector<ScriptItem>> parts) {
        std::vector<ScriptItem> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // The screen as text each time `key` is read (a key the grid ignores marks the moment).
    void snapshot_on(int key) {
        ui.input.add_after_key_hook([this, key](int k) {
            if (k == key) snapshot = ui.screen.dump();
        });
    }

    std::filesystem::path root;
    HeadlessBackend backend;
    Ui ui{backend};
    ListServices services;
    ListEnv env{ui, d, services};
    std::string snapshot;
};

// The clock faked while it lives: a lock's wait passes without sleeping.
struct FakeTime {
    FakeTime() { set_clock(&clock); }
    ~FakeTime() { set_clock(nullptr); }
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;
    FakeClock clock;
};

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

}  // namespace tarvo::test
