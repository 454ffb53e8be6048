#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/cp850.h"
#include "core/clock.h"
#include "core/date.h"
#include "store/error.h"
#include "store/table.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

using DbfTest = StoreTest;

std::uint32_t le32_at(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 16) | (std::uint32_t(std::uint8_t(s[at + 3])) << 24);
}

TEST_F(DbfTest, CreatesUpperCaseFileWithDbaseHeaderAndKeepsCountAndEndMarker) {
    ASSERT_EQ(Table::create(at("clientes"), {C("CPF", 11), N("valor", 12, 2), D("NASC"), L("ATIVO")}),
              CreateStatus::Created);
    ASSERT_TRUE(std::filesystem::exists(at("CLIENTES.DBF")));
    EXPECT_EQ(Table::create(at("Clientes.dbf"), {C("CPF", 11)}), CreateStatus::Exists);

    Table t;
    ASSERT_EQ(t.open(at("clientes"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_EQ(t.alias(), "CLIENTES");
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("cpf", Value("1234567890" + std::to_string(i)));
    }
    t.close();

    const std::string bytes = read_bytes(at("CLIENTES.DBF"));
    EXPECT_EQ(std::uint8_t(bytes[0]), 0x03);
    EXPECT_EQ(std::uint8_t(bytes[29]), 0x02);  // code page 850
    const Date today = tarvo::today();
    EXPECT_EQ(std::uint8_t(bytes[1]), today.year() - 1900);
    EXPECT_EQ(le32_at(bytes, 4), 3u);
    const std::size_t header = 32 * 5 + 1, record = 1 + 11 + 12 + 8 + 1;
    EXPECT_EQ(std::uint8_t(bytes[8]) | (std::uint8_t(bytes[9]) << 8), header);
    EXPECT_EQ(std::uint8_t(bytes[10]) | (std::uint8_t(bytes[11]) << 8), record);
    ASSERT_EQ(bytes.size(), header + 3 * record + 1);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(bytes.substr(32, 5), std::string("CPF\0\0", 5));
    EXPECT_EQ(bytes.substr(64, 5), "VALOR");  // names stored upper case
}

TEST_F(DbfTest, FieldValuesAreEncodedAsDbaseWritesThemAndTooWideNumbersAreRefused) {
    ASSERT_EQ(Table::create(at("v"), {N("N62", 6, 2), N("N3", 3), C("C5", 5), D("D"), L("L")}),
              CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("v"), OpenMode::Exclusive), OpenStatus::Ok);
    ASSERT_TRUE(t.append_blank());
    struct Case {
        const char* field;
        Value value;
        const char* stored;
    };
    const Case cases[] = {
        {"N62", Value(1.005), "  1.01"},   {"N62", Value(-2.675), " -2.68"}, {"N62", Value(999.994), "999.99"},
        {"N62", Value(-0.001), "  0.00"},  {"N3", Value(-2.5), " -3"},       {"N3", Value(999), "999"},
        {"C5", Value("abc"), "abc  "},     {"C5", Value("abcdefgh"), "abcde"},
        {"D", Value(Date::from_dmy(9, 3, 2021)), "20210309"}, {"D", Value(Date()), "        "},
        {"L", Value(true), "T"},           {"L", Value(false), "F"},
    };
    for (const Case& c : cases) {
        t.put(c.field, c.value);
        EXPECT_EQ(t.raw(std::size_t(t.field_index(c.field))), c.stored) << c.field;
    }
    // Refused: the buffer keeps the last good value and nothing is written as "*".
    const struct { const char* field; double value; } refused[] = {
        {"N62", 1000.0}, {"N62", 999.995}, {"N3", -100}, {"N3", 1e300}};
    for (const auto& r : refused) {
        const std::string before(t.raw(std::size_t(t.field_index(r.field))));
        EXPECT_THROW(t.put(r.field, Value(r.value)), ValueTooLarge) << r.value;
        EXPECT_EQ(t.raw(std::size_t(t.field_index(r.field))), before);
    }
    EXPECT_THROW(t.put("N3", Value("12")), StoreError);  // a text into a number field
    t.put("N62", Value(999.99));
    EXPECT_THROW(t.put("NOPE", Value(1)), StoreError);
    t.close();

    // Reading: blanks, logical spellings, padded texts.
    ASSERT_EQ(t.open(at("v"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_DOUBLE_EQ(t.get("n62").number(), 999.99);
    EXPECT_EQ(t.get("C5").text(), "abcde");
    EXPECT_TRUE(t.get("D").date().empty());
    ASSERT_TRUE(t.append_blank());
    EXPECT_EQ(t.get("N3").number(), 0);
    EXPECT_FALSE(t.get("L").logical());
    EXPECT_EQ(t.get("C5").text(), "     ");
    t.close();
    std::string bytes = read_bytes(at("V.DBF"));
    const std::size_t rec2 = std::size_t(32 * 6 + 1) + 2 * (1 + 6 + 3 + 5 + 8 + 1) - 1;  // L of record 2
    for (char c : std::string("TtYyNnF? ")) {
        bytes[rec2] = c;
        write_text(at("V.DBF"), bytes);
        ASSERT_EQ(t.open(at("v"), OpenMode::Shared), OpenStatus::Ok);
        t.go_to(2);
        EXPECT_EQ(t.get("L").logical(), std::string("TtYy").find(c) != std::string::npos) << c;
        t.close();
    }
}

TEST_F(DbfTest, WideTablesWithLongTextsRoundTrip) {
    // About 200 fields and records of several kilobytes, as the largest layouts have.
    std::vector<FieldDef> fields{C("CPF", 11), C("TEXTO", 512), C("LONGO", 1000)};
    for (int i = 0; i < 200; ++i) fields.push_back(N(("V" + std::to_string(i)).c_str(), 12, 2));
    ASSERT_EQ(Table::create(at("largo"), fields), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("largo"), OpenMode::Exclusive), OpenStatus::Ok);
    for (int r = 1; r <= 20; ++r) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::to_string(10000000000LL + r)));
        t.put("TEXTO", Value(std::string(500, char('a' + r % 26))));
        t.put("LONGO", Value(std::string(999, 'z') + "!"));
        for (int i = 0; i < 200; ++i) t.put(std::size_t(3 + i), Value(r * 1000.0 + i + 0.25));
    }
    t.close();
    ASSERT_EQ(t.open(at("LARGO.DBF"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.field_count(), 203u);
    EXPECT_EQ(t.field(2).length, 1000);
    t.go_to(17);
    EXPECT_EQ(t.get("TEXTO").text(), std::string(500, char('a' + 17 % 26)) + std::string(12, ' '));
    EXPECT_EQ(t.get("LONGO").text().back(), '!');
    EXPECT_DOUBLE_EQ(t.get("V199").number(), 17199.25);
    EXPECT_EQ(t.record_count(), 20u);
}

TEST_F(DbfTest, DeletedRecordsAreHiddenUntilRecalledAndGoneAfterPack) {
    ASSERT_EQ(Table::create(at("del"), {N("ID", 4)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("del"), OpenMode::Exclusive), OpenStatus::Ok);
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("ID", Value(i));
    }
    auto visible_ids = [&] {
        std::vector<int> ids;
        for (t.go_top(); !t.eof(); t.skip()) ids.push_back(int(t.get("ID").number()));
        return ids;
    };
    for (std::uint32_t r : {1u, 4u, 6u}) {
        t.go_to(r);
        t.delete_record();
    }
    EXPECT_EQ(visible_ids(), (std::vector<int>{2, 3, 5}));
    t.go_bottom();
    EXPECT_EQ(t.recno(), 5u);
    t.skip(-1);
    t.skip(-1);
    EXPECT_EQ(t.recno(), 2u);
    t.skip(-1);  // nothing visible before: BOF, still on the first visible record
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 2u);
    t.go_to(4);  // a deleted record can be reached by number and recalled
    EXPECT_TRUE(t.deleted());
    t.recall();
    EXPECT_EQ(visible_ids(), (std::vector<int>{2, 3, 4, 5}));
    t.set_deleted_hidden(false);
    EXPECT_EQ(visible_ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    t.set_deleted_hidden(true);
    t.set_filter([](const Table& x) { return int(x.get("ID").number()) % 2 == 0; });
    EXPECT_EQ(visible_ids(), (std::vector<int>{2, 4}));
    t.set_filter(nullptr);

    t.pack();
    EXPECT_EQ(t.record_count(), 4u);
    EXPECT_EQ(visible_ids(), (std::vector<int>{2, 3, 4, 5}));
    t.set_deleted_hidden(false);
    EXPECT_EQ(visible_ids(), (std::vector<int>{2, 3, 4, 5}));
    t.zap();
    EXPECT_EQ(t.record_count(), 0u);
    t.go_top();
    EXPECT_TRUE(t.eof() && t.bof());
    t.close();
    EXPECT_EQ(read_bytes(at("DEL.DBF")).size(), 32u * 2 + 1 + 1);
    // Nothing is left beside the table (the replacement files were renamed into place).
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(DbfTest, PackAndZapNeedTheExclusiveOpen) {
    ASSERT_EQ(Table::create(at("ex"), {N("ID", 4)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("ex"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_THROW(t.pack(), StoreError);
    EXPECT_THROW(t.zap(), StoreError);
    ASSERT_TRUE(t.append_blank());
    t.unlock();
    t.go_top();
    EXPECT_THROW(t.put("ID", Value(3)), StoreError);  // shared: no lock, no write
}

TEST_F(DbfTest, FilesAreFoundWithoutRegardToCase) {
    ASSERT_EQ(Table::create(at("IMP0921"), {C("CPF", 11)}), CreateStatus::Created);
    std::filesystem::rename(at("IMP0921.DBF"), at("imp0921.dbf"));
    Table t;
    ASSERT_EQ(t.open(at("IMP0921.DBF"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_EQ(t.alias(), "IMP0921");
    t.create_index(at("imp0921"), "CPF");
    t.close();
    ASSERT_TRUE(std::filesystem::exists(at("IMP0921.CDX")));
    std::filesystem::rename(at("IMP0921.CDX"), at("Imp0921.cdx"));
    ASSERT_EQ(t.open(at("Imp0921"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(at("IMP0921.CDX"), "CPF"), IndexStatus::Ok);
    t.close();
    EXPECT_EQ(t.open(at("imp0922"), OpenMode::Shared), OpenStatus::Missing);
}

TEST_F(DbfTest, RemoveDeletesTheTableWithItsMemoAndIndexFiles) {
    ASSERT_EQ(Table::create(at("tmp_0401"), {C("CPF", 11), M("OBS")}), CreateStatus::Created);
    {
        Table t;
        ASSERT_EQ(t.open(at("tmp_0401"), OpenMode::Exclusive), OpenStatus::Ok);
        t.create_index(at("tmp_0401"), "CPF");
    }
    write_text(at("OUTRO.CDX"), "not ours");
    EXPECT_EQ(Table::remove(at("TMP_0401"), {at("tmp_0401")}), RemoveStatus::Removed);
    EXPECT_EQ(Table::remove(at("TMP_0401")), RemoveStatus::Missing);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"OUTRO.CDX"});
}

TEST_F(DbfTest, ForeignVersionsAndDbaseIIIMemosAreRead) {
    // A table written by another program: version 0x83, a memo file with a dBASE III
    // text ending in 0x1A 0x1A across two blocks.
    std::string header(32 + 32 * 2 + 1, '\0');
    header[0] = char(0x83);
    header[4] = 2;
    header[8] = char(header.size());
    header[10] = 1 + 4 + 10;
    auto field = [&](int i, const char* name, char type, int len) {
        std::memcpy(&header[32 + 32 * i], name, std::strlen(name));
        header[32 + 32 * i + 11] = type;
        header[32 + 32 * i + 16] = char(len);
    };
    field(0, "CODIGO", 'N', 4);
    field(1, "TEXTO", 'M', 10);
    header.back() = '\r';
    const std::string help = tarvo::cp("Ajuda: informe o código ") + std::string(600, 'x');
    write_text(at("helptxt.dbf"), header + "    1         1" + "    2          " + "\x1a");
    std::string memo(512, '\0');
    memo[0] = 4;
    memo += help + "\x1a\x1a";
    write_text(at("helptxt.dbt"), memo);

    Table t;
    ASSERT_EQ(t.open(at("HELPTXT"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.get("TEXTO").text(), help);
    t.skip();
    EXPECT_EQ(t.get("CODIGO").number(), 2);
    EXPECT_EQ(t.get("TEXTO").text(), "");
}

TEST_F(DbfTest, MemoTextsWrittenHereAreReadBack) {
    ASSERT_EQ(Table::create(at("ajuda"), {N("COD", 3), M("TEXTO")}), CreateStatus::Created);
    EXPECT_TRUE(std::filesystem::exists(at("AJUDA.DBT")));
    Table t;
    ASSERT_EQ(t.open(at("ajuda"), OpenMode::Exclusive), OpenStatus::Ok);
    const std::string long_text(1500, 'L');
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("COD", Value(i));
        t.put("TEXTO", Value(i == 2 ? long_text : "texto " + std::to_string(i)));
    }
    t.close();
    ASSERT_EQ(t.open(at("ajuda"), OpenMode::Shared), OpenStatus::Ok);
    t.go_to(2);
    EXPECT_EQ(t.get("TEXTO").text(), long_text);
    t.go_to(3);
    EXPECT_EQ(t.get("TEXTO").text(), "texto 3");
}

TEST_F(DbfTest, CopyFieldsConvertsByTypeAndReportsNumbersThatDoNotFit) {
    ASSERT_EQ(Table::create(at("old"), {C("CPF", 11), N("VALOR", 12, 2), C("NOME", 40), N("QTD", 9), C("DATA", 8)}),
              CreateStatus::Created);
    ASSERT_EQ(Table::create(at("new"), {C("CPF", 11), N("VALOR", 6, 1), C("NOME", 10), C("QTD", 3), D("DATA"), L("NOVO")}),
              CreateStatus::Created);
    Table from, to;
    ASSERT_EQ(from.open(at("old"), OpenMode::Exclusive), OpenStatus::Ok);
    ASSERT_EQ(to.open(at("new"), OpenMode::Exclusive), OpenStatus::Ok);
    ASSERT_TRUE(from.append_blank());
    from.put("CPF", Value("12345678901"));
    from.put("VALOR", Value(1234.56));
    from.put("NOME", Value("Maria da Silva Sauro"));
    from.put("QTD", Value(12));
    from.put("DATA", Value("20200131"));
    ASSERT_TRUE(to.append_blank());
    EXPECT_TRUE(Table::copy_fields(from, to).empty());
    EXPECT_DOUBLE_EQ(to.get("VALOR").number(), 1234.6);
    EXPECT_EQ(to.get("NOME").text(), "Maria da S");
    EXPECT_EQ(to.get("QTD").text(), "12 ");
    EXPECT_EQ(to.get("DATA").date(), Date::from_dmy(31, 1, 2020));

    from.put("VALOR", Value(123456.0));
    from.put("QTD", Value(1234));
    ASSERT_TRUE(to.append_blank());
    const auto refused = Table::copy_fields(from, to);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].field, "VALOR");
    EXPECT_EQ(refused[1].field, "QTD");
    EXPECT_EQ(to.get("VALOR").number(), 0);  // left as it was
}

TEST_F(DbfTest, RestructureUpgradesTheLayoutOrChangesNothing) {
    ASSERT_EQ(Table::create(at("up"), {C("CPF", 11), N("VALOR", 12, 2), C("OBS", 20)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("up"), OpenMode::Exclusive), OpenStatus::Ok);
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::to_string(20000000000LL + (37 * i) % 31)));
        t.put("VALOR", Value(i * 10.5));
        t.put("OBS", Value("obs " + std::to_string(i)));
        if (i % 7 == 0) t.delete_record();
    }
    t.create_index(at("up"), "CPF+STR(VALOR,12,2)");
    t.set_order(1);
    // From record 10 on (105.00) VALOR does not fit N5.2: nothing changes.
    auto refused = t.restructure({C("CPF", 11), N("VALOR", 5, 2), M("OBS")});
    ASSERT_EQ(refused.size(), 21u);
    EXPECT_EQ(refused[0].recno, 10u);
    EXPECT_EQ(refused[0].field, "VALOR");
    EXPECT_EQ(t.field_count(), 3u);
    EXPECT_EQ(t.field(1).length, 12);

    refused = t.restructure({C("CPF", 11), N("VALOR", 14, 2), M("OBS"), L("NOVO")});
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(t.field_count(), 4u);
    EXPECT_EQ(t.record_count(), 30u);
    t.go_to(14);
    EXPECT_TRUE(t.deleted());  // deleted records keep their mark
    t.go_to(12);
    EXPECT_DOUBLE_EQ(t.get("VALOR").number(), 126.0);
    EXPECT_EQ(t.get("OBS").text(), "obs 12");
    EXPECT_EQ(t.index_count(), 1u);
    const auto entries = t.index_entries(1);
    EXPECT_EQ(entries.size(), 30u);
    t.close();
    ASSERT_EQ(t.open(at("up"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(at("up"), "CPF+STR(VALOR,12,2)"), IndexStatus::Ok);
}

}  // namespace
}  // namespace tarvo::store::test

namespace tarvo::store::test {
namespace {

// The same table read by two independent readers: Perl XBase and python3-dbfread.
class DbfInteropTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(Table::create(at("interop"), {C("NOME", 20), N("VALOR", 12, 2), N("QTD", 4), D("NASC"), L("ATIVO"),
                                               M("OBS")}),
                  CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(at("interop"), OpenMode::Shared), OpenStatus::Ok);
        struct Row {
            std::string nome;
            double valor, qtd;
            Date nasc;
            bool ativo;
            std::string obs;
        };
        const Row rows[] = {
            {cp("José Conceição"), 1234.56, -7, Date::from_dmy(17, 5, 1980), true, "memo um"},
            {"Ana", 0, 0, Date(), false, ""},
            {cp("ÁÉÍÓÚ ç"), -0.5, 42, Date::from_dmy(31, 12, 2020), true, std::string(700, 'm')},
        };
        for (const Row& r : rows) {
            ASSERT_TRUE(t.append_blank());
            t.put("NOME", Value(r.nome));
            t.put("VALOR", Value(r.valor));
            t.put("QTD", Value(r.qtd));
            t.put("NASC", Value(r.nasc));
            t.put("ATIVO", Value(r.ativo));
            t.put("OBS", Value(r.obs));
        }
        t.go_to(2);
        ASSERT_TRUE(t.lock_record());
        t.delete_record();
        t.unlock();
    }
};

TEST_F(DbfInteropTest, PerlXBaseReadsValuesAndDeletedFlags) {
    if (!have_perl_xbase()) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    write_text(at("read.pl"), R"(use XBase;
my $t = XBase->new(shift) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my @r = $t->get_record($i);
  print join('|', map { my $v = defined $_ ? $_ : ''; $v =~ s/\s+$//; $v } @r), "\n";
})");
    const CommandResult r = run_command("perl " + at("read.pl") + " " + at("INTEROP.DBF"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string expected = cp("0|José Conceição|1234.56|-7|19800517|1|memo um\n") + "1|Ana|0|0||0|\n" +
                                 cp("0|ÁÉÍÓÚ ç|-0.5|42|20201231|1|") + std::string(700, 'm') + "\n";
    EXPECT_EQ(r.output, expected);
}

TEST_F(DbfInteropTest, PythonDbfreadReadsValuesAndDeletedFlags) {
    if (!have_dbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    write_text(at("read.py"), R"(import sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True)
print(t.encoding)
for name, recs in (('live', t.records), ('deleted', t.deleted)):
    for r in recs:
        print(name + '|' + '|'.join(str(v) for v in r.values()))
)");
    const CommandResult r = run_command(python() + " " + at("read.py") + " " + at("INTEROP.DBF"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string expected = "cp850\n"
                                 "live|José Conceição|1234.56|-7|1980-05-17|True|memo um\n"
                                 "live|ÁÉÍÓÚ ç|-0.5|42|2020-12-31|True|" + std::string(700, 'm') + "\n"
                                 "deleted|Ana|0.0|0|None|False|None\n";
    EXPECT_EQ(r.output, expected);
}

}  // namespace
}  // namespace tarvo::store::test
