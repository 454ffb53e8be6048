// Shared helpers of the declaration tests: a data, installation and work folder per test,
// a scripted operator and a fake clock, clients written straight into the data folder,
// and the state of a client (its live records per table) to compare before and after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/session.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/record_io.h"
#include "tests/store/store_fixture.h"
#include "tests/support/declaration_terminal.h"

namespace tarvo::declarations::test {

using store::Table;
using Fields = std::vector<std::pair<std::string, tarvo::Value>>;

// Every table a declaration has in the data folder.
inline std::vector<int> declaration_tables() {
    std::vector<int> out;
    for (int n = 1; n <= 21; ++n)
        if (n != 13) out.push_back(n);
    return out;
}

inline std::string cpf_of(int k) { return STRZERO(10000000000.0 + k, 11); }

// One terminal working on the folders of a test.
struct Terminal : ::tarvo::test::DeclarationTerminal<ScriptedOperator> {
    Terminal(const std::string& root, const std::string& number)
        : DeclarationTerminal(root, number, "OPERADOR " + number) {}
};

class DeclarationsTest : public ::testing::Test {
protected:
    // Where the test's folders are made.
    virtual std::string scratch_parent() const { return "/tmp"; }

    void SetUp() override {
        std::string tmpl = scratch_parent() + "/tarvo_decl_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        for (const char* f : {"/data", "/inst", "/work"}) std::filesystem::create_directory(root_ + f);
        set_clock(&clock_);
        term_ = std::make_unique<Terminal>(root_, "07");
        tester_ = std::make_unique<Terminal>(root_, "99");
    }
    void TearDown() override {
        if (HasFailure() && term_)
            for (const auto& e : term_->op.events())
                if (e.kind != ScriptedOperator::Kind::Status) std::cerr << "operator: " << e.text << "\n";
        term_.reset();
        tester_.reset();
        set_clock(nullptr);
        std::filesystem::remove_all(root_);
    }

    std::string data(const std::string& name) const { return root_ + "/data/" + name; }

    // Appends a record to table n of the data folder.
    void add(int n, const std::string& cpf, const Fields& fields) {
        Table t;
        open_data(t, n);
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(cpf));
        for (const auto& [name, value] : fields) t.put(name, value);
        t.close();
    }

    // Opens table n of the data folder exclusively with its indexes (created when missing).
    void open_data(Table& t, int n, store::OpenMode mode = store::OpenMode::Exclusive) {
        store::Access& a = tester_->access;
        const store::TableDef* def = store::find_table(n);
        const std::string path = a.path_of(*def);
        if (store::find_file(path + ".DBF").empty()) {
            ASSERT_TRUE(a.ABERTURA(n, true));
            a.close(n);
        }
        ASSERT_EQ(t.open(path, mode), store::OpenStatus::Ok);
        for (const store::IndexFile& s : a.indexes_of(*def, store::Role::Table, path))
            ASSERT_EQ(t.attach_index(s.file + ".CDX", s.key), store::IndexStatus::Ok);
        t.set_order(1);
    }

    // A client with rows in many tables.
    void add_client(int k, const std::string& name, int rows = 2) {
        const std::string cpf = cpf_of(k);
        add(9, cpf, {{"NOMECONTR", Value(name)}, {"ESTATUS", Value(1)}, {"QTD_QUOTA", Value(1)}});
        add(1, cpf, {{"I13_01", Value(1000.0 * k)}, {"I13_37", Value(50.0 + k)}, {"QTD_QUOTA", Value(3)}});
        for (int i = 1; i <= rows; ++i) {
            add(2, cpf, {{"I1_1", Value("J")}, {"I1_2", Value("FONTE " + std::to_string(i))}, {"I1_4", Value(100.0 * i)}});
            add(3, cpf, {{"NOMEDEPEN", Value("DEPENDENTE " + std::to_string(i))}, {"CODIDEPEN", Value(i)}});
            add(4, cpf, {{"I7_0", Value(10 * i)}, {"I7_1", Value(11)}, {"I7_2", Value("BEM " + std::to_string(i))},
                         {"I7_4", Value(1000.0 * i)}});
            add(6, cpf, {{"I6_1", Value("PAGO A " + std::to_string(i))}, {"I6_3", Value(i)}, {"I6_4", Value(10.0 * i)}});
        }
        add(5, cpf, {{"I8_0", Value(10)}, {"I8_2", Value("DIVIDA")}, {"I8_3", Value(500.0)}});
        add(12, cpf, {{"I2_701", Value(12.5)}, {"I2_703", Value(7.5)}});
    }

    // The client's live records per table, sorted (read without the indexes).
    std::map<int, std::vector<std::string>> state_of(const std::string& cpf, const std::string& folder = {}) {
        std::map<int, std::vector<std::string>> out;
        for (int n : declaration_tables()) {
            const std::string name = store::declaration_file(n) + ".DBF";
            const std::string path = store::find_file(folder.empty() ? data(name) : folder + "/" + name);
            if (path.empty()) continue;
            Table t;
            EXPECT_EQ(t.open(path, store::OpenMode::Shared), store::OpenStatus::Ok);
            const int f = t.field_index("CPF");
            std::vector<std::string> records;
            for (t.go_top(); !t.eof(); t.skip())
                if (t.raw(std::size_t(f)) == cpf) records.emplace_back(t.record_image());
            std::sort(records.begin(), records.end());
            if (!records.empty()) out[n] = std::move(records);
        }
        return out;
    }

    // Every index of every table of the data folder holds exactly the keys of its records.
    void expect_indexes_consistent(const std::string& folder = {}) {
        store::Access& a = tester_->access;
        for (int n : declaration_tables()) {
            const store::TableDef* def = store::find_table(n);
            const std::string path = folder.empty() ? a.path_of(*def) : folder + "/" + store::declaration_file(n);
            if (store::find_file(path + ".DBF").empty()) continue;
            Table t;
            ASSERT_EQ(t.open(path, store::OpenMode::Shared), store::OpenStatus::Ok);
            const auto index_list = a.indexes_of(*def, store::Role::Table, path);
            for (std::size_t i = 0; i < index_list.size(); ++i) {
                ASSERT_EQ(t.attach_index(index_list[i].file + ".CDX", index_list[i].key), store::IndexStatus::Ok)
                    << "table " << n << " index " << i + 1;
                EXPECT_EQ(t.index_entries(i + 1), store::test::keys_of_records(t, i + 1)) << "table " << n;
            }
        }
    }

    store::Imp09Record register_of(const std::string& cpf, const std::string& folder = {}) {
        Table t;
        if (folder.empty()) {
            open_data(t, 9, store::OpenMode::Shared);
        } else {
            EXPECT_EQ(t.open(folder + "/IMP0921", store::OpenMode::Shared), store::OpenStatus::Ok);
            EXPECT_EQ(t.attach_index(folder + "/IMP0921.CDX", "CPF"), store::IndexStatus::Ok);
            t.set_order(1);
        }
        store::Imp09Record r;
        if (t.seek(Value(cpf))) store::read_record(t, r);
        return r;
    }

    std::vector<std::string> journal_files(const std::string& data_folder = {}) {
        std::vector<std::string> out;
        const std::string folder = (data_folder.empty() ? root_ + "/data" : data_folder) + "/JOURNAL";
        if (!std::filesystem::exists(folder)) return out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            // Besides the journals: the clients' lock and the marks of unsaved work held by terminals.
            if (e.path().filename() != "CLIENTES.LCK" && e.path().filename().string().rfind("ABERTA", 0) != 0)
                out.push_back(e.path().filename());
        return out;
    }

    std::string root_;
    FakeClock clock_{Date::from_dmy(10, 3, 2021), 9 * 3600};
    std::unique_ptr<Terminal> term_;    // the terminal under test
    std::unique_ptr<Terminal> tester_;  // the test's own access to the folders
};

}  // namespace tarvo::declarations::test
