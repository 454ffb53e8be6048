// A data folder (or two) with clients written straight into the declaration tables, an
// installation and a work folder, a scripted operator and a fake clock: what a print run
// reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/operator.h"
#include "reports/print_run.h"
#include "store/access.h"
#include "store/table.h"
#include "tests/support/table_records.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::reports::test {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, Value>>;

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "rpt");
        fs::create_directories(root / "dados2");
        set_clock(&clock);
    }
    void TearDown() override {
        access.close_all();
        set_clock(nullptr);
        fs::remove_all(root);
    }

    // Appends a record for `cpf` to table n of `folder` (the data folder by default).
    void add(int n, const std::string& cpf, const Fields& fields, const std::string& folder = {}) {
        store::AccessSettings where = access.settings;
        if (!folder.empty()) where.data_folder = folder;
        Fields record{{"CPF", Value(cpf)}};
        record.insert(record.end(), fields.begin(), fields.end());
        ::tarvo::test::append_record(where, n, record);
    }

    PrintSettings settings(const std::string& output = "Sem Impressora") const {
        PrintSettings s;
        s.terminal = "03";
        s.work_folder = (root / "trab").string();
        s.install_folder = (root / "inst").string();
        s.NOMEIMP = output;
        s.NOMEAG = "OPERADOR";
        return s;
    }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
    FakeClock clock{Date::from_dmy(15, 3, 2021), 10 * 3600 + 5 * 60};
    ScriptedOperator op;
    store::Access access{op};
};

}  // namespace tarvo::reports::test
