// An open declaration for the check tests: scratch folders with the shipped message
// catalogue, the working copies of the lists, a scripted operator and a fake clock; the
// declaration starts complete and clean (the check finds nothing in it).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "check/confere.h"
#include "core/clock.h"
#include "core/operator.h"
#include "data/embedded.h"
#include "store/shipped.h"
#include "tests/support/open_declaration.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::check::test {

using Fields = std::initializer_list<std::pair<const char*, Value>>;

inline constexpr const char* kTitular = "11144477735";
inline constexpr const char* kSpouse = "22233344405";
inline constexpr int kLists[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 16};

class CheckTest : public ::testing::Test, public ::tarvo::test::OpenDeclaration<ScriptedOperator> {
public:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "check");
        // The catalogue is read only: built once per process and copied.
        static const std::filesystem::path shipped = [] {
            const auto folder = std::filesystem::path(::testing::TempDir()) / ("check_catalogue_" + std::to_string(::getpid()));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            install_catalogue(folder.string());
            return folder;
        }();
        for (const auto& e : std::filesystem::directory_iterator(shipped))
            std::filesystem::copy_file(e.path(), root / "inst" / e.path().filename());
        set_clock(&clock);
        // Empty working copies are built once per process too, and copied (building them syncs
        // every file, which is slow on a shared machine).
        static const std::filesystem::path copies = [this] {
            const auto folder = std::filesystem::path(::testing::TempDir()) / ("check_copies_" + std::to_string(::getpid()));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            store::Access builder(op);
            builder.settings = access.settings;
            builder.settings.work_folder = folder.string();
            for (int n : kLists) EXPECT_TRUE(builder.open_working_copy(n)) << n;
            builder.close_all();
            return folder;
        }();
        for (const auto& e : std::filesystem::directory_iterator(copies))
            std::filesystem::copy_file(e.path(), root / "trab" / e.path().filename());
        for (int n : kLists) ASSERT_EQ(open_lists({n}), 0);
        make_clean();
    }
    void TearDown() override {
        access.close_all();
        set_clock(nullptr);
        std::filesystem::remove_all(root);
    }
    static void install_catalogue(const std::string& folder) {
        std::vector<store::CsvSource> sources;
        for (const EmbeddedFile& f : embedded_data_files())
            if (std::string(f.name) == "LISERRO.csv") sources.push_back({std::string(f.name), f.content});
        ASSERT_EQ(sources.size(), 1u);
        ASSERT_TRUE(store::install_shipped_tables(folder, sources).errors.empty());
    }

    // A complete declaration of a resident in Brazil, complete model, nothing to pay.
    void make_clean() {
        auto& r = d.reg;
        auto& s = d.sum;
        client(kTitular);
        r.NOMECONTR = "FULANO DE TAL";
        r.ENDERECO = "RUA DAS FLORES";
        r.CEP = "01001000";
        r.MUNICIPIO = "SAO PAULO";
        r.UF = "SP";
        r.CODMUNI = "7107";
        r.TITULO = "123456789012";
        r.RECIBOANT = "123456789012";
        r.EBRASIL = "S";
        r.EXTERIOR = "N";
        r.USAPADRAO = "N";
        r.RETIFICA = "N";
        r.CODAT = "12";
        r.NASCIMENTO = Date::from_dmy(10, 5, 1970);
        s.DecFinal = s.DecSaida = "N";
        s.DESPADRAO = 1000;
        s.I13_19 = 1000;
        s.DESPNAO = 500;
    }

    std::filesystem::path root;
    FakeClock clock{Date::from_dmy(1, 3, 2021), 9 * 3600};
};

}  // namespace tarvo::check::test
