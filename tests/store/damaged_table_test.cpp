// Tables and indexes changed behind the engine's back: a crash of another program, a copy
// cut short, an edit by another xBase tool, a backup restored with an old index. Nothing
// is read or written through a header that disagrees with its file, an index is used only
// while it proves it describes its table, and an index entry is never followed to a record
// that does not give its key.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/cdx_page.h"
#include "store/error.h"
#include "store/table.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

// Bytes written into a file as another program would write them.
void poke(const std::string& path, std::uint64_t at, const std::string& bytes) {
    std::string b = read_bytes(path);
    ASSERT_LE(at + bytes.size(), b.size());
    b.replace(at, bytes.size(), bytes);
    write_text(path, b);
}

// The same, as a write the table's stamp cannot tell from the last one: the file keeps its
// size and its time of last change (another program writing within the time resolution of
// the file system). Only the check of each record against its entry can catch it.
void poke_unseen(const std::string& path, std::uint64_t at, const std::string& bytes) {
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    poke(path, at, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void put_le(std::string& b, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

// A table of assets: each client's items, indexed on CPF+STR(ITEM,4).
class DamagedTest : public StoreTest {
protected:
    static constexpr const char* kKey = "CPF+STR(ITEM,4)";

    // Clients "11111111111" and "22222222222" with items 1-3 each: records 1-3 and 4-6.
    std::string make_assets(const std::string& name, int clients = 2, int items = 3) {
        const std::string path = at(name);
        EXPECT_EQ(Table::create(path, {C("CPF", 11), N("ITEM", 4), N("VALOR", 12, 2)}), CreateStatus::Created);
        Table t;
        EXPECT_EQ(t.open(path, OpenMode::Exclusive), OpenStatus::Ok);
        for (int c = 1; c <= clients; ++c) {
            for (int i = 1; i <= items; ++i) {
                EXPECT_TRUE(t.append_blank());
                t.put("CPF", Value(cpf(c)));
                t.put("ITEM", Value(i));
                t.put("VALOR", Value(100.0 * c + i));
            }
        }
        t.create_index(path, kKey);
        t.close();
        return path;
    }
    static std::string cpf(int c) { return std::string(11, char('0' + c)); }

    // Offset of a field of a record in the table file.
    std::uint64_t field_offset(const std::string& path, std::uint32_t recno, const char* field) {
        Table t;
        EXPECT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        const std::string h = read_bytes(Table::table_path(path));
        const std::uint32_t header = get_le(h, 8, 2), length = get_le(h, 10, 2);
        return header + std::uint64_t(recno - 1) * length + t.layout().offset(std::size_t(t.field_index(field)));
    }

    // Record numbers in the controlling order, walking from the top as a list does, once
    // more from the top when the walk is told the index was rebuilt under it; at most
    // `bound` steps, so that a walk that would never end shows as too long.
    static std::vector<std::uint32_t> walk(Table& t, int* restarts = nullptr, std::size_t bound = 50) {
        std::vector<std::uint32_t> seen;
        for (int attempt = 0; attempt < 3; ++attempt) {
            seen.clear();
            try {
                for (t.go_top(); !t.eof() && seen.size() < bound; t.skip()) seen.push_back(t.recno());
                return seen;
            } catch (const IndexRebuilt&) {
                if (restarts) ++*restarts;
            }
        }
        return seen;
    }
};

TEST_F(DamagedTest, AKeyChangedWithoutItsIndexIsNeverFollowedAndTheIndexIsRebuilt) {
    // Another xBase tool changed record 2's item (client 1, item 2) without the index.
    struct Case {
        const char* name;
        const char* item;  // the field's new bytes
        OpenMode mode;
        std::vector<std::uint32_t> order;  // the true order
    };
    const Case cases[] = {
        {"EARLIER", "   0", OpenMode::Exclusive, {2, 1, 3, 4, 5, 6}},
        {"LATER", "   9", OpenMode::Exclusive, {1, 3, 2, 4, 5, 6}},
        {"SHEARLY", "   0", OpenMode::Shared, {2, 1, 3, 4, 5, 6}},
        {"SHLATE", "   9", OpenMode::Shared, {1, 3, 2, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_assets(c.name);
        poke_unseen(Table::table_path(path), field_offset(path, 2, "ITEM"), c.item);

        Table t;
        ASSERT_EQ(t.open(path, c.mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.set_order(1);
        int restarts = 0;
        EXPECT_EQ(walk(t, &restarts), c.order);
        EXPECT_EQ(restarts, 1);  // the walk that met the changed key was told to start again
        // The client's records by a seek: all three, in the true order.
        std::vector<std::uint32_t> client;
        for (t.seek(Value(cpf(1))); !t.eof() && t.get("CPF").text() == cpf(1); t.skip()) client.push_back(t.recno());
        EXPECT_EQ(client, (std::vector<std::uint32_t>(c.order.begin(), c.order.begin() + 3)));
        t.close();
        // The index file on disk was rebuilt: it holds the keys of the records.
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));
    }
}

TEST_F(DamagedTest, AnIndexThatCannotBeRebuiltNowIsMarkedStaleForEveryUserAndNamed) {
    const std::string path = make_assets("IMP0421");
    poke_unseen(Table::table_path(path), field_offset(path, 2, "ITEM"), "   0");
    Table other;  // another terminal has the table open: no rebuild now
    ASSERT_EQ(other.open(path, OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(other.attach_index(path, kKey), IndexStatus::Ok);

    Table t;
    ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
    t.set_order(1);
    try {
        walk(t);
        FAIL() << "the walk went through a key changed without its index";
    } catch (const IndexRebuilt&) {
        FAIL() << "rebuilt while another user had the table open";
    } catch (const IndexDamaged& e) {
        EXPECT_NE(std::string(e.what()).find("IMP0421.CDX"), std::string::npos) << e.what();
    }
    // Every user drops it: the other terminal's next read, and any new opening.
    other.set_order(1);
    EXPECT_THROW(other.go_top(), IndexDamaged);
    Table third;
    ASSERT_EQ(third.open(path, OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(third.attach_index(path, kKey), IndexStatus::Stale);
}

TEST_F(DamagedTest, ADamagedPageIsRebuiltWhereItIsMet) {
    // Enough records for many leaf pages; one leaf in the middle overwritten.
    struct Case {
        const char* name;
        OpenMode mode;
        bool seek;  // met by a seek into the page, else by a walk through it
    };
    const Case cases[] = {{"WALKX", OpenMode::Exclusive, false},
                          {"SEEKX", OpenMode::Exclusive, true},
                          {"WALKS", OpenMode::Shared, false},
                          {"SEEKS", OpenMode::Shared, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_assets(c.name, 9, 300);
        const std::string cdx = path + ".CDX";
        std::string b = read_bytes(cdx);
        ASSERT_GT(b.size(), 2560u + 512 * 12);
        const std::size_t page = 2560 + 512 * 10;  // a leaf of a bulk-built index
        ASSERT_EQ(b[page] & 2, 2) << "not a leaf";
        std::memset(&b[page], 0xFF, 64);
        write_text(cdx, b);

        Table t;
        ASSERT_EQ(t.open(path, c.mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);  // its header is sound
        t.set_order(1);
        if (c.seek) {
            // A key held by every leaf: each client's items run over several pages.
            for (int client = 1; client <= 9; ++client) {
                ASSERT_TRUE(t.seek(Value(cpf(client) + "   1"))) << client;
                EXPECT_EQ(t.get("ITEM").number(), 1);
            }
        }
        EXPECT_EQ(walk(t, nullptr, 5000).size(), 2700u);
        t.close();
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));
    }
}

// The tree page at `offset` of an index file, decoded, changed by `change` and written back
// as a damaged byte would leave it (the table itself untouched).
void damage_page(const std::string& cdx, std::uint32_t offset, std::size_t key_length,
                 const std::function<void(cdx_page::PageImage&)>& change) {
    std::string b = read_bytes(cdx);
    cdx_page::PageImage p;
    cdx_page::decode_page(b.data() + offset, key_length, ' ', cdx, p);
    change(p);
    const std::string page = p.leaf ? cdx_page::encode_leaf(p.keys, p.recnos, p.left, p.right, true, key_length, ' ')
                                    : cdx_page::encode_interior(p.keys, p.recnos, p.children, p.left, p.right, true,
                                                                key_length);
    b.replace(offset, page.size(), page);
    write_text(cdx, b);
}

std::uint32_t root_of(const std::string& cdx) { return get_le(read_bytes(cdx), 1536 + 0, 4); }

TEST_F(DamagedTest, AnEntryLeadingToAnotherRecordOfTheSameKeyIsCaught) {
    // An index on the CPF alone: client 1's records 1-3 share one key. A damaged entry
    // gives record 2's place to record 1 (counted twice, 2 never read) or to record 3.
    struct Case {
        const char* name;
        std::uint32_t wrong;  // what the entry of record 2 says
        OpenMode mode;
        bool backwards;
    };
    const Case cases[] = {{"TWICEX", 1, OpenMode::Exclusive, false}, {"TWICES", 1, OpenMode::Shared, false},
                          {"NEXTX", 3, OpenMode::Exclusive, false},  {"BACKS", 1, OpenMode::Shared, true},
                          {"BACKX", 3, OpenMode::Exclusive, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_assets(c.name);
        {
            Table t;
            ASSERT_EQ(t.open(path, OpenMode::Exclusive), OpenStatus::Ok);
            t.create_index(path, "CPF");
        }
        damage_page(path + ".CDX", root_of(path + ".CDX"), 11, [&](cdx_page::PageImage& p) {
            ASSERT_EQ(p.recnos, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
            p.recnos[1] = c.wrong;
        });
        Table t;
        ASSERT_EQ(t.open(path, c.mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, "CPF"), IndexStatus::Ok);
        t.set_order(1);
        std::vector<std::uint32_t> seen;
        for (int attempt = 0; attempt < 2; ++attempt) {
            seen.clear();
            try {
                if (c.backwards) {
                    for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) seen.push_back(t.recno());
                } else {
                    for (t.seek(Value(cpf(1))); !t.eof() && t.get("CPF").text() == cpf(1); t.skip()) seen.push_back(t.recno());
                }
                break;
            } catch (const IndexRebuilt&) {
            }
        }
        const std::vector<std::uint32_t> want =
            c.backwards ? std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1} : std::vector<std::uint32_t>{1, 2, 3};
        EXPECT_EQ(seen, want);
        t.close();
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, "CPF"), IndexStatus::Ok);
        EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));  // rebuilt on disk
    }
}

TEST_F(DamagedTest, ASeekLedPastItsKeyByADamagedPageIsCaught) {
    // Many records: the root is an interior page. Its first separator (the last key under
    // its first child) damaged to a key smaller than any sends a seek of the first key to the
    // second child, past the key's entries.
    const std::string path = make_assets("SEPARATE", 9, 300);
    const std::string cdx = path + ".CDX";
    std::string sought;
    {
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        sought = t.index_entries(1).front().key;
    }
    damage_page(cdx, root_of(cdx), 15, [&](cdx_page::PageImage& p) {
        ASSERT_FALSE(p.leaf);
        ASSERT_GE(p.n(), 2u);
        std::memset(&p.keys[0], '0', 15);
    });
    for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
        Table t;
        ASSERT_EQ(t.open(path, mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.set_order(1);
        ASSERT_TRUE(t.seek(Value(sought))) << sought;
        EXPECT_EQ(t.key(), sought);
    }
}

TEST_F(DamagedTest, AHeaderThatDisagreesWithItsFileIsRefusedUntilRepairedAndTheRepairKeepsEveryRecord) {
    // Six records of 28 bytes after a header of 129; what another program, a crash or a
    // copy left of the header or the file, and how the operator is told.
    struct Case {
        const char* name;
        std::function<void(std::string& file, std::uint32_t header, std::uint32_t length)> damage;
        std::uint32_t kept;  // records after the repair (the last one deleted when cut short)
        bool cut;
        std::string reason;
    };
    const Case cases[] = {
        {"FEWER", [](std::string& f, std::uint32_t, std::uint32_t) { put_le(f, 4, 3, 4); }, 6, false,
         cp("o cabeçalho conta 3 registros, o arquivo tem 6 registros")},
        {"ONESHORT", [](std::string& f, std::uint32_t, std::uint32_t) { put_le(f, 4, 5, 4); }, 6, false,
         cp("o cabeçalho conta 5 registros, o arquivo tem 6 registros")},
        {"MORE", [](std::string& f, std::uint32_t, std::uint32_t) { put_le(f, 4, 9, 4); }, 6, false,
         cp("o cabeçalho conta 9 registros, o arquivo tem 6 registros")},
        {"CUT", [](std::string& f, std::uint32_t h, std::uint32_t l) { f.resize(h + 5 * l + 10); }, 6, true,
         cp("o cabeçalho conta 6 registros, o arquivo tem 5 registros e parte de mais um")},
        {"CUTWHOLE", [](std::string& f, std::uint32_t h, std::uint32_t l) { f.resize(h + 4 * l); }, 4, false,
         cp("o cabeçalho conta 6 registros, o arquivo tem 4 registros")},
        {"RECLEN", [](std::string& f, std::uint32_t, std::uint32_t l) { put_le(f, 10, l + 1, 2); }, 6, false,
         cp("o cabeçalho dá registros de 29 bytes, e seus campos somam 28")},
        {"HEADPLUS", [](std::string& f, std::uint32_t h, std::uint32_t) { put_le(f, 8, h + 1, 2); }, 6, false,
         cp("o tamanho do cabeçalho (130 bytes) não confere com a lista de campos")},
        {"HEADMINUS", [](std::string& f, std::uint32_t h, std::uint32_t) { put_le(f, 8, h - 32, 2); }, 6, false,
         cp("o tamanho do cabeçalho (97 bytes) não confere com a lista de campos")},
        // The byte that ends the field list (0x0D) overwritten; the header and record lengths
        // are as they should be.
        {"ENDMARK", [](std::string& f, std::uint32_t h, std::uint32_t) { f[h - 1] = 'X'; }, 6, false,
         cp("o byte que encerra a lista de campos (posição 128) está danificado")},
        {"ENDZERO", [](std::string& f, std::uint32_t h, std::uint32_t) { f[h - 1] = '\0'; }, 6, false,
         cp("o byte que encerra a lista de campos (posição 128) está danificado")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_assets(c.name);
        const std::string file = Table::table_path(path);
        std::string bytes = read_bytes(file);
        c.damage(bytes, get_le(bytes, 8, 2), get_le(bytes, 10, 2));
        write_text(file, bytes);

        for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
            Table t;
            EXPECT_EQ(t.open(path, mode), OpenStatus::Damaged);
            EXPECT_NE(t.error().find(UPPER(c.name) + cp(".DBF está danificada: ") + c.reason), std::string::npos)
                << t.error();
            EXPECT_EQ(t.damage(), c.reason);
            EXPECT_FALSE(t.is_open());
        }
        EXPECT_EQ(read_bytes(file), bytes) << "the refused table was changed";

        std::string report;
        ASSERT_EQ(Table::repair(path, &report), RepairStatus::Repaired) << report;
        EXPECT_NE(report.find("foram mantidos " + std::to_string(c.cut ? c.kept - 1 : c.kept) + " registros"),
                  std::string::npos)
            << report;
        // The bytes of a record cut short, as found, beside the table.
        const std::string cut_file = Table::cut_records_path(file);
        EXPECT_EQ(std::filesystem::exists(cut_file), c.cut);
        if (c.cut) {
            const std::uint32_t h = get_le(bytes, 8, 2), l = get_le(bytes, 10, 2);
            EXPECT_EQ(read_bytes(cut_file), bytes.substr(h + 5 * l));
            EXPECT_NE(report.find(UPPER(c.name) + "_INCOMPLETOS.DAT"), std::string::npos) << report;
        }
        EXPECT_EQ(Table::repair(path, &report), RepairStatus::Sound) << report;

        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok) << t.error();
        EXPECT_EQ(t.record_count(), c.kept);
        t.set_deleted_hidden(false);
        for (std::uint32_t r = 1; r <= std::min<std::uint32_t>(c.kept, 6); ++r) {
            t.go_to(r);
            const bool cut_record = c.cut && r == c.kept;
            EXPECT_EQ(t.deleted(), cut_record) << r;
            // The record cut short keeps the bytes found (its flag and nine of the CPF).
            EXPECT_EQ(t.get("CPF").text(), cut_record ? std::string(9, '2') + "  " : cpf(r <= 3 ? 1 : 2)) << r;
            if (!cut_record) {
                EXPECT_TRUE(same_cents(t.get("VALOR").number(), 100.0 * (r <= 3 ? 1 : 2) + (r - 1) % 3 + 1)) << r;
            }
        }
        EXPECT_EQ(t.attach_index(path, kKey), IndexStatus::Stale);  // built for the file before
    }
}

TEST_F(DamagedTest, AnInterruptedAppendIsKnownByItsMarkAndIsNotDamage) {
    // The header's append mark with one record after the counted ones: a crash between
    // the record and its count. Without the mark the same file is damaged.
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        const std::string path = make_assets(marked ? "MARKED" : "UNMARKED");
        const std::string file = Table::table_path(path);
        std::string bytes = read_bytes(file);
        put_le(bytes, 4, 5, 4);
        bytes[14] = marked ? 1 : 0;
        write_text(file, bytes);
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), marked ? OpenStatus::Ok : OpenStatus::Damaged) << t.error();
        if (!marked) continue;
        EXPECT_EQ(t.record_count(), 5u);
        // The next append takes the uncounted record's place and clears the mark.
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(cpf(3)));
        t.unlock();
        t.close();
        bytes = read_bytes(file);
        EXPECT_EQ(bytes[14], 0);
        EXPECT_EQ(get_le(bytes, 4, 4), 6u);
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        t.go_to(6);
        EXPECT_EQ(t.get("CPF").text(), cpf(3));
    }
}

TEST_F(DamagedTest, AnAppendIsRefusedWhenTheFileNoLongerMatchesItsCount) {
    const std::string path = make_assets("IMP0421");
    Table t;
    ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
    // Another program left the count short while the table was open here.
    const std::string file = Table::table_path(path);
    std::string bytes = read_bytes(file);
    put_le(bytes, 4, 2, 4);
    write_text(file, bytes);
    try {
        (void)t.append_blank();
        FAIL() << "appended over another record";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(cp("IMP0421.DBF está danificada: o cabeçalho conta 2 registros e o arquivo tem")),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(read_bytes(file), bytes);
}

TEST_F(DamagedTest, AnIndexMustProveItDescribesTheTableAsItIsNow) {
    FakeClock clock(Date::from_dmy(10, 3, 2021));
    set_clock(&clock);
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        IndexStatus status;
    };
    auto own_index = [](const std::string& path, OpenMode mode, const std::function<void(Table&)>& body) {
        Table t;
        ASSERT_EQ(t.open(path, mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.set_order(1);
        body(t);
        t.close();
    };
    auto without_index = [](const std::string& path, const std::function<void(Table&)>& body) {
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        body(t);
        t.close();
    };
    auto add_item = [](Table& t) {
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(cpf(1)));
        t.put("ITEM", Value(7));
        t.unlock();
    };
    auto change_value = [](Table& t) {
        t.go_to(2);
        ASSERT_TRUE(t.lock_record());
        t.put("VALOR", Value(55.0));
        t.unlock();
    };
    const Case cases[] = {
        // Another xBase program appended without opening the index.
        {"APPENDED", [&](const std::string& p) { without_index(p, add_item); }, IndexStatus::Stale},
        // An older copy of the index put back after records were added with it.
        {"OLDCOPY",
         [&](const std::string& p) {
             const std::string cdx = p + ".CDX", old = read_bytes(cdx);
             own_index(p, OpenMode::Exclusive, [&](Table& t) { add_item(t); });
             write_text(cdx, old);
         },
         IndexStatus::Stale},
        // A record moved to another client the same day, in place (no append: the header's
        // count and date stay), by a program that did not open the index.
        {"MOVED",
         [&](const std::string& p) {
             without_index(p, [](Table& t) {
                 t.go_to(2);
                 ASSERT_TRUE(t.lock_record());
                 t.put("CPF", Value(cpf(2)));
                 t.unlock();
             });
         },
         IndexStatus::Stale},
        // A record changed the next day by a program that did not open the index.
        {"NEXTDAY",
         [&](const std::string& p) {
             clock.set(Date::from_dmy(11, 3, 2021));
             without_index(p, change_value);
         },
         IndexStatus::Stale},
        // This engine's own changes, shared and exclusive, on later days too: still right.
        {"OURS",
         [&](const std::string& p) {
             clock.set(Date::from_dmy(12, 3, 2021));
             own_index(p, OpenMode::Shared, change_value);
             own_index(p, OpenMode::Shared, add_item);
             clock.set(Date::from_dmy(13, 3, 2021));
             own_index(p, OpenMode::Exclusive, change_value);
             own_index(p, OpenMode::Exclusive, [&](Table& t) {
                 add_item(t);
                 t.go_to(1);
                 t.put("ITEM", Value(8));
                 t.delete_record();
             });
         },
         IndexStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(Date::from_dmy(10, 3, 2021));
        const std::string path = make_assets(c.name);
        c.change(path);
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        std::string why;
        EXPECT_EQ(t.attach_index(path, kKey, &why), c.status) << why;
        if (c.status == IndexStatus::Ok) {
            EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));
        }
    }
    set_clock(nullptr);
}

// A table set aside between two clients of a batch keeps its header: taken up again, it reads
// the header as another program left it meanwhile, even when the file kept its size and its
// time of change, and checks it again whenever it differs from the one last found sound.
TEST_F(DamagedTest, ATableTakenUpAgainSeesTheHeaderAndRecordsAnotherProgramLeft) {
    enum class Meanwhile { RecordDeleted, CountLowered, Cut, CountRaisedAndAppended };
    for (const Meanwhile m :
         {Meanwhile::RecordDeleted, Meanwhile::CountLowered, Meanwhile::Cut, Meanwhile::CountRaisedAndAppended}) {
        SCOPED_TRACE(int(m));
        const std::string path = make_assets("RESUMED" + std::to_string(int(m)));
        const std::string file = Table::table_path(path);
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Exclusive), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.go_to(2);
        ASSERT_FALSE(t.deleted());
        t.suspend();
        const std::string bytes = read_bytes(file);
        const std::uint32_t header = get_le(bytes, 8, 2), length = get_le(bytes, 10, 2);
        std::string count(4, '\0');
        switch (m) {
            case Meanwhile::RecordDeleted:
                poke_unseen(file, header + length, "*");
                break;
            case Meanwhile::CountLowered:
                put_le(count, 0, 5, 4);
                poke_unseen(file, 4, count);
                break;
            case Meanwhile::Cut:
                ASSERT_EQ(::truncate(file.c_str(), off_t(header + 5 * length + length / 2)), 0);
                break;
            case Meanwhile::CountRaisedAndAppended: {
                // A seventh record, as another program appends one: the header's count, the record.
                std::string record = bytes.substr(header + 5 * length, length);
                std::string grown = bytes.substr(0, header + 6 * length) + record + "\x1a";
                put_le(grown, 4, 7, 4);
                write_text(file, grown);
                break;
            }
        }
        const OpenStatus resumed = t.resume(OpenMode::Exclusive);
        if (m == Meanwhile::CountLowered || m == Meanwhile::Cut) {
            EXPECT_EQ(resumed, OpenStatus::Damaged) << t.error();
            continue;
        }
        ASSERT_EQ(resumed, OpenStatus::Ok) << t.error();
        EXPECT_EQ(t.record_count(), m == Meanwhile::CountRaisedAndAppended ? 7u : 6u);
        t.go_to(2);
        EXPECT_EQ(t.deleted(), m == Meanwhile::RecordDeleted);
        if (m == Meanwhile::CountRaisedAndAppended) {
            t.go_to(7);
            EXPECT_EQ(t.get("CPF").text(), cpf(2));
            EXPECT_EQ(t.get("ITEM").number(), 3);
        }
        t.close();
    }
}

TEST_F(DamagedTest, AWriteByAnotherProgramWhileTheIndexIsOpenIsSeenAtItsNextUse) {
    // Client 1's second item moved to client 2 in place by another program while this
    // user has the table open with its index: a seek of client 2 must find it, though its
    // entry still sits among client 1's.
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive, set aside between uses");
        const std::string path = make_assets(mode == OpenMode::Shared ? "OPENSH" : "OPENEX");
        Table t;
        ASSERT_EQ(t.open(path, mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.set_order(1);
        ASSERT_TRUE(t.seek(Value(cpf(2))));
        if (mode == OpenMode::Exclusive) t.suspend();  // a batch between two clients
        poke(Table::table_path(path), field_offset(path, 2, "CPF"), cpf(2));
        if (mode == OpenMode::Exclusive) {
            ASSERT_EQ(t.resume(mode), OpenStatus::Ok);
            EXPECT_EQ(t.index_count(), 0u);  // the index no longer trusted: not taken up again
            ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Stale);
            t.create_index(path, kKey);
            t.set_order(1);
        }
        std::vector<std::uint32_t> client;
        for (t.seek(Value(cpf(2))); !t.eof() && t.get("CPF").text() == cpf(2); t.skip()) client.push_back(t.recno());
        EXPECT_EQ(client, (std::vector<std::uint32_t>{4, 2, 5, 6})) << "item 2 of client 2 sorts after item 1";
        t.close();
    }
}

TEST_F(DamagedTest, AWriteMeetingAnIndexOutdatedByAnotherProgramRebuildsItAndIsMade) {
    // A shared user alone with the table, its index attached; another program then changes a
    // record. This user's next change, an append or a rewrite, finds the index outdated: it is
    // rebuilt, and the change is made with its keys.
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "append" : "rewrite");
        const std::string path = make_assets(append ? "APPENDS" : "REWRITES");
        Table t;
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        t.set_order(1);
        poke(Table::table_path(path), field_offset(path, 5, "VALOR"), "     9999.99");
        if (append) {
            ASSERT_TRUE(t.append_blank());
        } else {
            t.go_to(6);
            ASSERT_TRUE(t.lock_record());
        }
        t.put("CPF", Value(cpf(3)));
        t.put("ITEM", Value(1));
        t.unlock();
        EXPECT_EQ(t.record_count(), append ? 7u : 6u);
        ASSERT_TRUE(t.seek(Value(cpf(3))));
        EXPECT_EQ(t.recno(), append ? 7u : 6u);
        t.close();
        ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok) << t.error();
        ASSERT_EQ(t.attach_index(path, kKey), IndexStatus::Ok);
        EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));
    }
}

TEST_F(DamagedTest, AnIndexOfTheOldStrWidthIsRebuiltNeverMisread) {
    // An index an earlier version built for str(VALOR) of an N(10,2) field: 10 characters
    // without decimals; the same length now, with them. Files of that version carry no
    // stamp of their table, so they are never trusted.
    const std::string path = at("OLDSTR");
    ASSERT_EQ(Table::create(path, {N("VALOR", 10, 2)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(path, OpenMode::Exclusive), OpenStatus::Ok);
    for (double v : {1.25, 2.5, 10.75}) {
        ASSERT_TRUE(t.append_blank());
        t.put("VALOR", Value(v));
    }
    t.create_index(path, "STR(VALOR,10,0)");
    t.close();
    std::string b = read_bytes(path + ".CDX");
    // The stored expression becomes "str(VALOR)" and the header loses the stamp.
    const std::string text = "str(VALOR)";
    std::memset(&b[1536 + 512], 0, 64);
    std::memcpy(&b[1536 + 512], text.data(), text.size());
    put_le(b, 1536 + 504, std::uint32_t(text.size() + 1), 2);
    put_le(b, 1536 + 510, std::uint32_t(text.size() + 1), 2);
    std::memset(&b[440], 0, 40);
    write_text(path + ".CDX", b);
    ASSERT_EQ(t.open(path, OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(path, "str(VALOR)"), IndexStatus::Stale);
    EXPECT_EQ(KeyExpr::parse("str(VALOR)", t.layout()).length(), 10u);
}

TEST_F(DamagedTest, AnotherXbaseProgramSeeksInAStrIndexAsXbaseWritesIt) {
    if (!have_perl_xbase()) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    // A working copy's index on str(I7_0) of an N(4) field: keys of 4 characters.
    const std::string path = at("TMP_0407");
    ASSERT_EQ(Table::create(path, {C("CPF", 11), N("I7_0", 4), C("I7_2", 20)}), CreateStatus::Created);
    Table t;
    ASSERT_EQ(t.open(path, OpenMode::Exclusive), OpenStatus::Ok);
    for (int i : {12, 3, 7}) {
        ASSERT_TRUE(t.append_blank());
        t.put("I7_0", Value(i));
        t.put("I7_2", Value("BEM " + std::to_string(i)));
    }
    t.create_index(path, "str(I7_0)");
    t.set_order(1);
    ASSERT_TRUE(t.seek(Value(7)));
    EXPECT_EQ(trim(t.get("I7_2").text()), "BEM 7");
    t.close();
    const CommandResult r = run_command(
        "perl -MXBase -e 'my $t = XBase->new(\"" + path + ".DBF\") or die XBase->errstr; "
        "my $c = $t->prepare_select_with_index([\"" + path + ".CDX\", \"TMP_0407\", \"C\"], \"I7_2\") or die $t->errstr; "
        "$c->find_eq(\"   7\"); my @r = $c->fetch; print \"@r\\n\"'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "BEM 7\n");
}

TEST_F(DamagedTest, ATableThatIsAFolderOrAPipeIsNamedAndNeverWaitedOn) {
    ASSERT_TRUE(std::filesystem::create_directory(at("IMP0221.DBF")));
    ASSERT_EQ(::mkfifo(at("imp0521.dbf").c_str(), 0666), 0);
    const struct {
        const char* name;
        const char* what;
    } cases[] = {{"IMP0221", "uma pasta"}, {"IMP0521", "um canal de comunicação (FIFO)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        EXPECT_EQ(t.open(at(c.name), OpenMode::Shared), OpenStatus::Failed);
        EXPECT_NE(t.error().find(std::string(c.name) + cp(".DBF é ") + cp(c.what)), std::string::npos) << t.error();
        try {
            Table::create(at(c.name), {C("CPF", 11)});
            FAIL() << "created over " << c.what;
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(c.name) + cp(".DBF é ") + cp(c.what)), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace tarvo::store::test
