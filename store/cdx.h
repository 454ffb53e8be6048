// FoxPro compound index files (".CDX"): 512-byte pages, a tag directory, and per tag a
// header page and a B-tree of interior nodes and compact leaf nodes. This system writes
// one tag per file, named after the file, and maintains it key by key.
//
// Every file written here carries a mark of this engine with a "being modified" flag, the
// generation of the table file it was built for, and the table's stamp (the table file's
// size and time of last change) as of the index's last update, all in the reserved part
// of the file header that FoxPro-compatible readers skip. A file without the mark, with
// the flag left set (a crash in the middle of an update), built for another generation of
// the table, whose stamp is not the table's (an older copy of the index, the table written
// by a program that did not update it: records appended, keys changed in place), or with
// another key expression is reported stale: it is rebuilt, never trusted.
//
// Shared use: changes happen between begin_write and end_write under a write lock on the
// file, reads between begin_read and end_read under a read lock; a change counter in the
// header tells other users to drop the pages they cached, and each transaction compares the
// stamp with the table as it is (a write by another program while the index is open makes
// it stale). Private use (the table is open exclusively): no locks, the pages stay in
// memory and reach the file at flush, with the stamp of the table as this user left it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/cdx_page.h"
#include "store/file.h"
#include "store/keyexpr.h"

namespace tarvo::store {

struct IndexEntry {
    std::string key;
    std::uint32_t recno = 0;
    bool operator==(const IndexEntry&) const = default;
};

// Keys gathered for a build.
struct KeyBatch {
    explicit KeyBatch(std::size_t key_length) : key_length(key_length) {}
    void add(std::string_view key, std::uint32_t recno);
    std::size_t size() const { return recnos.size(); }
    std::size_t key_length;
    std::string keys;  // size() * key_length bytes
    std::vector<std::uint32_t> recnos;
};

enum class IndexStatus { Ok, Missing, Stale };

// What an index keeps of its table to prove it still describes it: the table file's size
// and time of last change (nanoseconds), as they were right after the index's last update.
// Every write to the table changes the time, whoever makes it; this system's writers change
// the stamps of the table's indexes with it, under their locks.
struct TableStamp {
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const TableStamp&) const = default;
};
// Reads the table's stamp as it is on disk now (called while the index is locked);
// `from_server`: asks a network file system afresh rather than from its cache.
using StampReader = std::function<TableStamp(bool from_server)>;

class CdxIndex {
public:
    ~CdxIndex();
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    // Opens the tag of `path` (found without regard to case) for a table of the given
    // layout and generation. `why` gets the reason of a Stale answer.
    static IndexStatus open(const std::string& path, const KeyExpr& expr, const DbfLayout& layout,
                            std::uint32_t generation, const StampReader& table_stamp, bool shared,
                            std::unique_ptr<CdxIndex>& out, std::string* why = nullptr);
    // Writes a complete new index file over `path` (new file, fsync, rename, fsync of the
    // folder; without `durable` nothing is synced). The caller holds the table
    // exclusively. Sorts `keys`.
    static void build(const std::string& path, const KeyExpr& expr, std::uint32_t generation,
                      const TableStamp& stamp, KeyBatch& keys, bool durable = true);
    // The tag name this system gives an index file: its base name, upper case, 10 at most.
    static std::string tag_name_for(const std::string& path);

    const std::string& path() const { return file_.path(); }
    const std::string& tag() const { return tag_; }
    std::size_t key_length() const { return key_length_; }
    bool numeric() const { return numeric_; }
    // Device and inode: the order in which several index files are locked together.
    std::pair<std::uint64_t, std::uint64_t> identity() const { return identity_; }

    // Transactions; they nest. Reads and changes outside them are a fault.
    void begin_read();
    void end_read();
    void begin_write();
    // ok = false after a failure part-way: the file stays marked as being modified.
    void end_write(bool ok = true);
    // Private use: writes what is cached and clears the "being modified" flag.
    void flush();
    // Private use: the table was written by this user; `stamp` is how it is left (written at
    // flush, or at once when nothing else is pending).
    void restamp(const TableStamp& stamp);
    // Gives up the changes not yet written: the file stays marked as being modified.
    void abandon() { broken_ = true; }
    // The index was found not to describe its table: sets the "being modified" flag on
    // disk, so that every user drops it and the next opening rebuilds it. Never throws.
    void mark_stale();
    // Inside a write transaction: the table's stamp after the change being made.
    void set_stamp(const TableStamp& stamp);
    // Shared use: a write transaction that changes no entry, only the stamp (a record of the
    // table rewritten with the same key): no "being modified" flag, no change counter.
    void begin_stamp();
    // Inside a write transaction: every entry goes (the tree becomes one empty leaf; the
    // file is cut to it when the change is written).
    void clear();

    // The table was set aside with its files open and its locks given up (Table::suspend):
    // whether this file is still the one, unchanged since, and describes the table whose
    // stamp is now `table` (its pages kept are then good). False: open it afresh.
    bool still_as_left(const TableStamp& table);
    // The table is taken up again shared (locks and fresh pages at every transaction) or
    // exclusively (pages kept in memory).
    void set_shared(bool shared) { shared_ = shared; }

    void insert(std::string_view key, std::uint32_t recno);
    // Removes an entry; throws IndexDamaged when it is not there.
    void erase(std::string_view key, std::uint32_t recno);
    bool first(IndexEntry& out);
    bool last(IndexEntry& out);
    bool next(const IndexEntry& after, IndexEntry& out);   // the entry following `after`
    bool prev(const IndexEntry& before, IndexEntry& out);  // the entry preceding `before`
    // The first entry whose key is >= `key` (a shorter key compares as its prefix).
    bool lower_bound(std::string_view key, IndexEntry& out);
    // All entries in order, and a check of the tree's invariants (tests, diagnostics).
    std::vector<IndexEntry> entries();
    void verify();

private:
    // A page as kept in memory: keys expanded to full length.
    struct Page : cdx_page::PageImage {
        std::uint32_t offset = 0;
        bool free = false;  // on the free list; `left` holds the next free page
        bool dirty = false;
        // Leaves: bytes their compressed keys take, kept up to date by insert and erase
        // so that a change does not re-measure the whole page.
        std::size_t data = 0;
        bool data_known = false;
    };
    struct Step {
        std::uint32_t page;
        std::size_t index;
    };
    CdxIndex() = default;

    void refresh_from_disk();
    void write_changes();
    void write_header_page(bool dirty);
    Page& page(std::uint32_t offset);
    std::uint32_t allocate_page();
    void free_page(std::uint32_t offset);
    std::vector<Step> descend(std::string_view key, std::uint32_t recno);
    void settle(std::vector<Step>& path, bool appended_at_end);
    std::vector<std::uint32_t> split(std::uint32_t offset, bool at_end);
    void remove_empty(std::vector<Step>& path, std::size_t level);
    void collapse_root();
    bool overflows(Page& p);
    void mark(Page& p);  // changed: to be written
    void drop_cache();
    std::size_t entry_bytes(const Page& p, std::size_t i) const;
    void entry_of(const Page& p, std::size_t i, IndexEntry& out) const;
    bool edge(bool front, IndexEntry& out);
    std::string full_key(std::string_view key) const;  // cut or padded to the key length
    std::string_view whole_key(const std::string& key);  // the same, without a copy when it has it
    std::string padded_;
    bool at_place(const IndexEntry& e) const;
    // The entry at `pos` of a leaf (or the next/previous leaf); with `after`/`before` it must
    // come strictly after/before that entry, or the index is damaged (IndexMismatch).
    bool leaf_forward(std::uint32_t leaf, std::size_t pos, IndexEntry& out, const IndexEntry* after = nullptr);
    bool leaf_backward(std::uint32_t leaf, std::size_t pos, IndexEntry& out, const IndexEntry* before = nullptr);
    [[noreturn]] void out_of_order(const Page& p, std::size_t i) const;
    void require_transaction() const;
    void verify_node(std::uint32_t offset, int depth, int& leaf_depth, const std::string* low_key,
                     std::uint32_t low_rec, std::string& max_key, std::uint32_t& max_rec);

    // The stamp in a header page; false when it holds none.
    bool stamp_matches_table(const char* head);

    File file_;
    StampReader table_stamp_;
    std::string tag_;
    std::size_t key_length_ = 0;
    bool numeric_ = false;
    char fill_ = ' ';
    bool shared_ = true;
    std::pair<std::uint64_t, std::uint64_t> identity_;

    std::string head_;                // the file header page as last read or written
    std::uint32_t tag_header_ = 0;    // offset of the tag's header
    std::uint32_t root_ = 0;
    std::uint32_t free_head_ = 0;
    std::uint32_t version_ = 0;
    std::uint64_t file_end_ = 0;
    bool root_changed_ = false;
    bool cut_ = false;                // write_changes cuts the file at file_end_ (after clear)
    bool head_changed_ = false;
    bool marked_on_disk_ = false;     // private use: the "being modified" flag is set on disk
    bool broken_ = false;             // a change failed part-way: never clear the flag
    int depth_ = 0;
    bool writing_ = false;
    bool stamp_only_ = false;         // the write transaction changes the stamp alone
    std::unordered_map<std::uint32_t, Page> cache_;
    std::vector<std::uint32_t> dirty_;  // offsets of changed pages
    // The place (leaf page and position) of the entry last answered by a walk, and the
    // count of tree changes and cache drops when it was taken: next() and prev() from that
    // entry step in its leaf instead of descending from the root while nothing changed.
    struct Place {
        std::uint32_t leaf = 0xFFFFFFFF;
        std::size_t pos = 0;
        std::uint64_t changes = 0;
    };
    Place place_;
    std::uint64_t changes_ = 1;
};

}  // namespace tarvo::store
