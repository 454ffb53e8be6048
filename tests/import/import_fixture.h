// A terminal's folders for the import tests: the data folder's register and lists written
// straight into its tables, small shipped tables (asset codes, countries, municipalities),
// a source folder for the files to import, and the client's rows read back.
//
// The foreign files are built by small helpers from their layouts (the assets line's thirty
// fields, the rural book's records), never copied from elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "import/import.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::import::test {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, Value>>;
using Record = std::map<std::string, std::string>;  // field -> trimmed text (numbers as STR)

inline constexpr const char* kClient = "11144477735";
inline constexpr const char* kOther = "22233344405";

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "imp");
        source = root / "orig";
        fs::create_directories(source);
        shipped(46, "CODBEM,DESCRICAO,TIPO,DESPBEM\n11,Apartamento,1,\n12,Casa,1,\n21,Veiculo,2,\n22,Aeronave,3,\n"
                    "41,Poupanca,5,\n51,Credito,7,\n");
        shipped(60, "CODPAIS,NOMPAIS\n105,BRASIL\n249,ESTADOS UNIDOS\n");
        shipped(64, "NROMUNI,NOMEMUNI,UNIFED,CODCID\n4123,Campinas,SP,3509502\n7107,São Paulo,SP,3550308\n");
        add(9, {{"CPF", Value(std::string(kClient))}, {"NOMECONTR", Value("FULANO DE TAL")}});
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& e : op.events())
                if (e.kind != ScriptedOperator::Kind::Status) std::cerr << "operator: " << cp850_to_utf8(e.text) << "\n";
        access.close_all();
        fs::remove_all(root);
    }

    void shipped(int n, const std::string& csv_utf8) {
        const store::TableDef& def = *store::find_table(n);
        ASSERT_EQ(store::build_table_from_csv(def, csv_utf8, access.path_of(def)), "") << n;
    }

    // Appends a record to table n of the data folder.
    void add(int n, const Fields& fields) {
        store::Access a(op);
        a.settings = access.settings;
        ASSERT_TRUE(a.ABERTURA(n, true)) << n;
        store::Table& t = a.area(n);
        ASSERT_TRUE(t.append_blank());
        for (const auto& [name, value] : fields) t.put(name, value);
        t.commit();
        a.close(n);
    }

    // The live records of `cpf` in table n of the data folder, in file order.
    std::vector<Record> rows(int n, const std::string& cpf = kClient) {
        access.close_all();
        store::Access a(op);
        a.settings = access.settings;
        EXPECT_TRUE(a.ABERTURA(n, true)) << n;
        store::Table& t = a.area(n);
        t.set_order(0);
        std::vector<Record> out;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (trim(t.get("CPF").text()) != cpf) continue;
            Record r;
            for (std::size_t i = 0; i < t.field_count(); ++i) {
                const Value v = t.get(t.field(i).name);
                r[UPPER(t.field(i).name)] = v.is_number() ? trim(STR(v.number(), 20, t.field(i).decimals))
                                            : v.is_date() ? DTOC(v.date())
                                                          : trim(v.text());
            }
            out.push_back(std::move(r));
        }
        a.close(n);
        return out;
    }

    // The bytes of table n's file: the same before and after means nothing was written.
    std::string table_bytes(int n) {
        access.close_all();
        return read_bytes(store::find_file(access.path_of(*store::find_table(n)) + ".DBF"));
    }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = source / name;
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p;
    }

    std::vector<Outcome> run(Kind kind, const fs::path& file, int variant = 2) {
        ImportEnv env(access);
        env.variant = variant;
        return CONVARQ(env, kind, file.string());
    }
    Outcome run_one(Kind kind, const fs::path& file, int variant = 2) {
        const std::vector<Outcome> o = run(kind, file, variant);
        EXPECT_EQ(o.size(), 1u);
        return o.empty() ? Outcome{} : o.front();
    }

    // The last error told, in UTF-8.
    std::string last_error() {
        const std::vector<std::string> e = op.texts(ScriptedOperator::Kind::Error);
        return e.empty() ? std::string() : cp850_to_utf8(e.back());
    }

    fs::path root, source;
    ScriptedOperator op;
    store::Access access{op};
};

}  // namespace tarvo::import::test
