// A table open in one work area: the record cursor of xBase over a DBF file with its
// CDX index orders, shared or exclusive, with record, file and append locks.
//
//   Opening      open(path, Shared|Exclusive) answers at once: Ok, Busy (another user
//                holds it in a conflicting mode; the caller retries on its clock),
//                Missing, Damaged (the header disagrees with the file: refused for
//                everything until repair()), or Failed (unreadable; error() says why).
//   Moving       go_top, go_bottom, skip, go_to, seek: in the controlling order, hiding
//                deleted records (and those the filter refuses) like SET DELETED ON.
//                Every record reached through an index is checked against the entry
//                that led to it; an index found not to describe the table (a key changed
//                by a program that did not update it, a damaged page) is marked stale on
//                disk and rebuilt at once when this user has the table alone; a skip
//                that met a changed key then throws IndexRebuilt (start the walk again).
//   Fields       get/put by index or name. put() changes the record buffer; the record
//                is written, with its index keys, at commit(), on moving, on unlocking
//                and on closing. In a shared table a record is written only under its
//                record lock, the file lock, or right after append_blank.
//   Locks        lock_record, lock_file and append_blank try once and answer false when
//                another user (process or handle) is in the way; after a lock the engine
//                reads again what the lock guards.
//   Maintenance  create_index, reindex, pack, zap, restructure need the exclusive open
//                and replace files atomically.
//
// Errors: StoreError (I/O, damaged file, misuse), ValueTooLarge (a number wider than
// its field: nothing written), IndexDamaged (an index that does not describe the table is
// met while others have the table open: it is marked stale, and rebuilt when the table
// is next opened alone).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "store/cdx.h"
#include "store/dbf.h"
#include "store/error.h"
#include "store/field.h"
#include "store/file.h"
#include "store/keyexpr.h"
#include "store/memo.h"

namespace tarvo::store {

enum class OpenMode { Shared, Exclusive };
enum class OpenStatus { Ok, Busy, Missing, Damaged, Failed };
enum class RepairStatus { Repaired, Sound, Busy, Missing, Failed };
enum class CreateStatus { Created, Exists };
enum class RemoveStatus { Removed, Busy, Missing };

// A field that could not take its value while copying between layouts.
struct RefusedValue {
    std::uint32_t recno = 0;
    std::string field;
    std::string value;
};

class Table {
public:
    Table() = default;
    ~Table();  // closes; failures are swallowed (call close() to see them)
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- files
    // The table file a name stands for: ".DBF" added when it has no extension.
    static std::string table_path(const std::string& path);
    // Creates an empty table (name upper case, ".DBF" added; a ".DBT" too when the
    // layout has memo fields). Exists when a file of that name is already there (in
    // any case); throws StoreError for a bad layout.
    static CreateStatus create(const std::string& path, const std::vector<FieldDef>& fields);
    // Deletes a table's files (table, memo, and the index files named) under its
    // exclusive open; Busy when someone has it open.
    [[nodiscard]] static RemoveStatus remove(const std::string& path, const std::vector<std::string>& index_files = {});
    // Writes a whole table file of this layout holding `records` (record images, each
    // of the layout's length, deletion flag first), replacing the file of that name
    // under its exclusive-open lock; false (nothing written) when someone has it open.
    // Index files built for the old file are stale afterwards. Without `durable` nothing
    // is synced (scratch tables a crash may lose: the working copies). No memo fields.
    [[nodiscard]] static bool write_whole(const std::string& path, const std::vector<FieldDef>& fields, std::string_view records,
                            bool durable);

    // Rewrites a damaged table so that its header agrees with its file, keeping every
    // record found in the file (a last record cut short is kept blank-padded and marked
    // deleted, and its bytes as found are added to the file cut_records_path() first, so
    // that a pack loses nothing); the count, the header and record lengths come from what
    // is there, and the index files become stale. Needs the table alone: Busy while anyone
    // has it open. Sound: nothing to repair. `report` says what was found and done.
    [[nodiscard]] static RepairStatus repair(const std::string& path, std::string* report = nullptr);
    // Beside the table: "IMP0221_INCOMPLETOS.DAT" for IMP0221.DBF.
    static std::string cut_records_path(const std::string& path);

    [[nodiscard]] OpenStatus open(const std::string& path, OpenMode mode);
    const std::string& error() const { return error_; }
    // After a Damaged answer: what disagrees (error() says it with the table's name).
    const std::string& damage() const { return damage_; }
    void close();
    bool is_open() const { return file_.is_open() && !suspended_; }

    // Sets the table aside between two uses without closing it: what is pending is written,
    // every lock (the open mode's too) is given up, and the file, its layout and its index
    // pages are kept, so that resume() needs no opening of files. Other users may open it
    // meanwhile in any mode. Nothing can be read or written until resume(); close() works.
    void suspend();
    bool suspended() const { return suspended_; }
    // Takes a suspended table up again in `mode`, as open() would (Busy while another user
    // holds it in a conflicting mode; it stays suspended then). What others changed meanwhile
    // is read again: a file replaced is opened afresh, and index files that changed, or that
    // no longer describe the table, are detached (attach them again).
    OpenStatus resume(OpenMode mode);

    // Scratch tables held exclusively (a batch's working copies): the records become
    // `records` (images of the layout's record length), written over the file in place, and
    // the attached indexes are rebuilt in memory; natural order, on the first record. A crash
    // meanwhile may leave the file unreadable (it is written anew by its next user).
    void replace_records(std::string_view records);
    bool exclusive() const { return mode_ == OpenMode::Exclusive; }
    const std::string& path() const { return file_.path(); }
    std::string alias() const { return alias_; }
    std::uint32_t generation() const { return header_.generation; }

    // ---- layout
    const DbfLayout& layout() const { return layout_; }
    std::size_t field_count() const { return layout_.size(); }
    const FieldDef& field(std::size_t i) const { return layout_.field(i); }
    int field_index(std::string_view name) const { return layout_.find(name); }

    // ---- index orders
    // Adds an index file as the next order. Missing: no such file; Stale: not
    // trustworthy (left half-updated, another key expression, built for an earlier
    // copy of the table, not ours): not attached, it must be rebuilt (create_index).
    IndexStatus attach_index(const std::string& cdx_path, std::string_view key_expr, std::string* why = nullptr);
    // Builds an index file (name upper case) and attaches it (replacing an attached
    // one of the same file). Exclusive open only. Without `durable` the new file is not
    // synced (indexes of scratch tables).
    void create_index(const std::string& cdx_path, std::string_view key_expr, bool durable = true);
    void reindex();           // rebuilds every attached index; exclusive
    void detach_indexes();    // closes the index files; natural order
    // Deletes an index file (detaching it when attached); exclusive.
    void delete_index_file(const std::string& cdx_path);
    std::size_t index_count() const { return indexes_.size(); }
    const KeyExpr& index_key(std::size_t order) const;    // 1-based
    const std::string& index_path(std::size_t order) const;
    void set_order(std::size_t order);  // 0 = natural order; keeps the record
    std::size_t order() const { return order_; }
    // KEY(): the controlling order's key of the current record ("" in natural order).
    std::string key() const;

    // ---- moving
    std::uint32_t record_count();  // LASTREC(), read again in a shared table
    std::uint32_t recno() const { return recno_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    void go_top();
    void go_bottom();
    void skip(long n = 1);
    void go_to(std::uint32_t recno);  // even to a deleted record; past the end = EOF
    // SEEK in the controlling order: a text (its prefix matches) or a number/date for
    // numeric keys. Not found: EOF, or with `soft` the next record in key order.
    bool seek(const Value& key, bool soft = false);
    void set_deleted_hidden(bool hidden) { hide_deleted_ = hidden; }
    void set_filter(std::function<bool(const Table&)> filter) { filter_ = std::move(filter); }
    const std::function<bool(const Table&)>& filter() const { return filter_; }
    // Records read from the file since the table was opened (list browsers count them).
    std::uint64_t reads() const { return reads_; }

    // ---- fields of the current record
    Value get(std::size_t i) const;   // memo fields give their text
    Value get(std::string_view name) const;
    std::string_view raw(std::size_t i) const;  // the field's bytes in the record buffer
    bool deleted() const { return rec_[0] == '*'; }
    // The current record's bytes: deletion flag, then every field as stored.
    std::string_view record_image() const { return rec_; }
    // Replaces the current record's bytes (deletion flag included) with an image of the
    // layout's record length; the same rules as put().
    void put_record_image(std::string_view image);
    void put(std::size_t i, const Value& value);
    void put(std::string_view name, const Value& value);
    void delete_record();
    void recall();
    void commit();
    // Copies the same-named fields of `from`'s current record into `to`'s, converting
    // by type; answers the values refused (numbers too wide), which stay as they were.
    static std::vector<RefusedValue> copy_fields(const Table& from, Table& to);

    // ---- locks (immediate answers; the exclusive open holds everything)
    [[nodiscard]] bool lock_record();  // the current record; releases this table's other record locks
    [[nodiscard]] bool lock_record(std::uint32_t recno);
    [[nodiscard]] bool lock_file();
    void unlock();       // writes the record buffer, releases every lock of this table
    bool record_locked(std::uint32_t recno) const;
    bool file_locked() const { return file_locked_; }
    // Appends a blank record and makes it current; shared: it stays locked for the
    // caller. False when another user holds the header or the whole file.
    [[nodiscard]] bool append_blank();
    // Appends a record with these bytes (an image of the layout's record length) in one
    // write, so that a crash never leaves a blank record in its place; otherwise as
    // append_blank.
    [[nodiscard]] bool append_record(std::string_view image);

    // ---- maintenance (exclusive open)
    // Records marked deleted, kept in the header (reserved bytes 20-27, with a check) so
    // that deciding when to pack needs no scan: counted on delete and recall, zeroed by
    // pack and zap, recounted by every index build. A hint: a file from another program
    // answers 0 until its next index build, and a crash between a record write and its
    // count leaves it one off.
    std::uint32_t deleted_hint();
    void pack();  // removes deleted records for good, rebuilds the indexes
    void zap();   // removes every record
    // Rewrites the table with another layout, copying same-named fields (converted by
    // type, long texts cut). When some number does not fit, nothing changes and the
    // refused values are answered. Attached indexes whose key no longer parses are
    // detached.
    std::vector<RefusedValue> restructure(const std::vector<FieldDef>& fields);
    // Every entry of an attached order, in order (tests and diagnostics).
    std::vector<IndexEntry> index_entries(std::size_t order);

private:
    struct Index {
        std::string path;
        KeyExpr expr;
        std::unique_ptr<CdxIndex> cdx;
    };

    void reset();
    std::string read_layout(bool from_server);
    // Reads the header and layout again (under the header lock when shared), and the file's
    // stamp with them (`from_server`: asked afresh of a network file system): Ok, Damaged or
    // Failed, error() saying why.
    OpenStatus read_header_now(bool from_server = false);
    void end_appends();
    void refresh_count();
    void load(std::uint32_t recno);
    bool load_ahead(std::uint32_t recno);
    void forget_ahead() { ahead_count_ = 0, last_loaded_ = 0; }
    void load_entry(const Index& index, const IndexEntry& entry);
    template <typename Fn>
    auto through_index(bool restartable, Fn&& fn) -> decltype(fn());
    bool rebuild_alone(Index& index);
    void require_room_for_append();
    TableStamp stamp_on_disk(bool from_server) const;
    void stamp_indexes();
    void position_eof();
    bool visible() const;
    void go_end(int direction);
    bool step_natural(int direction);
    std::uint32_t next_undeleted(std::uint32_t from, int direction);
    bool settle_visible_natural(std::uint32_t from, int direction);
    bool step_index(int direction);
    void write_record(bool appending, int attempt = 0);
    void require_exclusive(const char* what) const;
    void require_open() const;
    void require_writable() const;
    void check_field(std::size_t i) const;  // a current record this user may change
    void set_deleted_mark(char mark);
    void release_record_locks();
    void build_index(Index& index, bool durable = true);
    void count_deletion(int delta, bool header_locked);
    void store_deleted_hint(std::uint32_t count);
    std::uint32_t new_generation() const;
    void replace_table_file(const std::string& temp, const DbfHeader& header, const DbfLayout& layout);
    Index& controlling();
    std::vector<Index*> indexes_by_identity();
    template <typename Fn>
    void scan_records(Fn&& fn);
    void rewrite(bool keep_live_records);
    void switch_to(File&& file, const DbfHeader& header, std::string raw_header);
    Value field_value(const DbfLayout& layout, std::size_t i, const char* record) const;

    File file_;
    OpenMode mode_ = OpenMode::Shared;
    std::string error_;
    std::string damage_;
    std::string alias_;
    DbfHeader header_;
    std::string raw_header_;  // the header bytes as in the file (kept by pack and zap)
    DbfLayout layout_;
    // The header as its field list was last parsed, and its bytes: an opening that finds
    // the same field list takes the layout as it is.
    std::optional<DbfFileHeader> parsed_;
    std::string parsed_raw_;
    // The file's stamp as read with the header; the header and size last found sound (found
    // so again, they are not checked again).
    TableStamp read_stamp_;
    std::string checked_header_;
    std::uint64_t checked_size_ = 0;
    MemoFile memo_;
    std::uint32_t count_ = 0;
    bool append_marked_ = false;  // the header's append mark, as last read or written
    bool appended_ = false;       // this handle appended since it opened (its mark to clear)
    std::uint32_t deleted_ = 0;  // deleted_hint() as last read or written
    std::vector<Index> indexes_;
    std::size_t order_ = 0;

    std::string rec_;    // record buffer
    std::string disk_;   // the record as last read or written (its index keys are in the indexes)
    std::uint32_t recno_ = 0;
    bool eof_ = true, bof_ = true, found_ = false;
    bool rec_dirty_ = false;
    bool keys_pending_ = false;  // exclusive: the appended current record has no index keys yet
    bool date_touched_ = false;
    bool stamp_due_ = false;  // exclusive: the table was written since its indexes were stamped
    bool hide_deleted_ = true;
    std::function<bool(const Table&)> filter_;
    std::uint64_t reads_ = 0;
    // Exclusive: records read ahead of a walk over consecutive records (nobody else writes
    // them; this handle forgets them before it writes).
    std::string ahead_;
    std::uint32_t ahead_first_ = 0, ahead_count_ = 0;
    std::uint32_t last_loaded_ = 0;  // the record last read from the file
    std::string entry_key_;  // the key of the record last reached through an index,
    std::uint32_t entry_key_recno_ = 0;  // while it is still the current record as read (else 0)

    std::vector<std::uint32_t> record_locks_;
    bool file_locked_ = false;
    bool suspended_ = false;
};

}  // namespace tarvo::store
