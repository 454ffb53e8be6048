// A terminal's installation, data and work folders with records written straight into
// the tables the utilities read: the register, the assets, the auxiliary lists and small
// municipality tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/operator.h"
#include "core/text.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"
#include "tests/support/table_records.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::utilities::test {

using Fields = std::vector<std::pair<std::string, Value>>;

// The settings record (created with its defaults by the first open) given these values.
inline void set_define(const store::AccessSettings& settings, const Fields& fields) {
    ScriptedOperator op;
    store::Access a(op);
    a.settings = settings;
    ASSERT_TRUE(a.ABERTURA(43, true));
    store::Table& t = a.area(43);
    t.go_top();
    if (t.eof()) {
        ASSERT_TRUE(t.append_blank());
    } else {
        ASSERT_TRUE(a.REC_LOCK(t, 5));
    }
    for (const auto& [name, value] : fields) t.put(name, value);
    t.commit();
    t.unlock();
    a.close(43);
}

class UtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override { root = ::tarvo::test::make_terminal_folders(access.settings, "utl"); }
    void TearDown() override {
        access.close_all();
        std::filesystem::remove_all(root);
    }

    // Appends a record to table n (created by the program when missing).
    void add(int n, const Fields& fields) { ::tarvo::test::append_record(access.settings, n, fields); }

    // A shipped municipality table (64 or 94) of the installation folder holding `rows`
    // (code, name, state).
    void municipalities(int n, const std::vector<std::vector<std::string>>& rows) {
        const store::TableDef& def = *store::find_table(n);
        const std::string path = access.path_of(def);
        ASSERT_EQ(store::Table::create(path, def.fields), store::CreateStatus::Created);
        store::Table t;
        ASSERT_EQ(t.open(store::find_file(path + ".DBF"), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        for (const auto& r : rows) {
            ASSERT_TRUE(t.append_blank());
            t.put("NROMUNI", Value(r[0]));
            t.put("NOMEMUNI", Value(r[1]));
            t.put("UNIFED", Value(r[2]));
        }
        t.close();
    }

    // Field `field` of every live record of table n, in file order.
    std::vector<std::string> column(int n, const std::string& field) {
        store::Access a(op);
        a.settings = access.settings;
        EXPECT_TRUE(a.ABERTURA(n, true)) << n;
        store::Table& t = a.area(n);
        t.set_order(0);
        std::vector<std::string> out;
        for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get(field).text()));
        a.close(n);
        return out;
    }

    std::filesystem::path root;
    ScriptedOperator op;
    store::Access access{op};
};

}  // namespace tarvo::utilities::test
