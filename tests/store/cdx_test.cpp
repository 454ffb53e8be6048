#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/error.h"
#include "store/table.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

using CdxTest = StoreTest;

std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// What Perl XBase's index_dump lists for a tag: one "key recno" line per entry.
std::vector<std::string> index_dump(const std::string& file, const std::string& tag, const char* type) {
    const CommandResult r = run_command("index_dump --type=" + std::string(type) + " " + file + " " + tag);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> our_listing(Table& t, std::size_t order, bool numeric) {
    std::vector<std::string> lines;
    for (const IndexEntry& e : t.index_entries(order)) {
        const std::string k = numeric ? number_text(decode_numeric_key(e.key)) : trim_right(e.key);
        lines.push_back(k + " " + std::to_string(e.recno));
    }
    return lines;
}

// Levels of the tree of a file's tag, read from the file: the root and then first
// children down to a leaf.
int tree_levels(const std::string& file, std::size_t key_length) {
    const std::string b = read_bytes(file);
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
        return v;
    };
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
        return v;
    };
    std::size_t page = le(1536, 4);  // the tag header's root pointer
    int levels = 1;
    while (page + 512 <= b.size() && (le(page, 2) & 2) == 0) {  // an interior page
        page = be32(page + 12 + key_length + 4);
        ++levels;
    }
    return levels;
}

// Names with long shared prefixes and many duplicates.
std::string person_name(std::mt19937& rng) {
    static const std::string first[] = {"MARIA", "JOSE", "ANA", "JOAO", cp("CONCEIÇÃO"), "PEDRO", "ANTONIO"};
    static const char* last[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "PEREIRA", "LIMA"};
    std::string n = first[rng() % 7];
    n += " ";
    n += last[rng() % 6];
    if (rng() % 3) n += " " + std::string(1, char('A' + rng() % 26)) + std::to_string(rng() % 50);
    return n;
}

TEST_F(CdxTest, PerlXBaseReadsOurTagsInOurOrder) {
    if (!have_perl_xbase()) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    const std::vector<FieldDef> fields{C("NOME", 40), N("CODIGO", 6), N("VALOR", 10, 2)};
    std::mt19937 rng(7);
    // One table indexed after loading (bulk build), one indexed while appending
    // (splits of leaves and interior pages, new roots).
    for (const char* name : {"BULK", "GROWN"}) {
        const bool bulk = std::string(name) == "BULK";
        ASSERT_EQ(Table::create(at(name), fields), CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(at(name), OpenMode::Exclusive), OpenStatus::Ok);
        if (!bulk) {
            t.create_index(at(name), "UPPER(NOME)");
            t.create_index(at(name) + "B", "CODIGO");
            t.create_index(at(name) + "C", "VALOR");
        }
        for (int i = 0; i < 12000; ++i) {
            ASSERT_TRUE(t.append_blank());
            t.put("NOME", Value(i % 5 == 0 ? LOWER(person_name(rng)) : person_name(rng)));
            t.put("CODIGO", Value(double(int(rng() % 1001) - 500)));
            t.put("VALOR", Value(double(int(rng() % 2000001) - 1000000) / 100));
        }
        if (bulk) {
            t.create_index(at(name), "UPPER(NOME)");
            t.create_index(at(name) + "B", "CODIGO");
            t.create_index(at(name) + "C", "VALOR");
        }
        t.close();
        // Enough keys for interior pages over interior pages (40-byte keys: 10 per page).
        EXPECT_GE(tree_levels(at(std::string(name) + ".CDX"), 40), 3) << name;

        ASSERT_EQ(t.open(at(name), OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(at(name), "UPPER(NOME)"), IndexStatus::Ok);
        ASSERT_EQ(t.attach_index(at(name) + "B", "CODIGO"), IndexStatus::Ok);
        ASSERT_EQ(t.attach_index(at(name) + "C", "VALOR"), IndexStatus::Ok);
        const std::string cdx = at(std::string(name) + ".CDX");
        EXPECT_EQ(run_command("index_dump --type=char " + cdx).output, std::string(name) + "\n");
        const auto names = our_listing(t, 1, false);
        ASSERT_EQ(names.size(), 12000u);
        EXPECT_TRUE(names == index_dump(cdx, name, "char")) << name;
        const auto codes = our_listing(t, 2, true);
        EXPECT_TRUE(codes == index_dump(at(std::string(name) + "B.CDX"), std::string(name) + "B", "num")) << name;
        const auto values = our_listing(t, 3, true);
        EXPECT_TRUE(values == index_dump(at(std::string(name) + "C.CDX"), std::string(name) + "C", "num")) << name;
        // Our order is the bytewise order of the keys, record numbers breaking ties.
        std::vector<IndexEntry> all = t.index_entries(1);
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.key != b.key ? a.key < b.key : a.recno < b.recno;
        }));
    }
}

TEST_F(CdxTest, KeysLongerThanTheFormatAllowsAreCutAndStillReadable) {
    ASSERT_EQ(Table::create(at("longo"), {C("A", 200), C("B", 200)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("longo"), OpenMode::Exclusive), OpenStatus::Ok);
    t.create_index(at("longo"), "A+B");
    t.set_order(1);
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("A", Value(std::string(190, 'x') + std::to_string(1000 + (i * 7919) % 300)));
        t.put("B", Value(std::string(39, 'y') + char('a' + i % 26) + "tail beyond the limit"));
    }
    EXPECT_EQ(t.index_key(1).length(), 240u);
    EXPECT_TRUE(t.seek(Value(std::string(190, 'x') + "1007")));
    EXPECT_EQ(t.key().size(), 240u);
    t.close();
    if (!have_perl_xbase()) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    ASSERT_EQ(t.open(at("longo"), OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(t.attach_index(at("longo"), "A+B"), IndexStatus::Ok);
    EXPECT_TRUE(our_listing(t, 1, false) == index_dump(at("LONGO.CDX"), "LONGO", "char"));
}

TEST_F(CdxTest, SeekSkipAndEndsFollowTheControllingOrder) {
    ASSERT_EQ(Table::create(at("nav"), {C("CPF", 11), N("ITEM", 4), C("NOME", 10)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("nav"), OpenMode::Exclusive), OpenStatus::Ok);
    t.create_index(at("nav"), "CPF+STR(ITEM,4)");
    t.create_index(at("navb"), "ITEM");
    t.create_index(at("navc"), "UPPER(NOME)");
    const struct { const char* cpf; int item; const char* nome; } rows[] = {
        {"22222222222", 2, "beta"},  {"11111111111", 5, "Alfa"},  {"22222222222", 1, "gama"},
        {"33333333333", 9, "delta"}, {"11111111111", -3, "alfa"}, {"22222222222", 7, "Beta"},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(r.cpf));
        t.put("ITEM", Value(r.item));
        t.put("NOME", Value(r.nome));
    }
    t.set_order(1);
    auto walk = [&] {
        std::vector<std::uint32_t> order;
        for (t.go_top(); !t.eof(); t.skip()) order.push_back(t.recno());
        return order;
    };
    // STR(-3,4) is "  -3", which sorts after "   5": keys compare as bytes.
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 5, 3, 1, 6, 4}));
    // Exact, partial and soft seeks.
    EXPECT_TRUE(t.seek(Value("22222222222   7")));
    EXPECT_EQ(t.recno(), 6u);
    EXPECT_TRUE(t.seek(Value("22222222222")));
    EXPECT_EQ(t.recno(), 3u);
    EXPECT_TRUE(t.found());
    EXPECT_FALSE(t.seek(Value("2222222222299")));
    EXPECT_TRUE(t.eof());
    EXPECT_FALSE(t.seek(Value("15"), true));
    EXPECT_FALSE(t.found());
    EXPECT_EQ(t.recno(), 3u);  // soft: the next key
    EXPECT_FALSE(t.seek(Value("4"), true));
    EXPECT_TRUE(t.eof());
    // Moving from a seek, and the two ends.
    t.seek(Value("22222222222"));
    t.skip(2);
    EXPECT_EQ(t.recno(), 6u);
    t.skip(-3);
    EXPECT_EQ(t.recno(), 5u);
    t.skip(-5);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 2u);
    t.go_bottom();
    EXPECT_EQ(t.recno(), 4u);
    t.skip();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recno(), 7u);
    t.skip(-1);
    EXPECT_EQ(t.recno(), 4u);
    // Deleted records are skipped over and not found; a record whose key changes moves.
    t.seek(Value("22222222222"));
    t.delete_record();
    EXPECT_TRUE(t.seek(Value("22222222222")));
    EXPECT_EQ(t.recno(), 1u);
    t.put("CPF", Value("00000000000"));
    t.commit();
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{1, 2, 5, 6, 4}));
    t.set_filter([](const Table& x) { return x.get("ITEM").number() > 4; });
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 6, 4}));
    EXPECT_TRUE(t.seek(Value("1111")));
    EXPECT_EQ(t.recno(), 2u);
    t.set_filter(nullptr);
    // Numeric and upper-case orders.
    t.set_order(2);
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{5, 1, 2, 6, 4}));
    EXPECT_TRUE(t.seek(Value(5)));
    EXPECT_EQ(t.recno(), 2u);
    EXPECT_FALSE(t.seek(Value(6), true));
    EXPECT_EQ(t.recno(), 6u);
    t.set_order(3);
    EXPECT_TRUE(t.seek(Value("BETA")));
    EXPECT_EQ(t.recno(), 1u);
    t.skip();
    EXPECT_EQ(t.recno(), 6u);
    t.set_order(0);
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{1, 2, 4, 5, 6}));
    EXPECT_THROW(t.seek(Value("x")), StoreError);
}

TEST_F(CdxTest, UntrustworthyIndexesAreReportedStaleOrMissing) {
    ASSERT_EQ(Table::create(at("imp0421"), {C("CPF", 11), N("I7_0", 4)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::to_string(10000000000LL + i % 7)));
        t.put("I7_0", Value(i));
        if (i % 10 == 0) t.delete_record();
    }
    t.create_index(at("imp0421"), "CPF+str(I7_0,4)");
    t.create_index(at("imp0421b"), "str(I7_0)");
    t.close();
    const std::string cdx = at("IMP0421.CDX");
    auto attach = [&](const std::string& file, const char* expr, std::string* why = nullptr) {
        Table x;
        EXPECT_EQ(x.open(at("imp0421"), OpenMode::Shared), OpenStatus::Ok);
        return x.attach_index(file, expr, why);
    };
    EXPECT_EQ(attach(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Ok);      // same expression, other spelling
    EXPECT_EQ(attach(at("IMP0421B"), "STR(I7_0,4,0)"), IndexStatus::Ok);  // str() of an N(4) field
    std::string why;
    EXPECT_EQ(attach(cdx, "CPF", &why), IndexStatus::Stale);          // another key
    EXPECT_NE(why.find("chave"), std::string::npos) << why;
    EXPECT_EQ(attach(at("IMP0421C"), "CPF"), IndexStatus::Missing);

    // Left "being modified" by a crash.
    const std::string good = read_bytes(cdx);
    std::string bytes = good;
    bytes[488] = 1;
    write_text(cdx, bytes);
    EXPECT_EQ(attach(cdx, "CPF+STR(I7_0,4)", &why), IndexStatus::Stale);
    EXPECT_NE(why.find("pela metade"), std::string::npos) << why;
    // Not written by this engine: never trusted.
    bytes = good;
    std::memset(&bytes[480], 0, 8);
    write_text(cdx, bytes);
    EXPECT_EQ(attach(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Stale);
    write_text(cdx, good);
    EXPECT_EQ(attach(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Ok);

    // The table packed while the second index was not attached: that index was built
    // for the records before the pack.
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
    ASSERT_EQ(t.attach_index(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Ok);
    t.pack();
    t.close();
    EXPECT_EQ(attach(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Ok);
    EXPECT_EQ(attach(at("IMP0421B"), "STR(I7_0)", &why), IndexStatus::Stale);
    EXPECT_NE(why.find(cp("outra cópia")), std::string::npos) << why;

    // An index file deleted by hand is missing; the opener packs and rebuilds.
    std::filesystem::remove(cdx);
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(cdx, "CPF+STR(I7_0,4)"), IndexStatus::Missing);
    EXPECT_THROW(t.create_index(cdx, "CPF+STR(I7_0,4)"), StoreError);  // needs the exclusive open
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
    t.create_index(cdx, "CPF+STR(I7_0,4)");
    t.create_index(at("IMP0421B"), "STR(I7_0)");
    EXPECT_EQ(t.index_entries(2).size(), 45u);
    t.close();
    EXPECT_EQ(attach(at("IMP0421B"), "STR(I7_0)"), IndexStatus::Ok);
}

// A walk keeps its place in the leaf between skips; what changes the tree meanwhile
// (through the walking handle, or another user's) is seen by the next step.
TEST_F(CdxTest, AWalkInIndexOrderFollowsChangesMadeDuringIt) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        const std::string file = at(shared ? "walks" : "walkx");
        ASSERT_EQ(Table::create(file, {N("K", 6)}), CreateStatus::Created);
        Table t, other;
        ASSERT_EQ(t.open(file, shared ? OpenMode::Shared : OpenMode::Exclusive), OpenStatus::Ok);
        if (!shared) {
            for (int i = 0; i < 2000; ++i) {  // keys 0, 10, 20 ...: many leaves
                ASSERT_TRUE(t.append_blank());
                t.put("K", Value(10 * i));
            }
            t.create_index(file, "K");
        } else {
            Table fill;
            t.close();
            ASSERT_EQ(fill.open(file, OpenMode::Exclusive), OpenStatus::Ok);
            for (int i = 0; i < 2000; ++i) {
                ASSERT_TRUE(fill.append_blank());
                fill.put("K", Value(10 * i));
            }
            fill.create_index(file, "K");
            fill.close();
            ASSERT_EQ(t.open(file, OpenMode::Shared), OpenStatus::Ok);
            ASSERT_EQ(t.attach_index(file, "K"), IndexStatus::Ok);
            ASSERT_EQ(other.open(file, OpenMode::Shared), OpenStatus::Ok);
            ASSERT_EQ(other.attach_index(file, "K"), IndexStatus::Ok);
            other.set_order(1);
        }
        Table& writer = shared ? other : t;
        t.set_order(1);
        std::vector<double> seen;
        for (t.go_top(); !t.eof(); t.skip()) {
            const double k = t.get("K").number();
            seen.push_back(k);
            if (k != 5000) continue;
            // A new record just after this one, and the record of 5010 moved behind the walk.
            const std::uint32_t here = t.recno();
            ASSERT_TRUE(writer.append_blank());
            writer.put("K", Value(k + 5));
            writer.unlock();
            ASSERT_TRUE(writer.seek(Value(k + 10)));
            ASSERT_TRUE(writer.lock_record());
            writer.put("K", Value(-(k + 10)));
            writer.unlock();
            if (!shared) t.go_to(here);  // the walk goes on from where it was
        }
        std::vector<double> expected;
        for (int i = 0; i < 2000; ++i) {
            if (10 * i != 5010) expected.push_back(10 * i);
            if (10 * i == 5000) expected.push_back(5005);
        }
        EXPECT_EQ(seen, expected);
    }
}

// A table set aside between two clients of a batch (suspend) and taken up again (resume):
// what another user did meanwhile is seen, and the kept index pages are used only while
// the index file is as it was left.
TEST_F(CdxTest, ASuspendedTableTakenUpAgainSeesWhatOthersDidMeanwhile) {
    enum class Meanwhile { Nothing, Appended, Packed, HeldExclusively };
    for (const Meanwhile m : {Meanwhile::Nothing, Meanwhile::Appended, Meanwhile::Packed, Meanwhile::HeldExclusively}) {
        SCOPED_TRACE(int(m));
        const std::string file = at("susp" + std::to_string(int(m)));
        ASSERT_EQ(Table::create(file, {C("CPF", 11), N("N", 4)}), CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(file, OpenMode::Exclusive), OpenStatus::Ok);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::to_string(10000000000LL + i)));
            t.put("N", Value(i));
        }
        t.create_index(file, "CPF");
        t.suspend();
        EXPECT_FALSE(t.is_open());
        EXPECT_THROW(t.go_top(), StoreError);
        Table other;
        ASSERT_EQ(other.open(file, m == Meanwhile::HeldExclusively ? OpenMode::Exclusive : OpenMode::Shared), OpenStatus::Ok);
        if (m == Meanwhile::Appended || m == Meanwhile::Packed) {
            ASSERT_EQ(other.attach_index(file, "CPF"), IndexStatus::Ok);
            ASSERT_TRUE(other.append_blank());
            other.put("CPF", Value("00000000009"));
            other.unlock();
        }
        if (m == Meanwhile::Packed) {
            other.close();
            ASSERT_EQ(other.open(file, OpenMode::Exclusive), OpenStatus::Ok);
            ASSERT_EQ(other.attach_index(file, "CPF"), IndexStatus::Ok);
            other.go_to(1);
            other.delete_record();
            other.pack();  // a new file in the table's place
        }
        if (m == Meanwhile::HeldExclusively) {
            EXPECT_EQ(t.resume(OpenMode::Shared), OpenStatus::Busy);
            EXPECT_TRUE(t.suspended());
        }
        other.close();
        ASSERT_EQ(t.resume(OpenMode::Shared), OpenStatus::Ok) << t.error();
        // An index changed by another user is given up; attached again, it is whole.
        EXPECT_EQ(t.index_count(), m == Meanwhile::Nothing || m == Meanwhile::HeldExclusively ? 1u : 0u);
        if (t.index_count() == 0) {
            ASSERT_EQ(t.attach_index(file, "CPF"), IndexStatus::Ok);
        }
        EXPECT_EQ(t.record_count(), m == Meanwhile::Appended ? 6u : 5u);
        t.set_order(1);
        EXPECT_EQ(t.seek(Value("00000000009")), m == Meanwhile::Appended || m == Meanwhile::Packed);
        EXPECT_EQ(t.seek(Value("10000000000")), m != Meanwhile::Packed);
        EXPECT_TRUE(t.seek(Value("10000000004")));
        EXPECT_EQ(t.get("N").number(), 4);
        EXPECT_EQ(keys_of_records(t, 1), t.index_entries(1));
    }
}

// A batch's working copy gets the next client's records in place: the file and its index
// describe exactly them, and the index is found whole when the table is opened again.
TEST_F(CdxTest, ReplacingEveryRecordKeepsTheIndexExact) {
    ASSERT_EQ(Table::create(at("copy"), {C("CPF", 11), N("N", 4)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(at("copy"), OpenMode::Exclusive), OpenStatus::Ok);
    for (int i = 0; i < 300; ++i) {  // more than one leaf
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::to_string(20000000000LL + i)));
        t.put("N", Value(i));
    }
    t.create_index(at("copy"), "STR(N,4)");
    t.set_order(1);
    std::string images;
    for (const int n : {7, -2, 3}) {
        t.go_to(std::uint32_t(1 + n * n));
        t.put("N", Value(n));
        images += std::string(t.record_image());
    }
    images[2 * 16] = '*';  // the third record deleted
    t.replace_records(images);
    EXPECT_EQ(t.record_count(), 3u);
    t.set_order(1);
    std::vector<double> walk;
    for (t.go_top(); !t.eof(); t.skip()) walk.push_back(t.get("N").number());
    EXPECT_EQ(walk, (std::vector<double>{7, -2}));  // "   7" sorts before "  -2"; the deleted 3 hidden
    EXPECT_EQ(keys_of_records(t, 1), t.index_entries(1));
    t.close();
    ASSERT_EQ(t.open(at("copy"), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(at("copy"), "STR(N,4)"), IndexStatus::Ok);
    EXPECT_EQ(keys_of_records(t, 1), t.index_entries(1));
}

TEST_F(CdxTest, TwoSharedHandlesSeeEachOthersChanges) {
    ASSERT_EQ(Table::create(at("co"), {C("CPF", 11), N("N", 6)}), CreateStatus::Created);
    {
        Table t;
        ASSERT_EQ(t.open(at("co"), OpenMode::Exclusive), OpenStatus::Ok);
        t.create_index(at("co"), "CPF");
    }
    Table a, b;
    ASSERT_EQ(a.open(at("co"), OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(b.open(at("co"), OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(a.attach_index(at("co"), "CPF"), IndexStatus::Ok);
    ASSERT_EQ(b.attach_index(at("co"), "CPF"), IndexStatus::Ok);
    a.set_order(1);
    b.set_order(1);
    for (int i = 0; i < 400; ++i) {
        Table& w = i % 2 ? a : b;
        ASSERT_TRUE(w.append_blank());
        w.put("CPF", Value(std::to_string(50000000000LL + (i * 37) % 400)));
        w.put("N", Value(i));
        w.unlock();
    }
    EXPECT_EQ(a.record_count(), 400u);
    EXPECT_TRUE(a.seek(Value("50000000399")));  // written through b, cached pages dropped
    const std::uint32_t r = a.recno();
    ASSERT_TRUE(b.seek(Value("50000000399")));
    ASSERT_TRUE(b.lock_record());
    b.put("CPF", Value("00000000001"));
    b.unlock();
    a.go_top();
    EXPECT_EQ(a.recno(), r);
    EXPECT_EQ(a.get("CPF").text(), "00000000001");
    EXPECT_EQ(a.index_entries(1).size(), 400u);
}

// Appends, replaces, deletes, recalls and packs on a table with three tags, each tag
// checked against a model after every few steps, with reopenings in both modes.
TEST_F(CdxTest, RandomChangesKeepEveryTagEqualToTheModel) {
    struct Row {
        bool deleted = false;
        std::string nome = std::string(12, ' ');
        double cod = 0;
        std::string cpf = std::string(11, ' ');
        Date dt;
        double valor = 0;
    };
    const std::vector<FieldDef> fields{C("NOME", 12), N("COD", 5), C("CPF", 11), D("DT"), N("VALOR", 8, 2)};
    const char* exprs[] = {"UPPER(NOME)", "COD", "CPF+STR(VALOR,8,2)+DTOS(DT)"};
    const std::string files[] = {at("R"), at("RB"), at("RC")};
    ASSERT_EQ(Table::create(at("r"), fields), CreateStatus::Created);
    std::vector<Row> model;  // index = recno - 1
    std::mt19937 rng(20210309);
    auto expected_keys = [&](std::size_t tag) {
        std::vector<IndexEntry> out;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const Row& m = model[i];
            std::string k;
            if (tag == 0) k = UPPER(m.nome);
            else if (tag == 1) k = encode_numeric_key(m.cod);
            else k = m.cpf + STR(m.valor, 8, 2) + DTOS(m.dt);
            out.push_back({k, std::uint32_t(i + 1)});
        }
        sort_entries(out);
        return out;
    };
    Table t;
    bool shared = false;
    auto reopen = [&](bool as_shared) {
        t.close();
        shared = as_shared;
        ASSERT_EQ(t.open(at("r"), shared ? OpenMode::Shared : OpenMode::Exclusive), OpenStatus::Ok);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(t.attach_index(files[k], exprs[k]), IndexStatus::Ok) << k;
        t.set_order(std::size_t(1 + rng() % 3));
    };
    {
        ASSERT_EQ(t.open(at("r"), OpenMode::Exclusive), OpenStatus::Ok);
        for (int k = 0; k < 3; ++k) t.create_index(files[k], exprs[k]);
        t.set_order(1);
    }
    auto random_row_values = [&](Row& m, int how_many) {
        for (int f = 0; f < how_many; ++f) {
            switch (rng() % 5) {
                case 0: {
                    static const char* names[] = {"ana", "ANA", "Bia", "caio", "Davi", "eva", "zoe"};
                    m.nome = pad_right(std::string(names[rng() % 7]) + (rng() % 2 ? std::to_string(rng() % 40) : ""), 12);
                    t.put("NOME", Value(m.nome));
                    break;
                }
                case 1: m.cod = double(int(rng() % 201) - 100); t.put("COD", Value(m.cod)); break;
                case 2: m.cpf = std::to_string(10000000000LL + rng() % 6); t.put("CPF", Value(m.cpf)); break;
                case 3:
                    m.dt = rng() % 4 ? Date::from_dmy(int(1 + rng() % 28), int(1 + rng() % 12), 2020) : Date();
                    t.put("DT", Value(m.dt));
                    break;
                default: m.valor = double(int(rng() % 200000) - 100000) / 100; t.put("VALOR", Value(m.valor)); break;
            }
        }
    };
    const int steps = 3000;
    for (int step = 1; step <= steps; ++step) {
        const unsigned op = rng() % 100;
        if (op < 40 || model.empty()) {
            ASSERT_TRUE(t.append_blank());
            model.emplace_back();
            random_row_values(model.back(), 5);
        } else if (op < 97) {
            const std::uint32_t r = std::uint32_t(1 + rng() % model.size());
            t.go_to(r);
            ASSERT_TRUE(t.lock_record());
            Row& m = model[r - 1];
            if (op < 75) random_row_values(m, int(1 + rng() % 3));
            else if (op < 87) { t.delete_record(); m.deleted = true; }
            else { t.recall(); m.deleted = false; }
        } else if (op < 98) {
            if (shared) reopen(false);
            t.pack();
            std::erase_if(model, [](const Row& m) { return m.deleted; });
        } else {
            reopen(rng() % 2 == 0);
        }
        t.unlock();
        if (step % 20 == 0 || op >= 97) {
            for (std::size_t k = 0; k < 3; ++k) {
                ASSERT_TRUE(t.index_entries(k + 1) == expected_keys(k)) << "tag " << k << " at step " << step;
            }
            ASSERT_EQ(t.record_count(), model.size());
        }
        if (step % 250 == 0) {
            // Walking the controlling order shows exactly the live records in key order.
            const std::size_t order = t.order() == 0 ? 1 : t.order();
            t.set_order(order);
            std::vector<std::uint32_t> walked, want;
            for (t.go_top(); !t.eof(); t.skip()) walked.push_back(t.recno());
            for (const IndexEntry& e : expected_keys(order - 1))
                if (!model[e.recno - 1].deleted) want.push_back(e.recno);
            ASSERT_EQ(walked, want) << "step " << step;
            std::vector<std::uint32_t> back;
            for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) back.push_back(t.recno());
            std::reverse(back.begin(), back.end());
            ASSERT_EQ(back.size(), want.size());
        }
    }
    reopen(true);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(t.index_entries(k + 1) == expected_keys(k));
}

}  // namespace
}  // namespace tarvo::store::test
