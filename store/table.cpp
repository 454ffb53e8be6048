#include "store/table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/crash_point.h"
#include "store/bytes.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/lock.h"

namespace tarvo::store {
namespace {


// The deleted-records hint in the header's reserved bytes 20-27: the count, then the
// count XOR a constant, so that bytes another program left there do not pass for one.
constexpr std::uint64_t kDeletedAt = 20;
constexpr std::uint32_t kDeletedCheck = 0x5444454Cu;

std::uint32_t decode_deleted(const unsigned char* p) {
    const std::uint32_t n = le32(p);
    return le32(p + 4) == (n ^ kDeletedCheck) ? n : 0;
}

void encode_deleted(char* p, std::uint32_t n) {
    put32(p, n);
    put32(p + 4, n ^ kDeletedCheck);
}

// What becomes of an index that no longer describes its table while others use the table.
std::string rebuilt_later() { return cp("; será refeito quando a tabela for aberta sem outros usuários"); }

// Holds the read (or write) transactions of index files for a scope.
class ReadScope {
public:
    explicit ReadScope(CdxIndex& cdx) : cdx_(cdx) { cdx_.begin_read(); }
    ~ReadScope() { cdx_.end_read(); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    CdxIndex& cdx_;
};

}  // namespace

// ---------------------------------------------------------------- files

std::string Table::table_path(const std::string& path) { return with_default_extension(path, ".DBF"); }

CreateStatus Table::create(const std::string& path, const std::vector<FieldDef>& fields) {
    const DbfLayout layout(fields, true);
    const std::string target = with_upper_name(table_path(path));
    if (!find_file(target).empty()) return CreateStatus::Exists;
    if (const std::string what = not_a_file(target); !what.empty())
        throw StoreError(cp("a tabela ") + target + cp(" é ") + what + cp(", não um arquivo de tabela"));
    DbfHeader h;
    h.version = layout.has_memo() ? 0x83 : 0x03;
    h.last_update = today();
    h.generation = std::random_device{}() | 1u;
    std::string bytes = encode_header(h, layout);
    bytes.push_back(kEndOfFile);
    if (layout.has_memo()) {
        // The memo file first: a table never points into a memo file that is not there.
        const std::string memo = with_upper_name(MemoFile::path_for(target, MemoKind::Dbt3));
        const std::string old = find_file(memo);
        if (!old.empty() && old != memo) remove_file(old);
        MemoFile::create_empty(memo);
    }
    return write_file_atomically(target, bytes, false) ? CreateStatus::Created : CreateStatus::Exists;
}

bool Table::write_whole(const std::string& path, const std::vector<FieldDef>& fields, std::string_view records,
                        bool durable) {
    const DbfLayout layout(fields, true);
    if (layout.has_memo()) throw StoreError("write_whole: table " + path + " has memo fields");
    const std::size_t len = layout.record_length();
    if (records.size() % len != 0) throw StoreError("write_whole: records of the wrong length for " + path);
    const std::string target = with_upper_name(table_path(path));
    const std::string existing = find_file(target);
    // The old file's exclusive-open lock is held until the new file is in its place.
    File old;
    if (!existing.empty()) {
        old = File::open(existing);
        if (!try_lock(old.fd(), LockKind::Write, lock_at::kOpenMode) || !old.is_file_at(existing)) return false;
    }
    DbfHeader h;
    h.version = 0x03;
    h.last_update = today();
    h.generation = std::random_device{}() | 1u;
    h.record_count = std::uint32_t(records.size() / len);
    std::string bytes = encode_header(h, layout);
    std::uint32_t deleted = 0;
    for (std::size_t at = 0; at < records.size(); at += len) deleted += records[at] == '*';
    encode_deleted(&bytes[kDeletedAt], deleted);
    bytes.reserve(bytes.size() + records.size() + 1);
    bytes.append(records);
    bytes.push_back(kEndOfFile);
    (void)write_file_atomically(target, bytes, true, durable);  // replacing: a failure throws
    if (!existing.empty() && existing != target) remove_file(existing);  // one file, whatever its letter case
    return true;
}

RepairStatus Table::repair(const std::string& path, std::string* report) {
    auto say = [&](const std::string& text) {
        if (report) *report = text;
    };
    const std::string found = find_file(table_path(path));
    if (found.empty()) {
        const std::string what = not_a_file(table_path(path));
        say(cp("a tabela ") + table_path(path) +
            (what.empty() ? cp(" não existe") : cp(" é ") + what + cp(", não um arquivo de tabela")));
        return RepairStatus::Missing;
    }
    try {
        File f = File::open(found);
        if (!try_lock(f.fd(), LockKind::Write, lock_at::kOpenMode) || !f.is_file_at(found)) {
            say(cp("a tabela ") + found + cp(" está em uso"));
            return RepairStatus::Busy;
        }
        const DbfFileHeader h = read_header(f);
        char mark = 0;
        f.read_exact(kAppendMarkAt, &mark, 1);
        const std::string damage = header_damage(f, h, mark != 0);
        if (damage.empty()) {
            say(cp("a tabela ") + found + cp(" não tem dano"));
            return RepairStatus::Sound;
        }
        if (!h.terminated && !h.end_from_length) {
            say(cp("a tabela ") + found + cp(" está danificada demais para ser reparada (") + damage + ")");
            return RepairStatus::Failed;
        }
        const RecordArea area = find_records(f, h);
        const std::uint32_t length = h.layout.record_length();
        // The header as it was up to the end of its field list (with the bytes after it
        // when the records start after them), and what the file holds.
        std::string head(area.start == h.header.header_length ? std::size_t(area.start) : h.fields_end + 1, '\0');
        f.read_exact(0, head.data(), head.size());
        head[h.fields_end] = '\r';
        const std::uint32_t count = area.whole + (area.cut ? 1 : 0);
        std::memcpy(&head[1], encode_header_date(today()).data(), 3);
        put32(&head[4], count);
        head[8] = char(head.size() & 0xFF);
        head[9] = char((head.size() >> 8) & 0xFF);
        head[10] = char(length & 0xFF);
        head[11] = char((length >> 8) & 0xFF);
        head[kAppendMarkAt] = 0;
        std::uint32_t generation;
        do generation = std::random_device{}() | 1u;
        while (generation == h.header.generation);
        put32(&head[16], generation);

        // The bytes of a record cut short go beside the table before anything else: the
        // table keeps it marked deleted, and the next pack removes it for good.
        std::string cut_file;
        if (area.cut) {
            std::string bytes(area.cut, '\0');
            f.read_exact(area.start + std::uint64_t(area.whole) * area.stride, bytes.data(), bytes.size());
            if (bytes.size() > 1 && bytes.back() == kEndOfFile) bytes.pop_back();
            cut_file = cut_records_path(found);
            std::string kept;
            if (const std::string old = find_file(cut_file); !old.empty()) {
                File prior = File::open(old, false);
                kept.resize(std::size_t(prior.size()));
                prior.read_exact(0, kept.data(), kept.size());
                cut_file = old;
            }
            (void)write_file_atomically(cut_file, kept + bytes, true, true, "repair");
        }
        {
            FileReplacement rep(found, true, "repair");
            File& t = rep.file();
            BufferedWriter w(t, head.size());
            std::uint32_t deleted = 0;
            std::string rec;
            const std::size_t per = std::max<std::size_t>(1, (1u << 20) / area.stride);
            std::string buf;
            for (std::uint32_t r = 0; r < count;) {
                const std::size_t n = std::min<std::size_t>(per, count - r);
                buf.assign(n * area.stride, ' ');
                f.read_at(area.start + std::uint64_t(r) * area.stride, buf.data(), buf.size());
                for (std::size_t k = 0; k < n; ++k) {
                    rec.assign(buf, k * area.stride, std::min<std::size_t>(area.stride, length));
                    rec.resize(length, ' ');
                    if (r + k == area.whole) {
                        // The record cut short: blank-padded, kept as deleted.
                        std::size_t kept = std::min<std::size_t>(area.cut, length);
                        if (kept > 1 && rec[kept - 1] == kEndOfFile) --kept;
                        std::fill(rec.begin() + std::ptrdiff_t(kept), rec.end(), ' ');
                        rec[0] = '*';
                    }
                    deleted += rec[0] == '*';
                    w.write(rec);
                }
                r += std::uint32_t(n);
            }
            w.write(std::string(1, kEndOfFile));
            w.flush();
            encode_deleted(&head[kDeletedAt], deleted);
            t.write_at(0, head);
            if (!try_lock(t.fd(), LockKind::Write, lock_at::kOpenMode)) throw StoreError("cannot lock " + rep.temp_path());
            rep.commit();
        }
        say(cp("a tabela ") + found + cp(" estava danificada (") + damage + cp("); ") +
            (area.whole == 1 ? cp("foi mantido 1 registro") : cp("foram mantidos ") + std::to_string(area.whole) + " registros") +
            (area.cut ? cp(" e, marcado como excluído, o registro incompleto depois deles, cujos bytes foram guardados em ") +
                            name_of(cut_file)
                      : ""));
        return RepairStatus::Repaired;
    } catch (const StoreError& e) {
        say(e.what());
        return RepairStatus::Failed;
    }
}

std::string Table::cut_records_path(const std::string& path) {
    return join_path(folder_of(path), UPPER(base_name(path)) + "_INCOMPLETOS.DAT");
}

RemoveStatus Table::remove(const std::string& path, const std::vector<std::string>& index_files) {
    // Holds the exclusive open lock while deleting, without reading the header: a
    // damaged table can be removed too.
    const std::string found = find_file(table_path(path));
    if (found.empty()) return RemoveStatus::Missing;
    File f = File::open(found);
    if (!try_lock(f.fd(), LockKind::Write, lock_at::kOpenMode) || !f.is_file_at(found)) return RemoveStatus::Busy;
    for (const std::string& ix : index_files) {
        const std::string cdx = find_file(with_default_extension(ix, ".CDX"));
        if (!cdx.empty()) remove_file(cdx);
    }
    for (MemoKind k : {MemoKind::Dbt3, MemoKind::Fpt}) {
        const std::string memo = find_file(MemoFile::path_for(found, k));
        if (!memo.empty()) remove_file(memo);
    }
    remove_file(found);
    sync_folder(folder_of(found));
    return RemoveStatus::Removed;
}

Table::~Table() {
    try {
        close();
    } catch (...) {
        reset();
    }
}

void Table::reset() {
    checked_header_.clear();
    checked_size_ = 0;
    indexes_.clear();
    memo_.close();
    file_.close();
    order_ = 0;
    count_ = 0;
    append_marked_ = false;
    appended_ = false;
    entry_key_recno_ = 0;
    rec_.clear();
    disk_.clear();
    recno_ = 0;
    eof_ = bof_ = true;
    found_ = false;
    rec_dirty_ = false;
    keys_pending_ = false;
    date_touched_ = false;
    stamp_due_ = false;
    deleted_ = 0;
    record_locks_.clear();
    file_locked_ = false;
    filter_ = nullptr;
    hide_deleted_ = true;
    reads_ = 0;
    suspended_ = false;
    forget_ahead();
}

OpenStatus Table::open(const std::string& path, OpenMode mode) {
    close();
    error_.clear();
    damage_.clear();
    const std::string wanted = table_path(path);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string found = find_file(wanted);
        if (found.empty()) {
            if (const std::string what = not_a_file(wanted); !what.empty()) {
                error_ = cp("a tabela ") + wanted + cp(" é ") + what + cp(", não um arquivo de tabela");
                return OpenStatus::Failed;
            }
            error_ = cp("a tabela ") + wanted + cp(" não existe");
            return OpenStatus::Missing;
        }
        File f;
        try {
            f = File::open(found);
        } catch (const StoreError& e) {
            error_ = e.what();
            return OpenStatus::Failed;
        }
        if (!try_lock(f.fd(), mode == OpenMode::Exclusive ? LockKind::Write : LockKind::Read, lock_at::kOpenMode)) {
            error_ = cp("a tabela ") + found + cp(" está em uso");
            return OpenStatus::Busy;
        }
        // The file may have been replaced (a pack elsewhere) between opening and locking.
        if (!f.is_file_at(found)) continue;
        file_ = std::move(f);
        break;
    }
    if (!file_.is_open()) {
        error_ = cp("a tabela ") + wanted + cp(" está sendo substituída");
        return OpenStatus::Busy;
    }
    mode_ = mode;
    if (mode == OpenMode::Exclusive) {
        // Files a crash left half-written beside this table (pack, zap, new layout).
        remove_leftovers(file_.path());
        for (MemoKind k : {MemoKind::Dbt3, MemoKind::Fpt}) remove_leftovers(MemoFile::path_for(file_.path(), k));
    }
    if (const OpenStatus read = read_header_now(); read != OpenStatus::Ok) {
        const std::string why = error_;
        reset();
        error_ = why;
        return read;
    }
    const MemoKind kind = header_.memo_kind();
    if (layout_.has_memo() && kind != MemoKind::None) {
        try {
            memo_ = MemoFile::open(file_.path(), kind, true);
        } catch (const StoreError& e) {
            error_ = e.what();  // the table opens; reading a memo will fail
        }
    }
    alias_ = UPPER(base_name(file_.path()));
    go_top();
    return OpenStatus::Ok;
}

std::string Table::read_layout(bool from_server) {
    // A table opened again (a batch resumes its tables for every client) mostly finds its
    // field list as it was parsed last: only the count, the date and the marks of the
    // first bytes changed. The header is then read in one go and the list not parsed again.
    std::string now;
    if (parsed_ && !parsed_raw_.empty()) {
        now.assign(parsed_raw_.size(), '\0');
        const auto* b = reinterpret_cast<const unsigned char*>(now.data());
        if (file_.read_at(0, now.data(), now.size()) == now.size() && now[0] == parsed_raw_[0] &&
            now.compare(8, 4, parsed_raw_, 8, 4) == 0 &&
            now.compare(kHeaderFixed, std::string::npos, parsed_raw_, kHeaderFixed, std::string::npos) == 0) {
            DbfHeader& hd = parsed_->header;
            hd.last_update = Date::from_dmy(b[3], b[2], 1900 + b[1]);
            hd.record_count = le32(b + kCountOffset);
            hd.generation = le32(b + 16);
            hd.language_driver = b[29];
            header_ = hd;
            raw_header_ = std::move(now);
            append_marked_ = raw_header_[kAppendMarkAt] != 0;
            read_stamp_ = stamp_on_disk(from_server);
            // The same header over the same size as last found sound: the same answer.
            if (raw_header_ != checked_header_ || read_stamp_.size != checked_size_) {
                std::string damage = header_damage(file_, *parsed_, append_marked_, read_stamp_.size);
                if (!damage.empty()) return damage;
                checked_header_ = raw_header_;
                checked_size_ = read_stamp_.size;
            }
            deleted_ = decode_deleted(reinterpret_cast<const unsigned char*>(raw_header_.data()) + kDeletedAt);
            count_ = header_.record_count;
            rec_.assign(header_.record_length, ' ');
            disk_ = rec_;
            return "";
        }
    }
    parsed_.reset();
    DbfFileHeader h = read_header(file_);
    header_ = h.header;
    raw_header_.assign(header_.header_length, '\0');
    file_.read_exact(0, raw_header_.data(), raw_header_.size());
    append_marked_ = raw_header_[kAppendMarkAt] != 0;
    // A header that disagrees with the file: nothing is read or written through it.
    read_stamp_ = stamp_on_disk(from_server);
    std::string damage = header_damage(file_, h, append_marked_, read_stamp_.size);
    if (!damage.empty()) return damage;
    checked_header_ = raw_header_;
    checked_size_ = read_stamp_.size;
    parsed_ = h;
    parsed_raw_ = raw_header_;
    layout_ = std::move(h.layout);
    deleted_ = decode_deleted(reinterpret_cast<const unsigned char*>(raw_header_.data()) + kDeletedAt);
    count_ = header_.record_count;
    rec_.assign(header_.record_length, ' ');
    disk_ = rec_;
    return "";
}

void Table::close() {
    if (!file_.is_open()) return;
    if (suspended_) {  // written when it was suspended
        reset();
        return;
    }
    std::exception_ptr failure;
    try {
        commit();
        end_appends();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            stamp_indexes();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    for (Index& ix : indexes_) {
        try {
            // After a failed write the indexes may lack its keys: they stay marked.
            if (ix.cdx && failure) ix.cdx->abandon();
            else if (ix.cdx) ix.cdx->flush();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    reset();
    if (failure) std::rethrow_exception(failure);
}

void Table::end_appends() {
    // An exclusive session's appends are over: the header's append mark goes (a mark
    // found on opening stays until an append replaces the record it may have left).
    if (mode_ == OpenMode::Exclusive && append_marked_ && appended_) {
        const char clear = 0;
        file_.write_at(kAppendMarkAt, &clear, 1);
        stamp_due_ = true;
        raw_header_[kAppendMarkAt] = 0;
        append_marked_ = false;
        appended_ = false;
    }
}

void Table::suspend() {
    if (!file_.is_open() || suspended_) return;
    commit();
    end_appends();
    stamp_indexes();
    for (Index& ix : indexes_)
        if (ix.cdx) ix.cdx->flush();
    unlock();
    store::unlock(file_.fd(), lock_at::kOpenMode);
    suspended_ = true;
    recno_ = 0;
    eof_ = bof_ = true;
    found_ = false;
    entry_key_recno_ = 0;
}

OpenStatus Table::resume(OpenMode mode) {
    if (!suspended_) throw StoreError("table " + alias_ + " is not suspended");
    if (!try_lock(file_.fd(), mode == OpenMode::Exclusive ? LockKind::Write : LockKind::Read, lock_at::kOpenMode)) {
        error_ = cp("a tabela ") + file_.path() + cp(" está em uso");
        return OpenStatus::Busy;
    }
    suspended_ = false;
    mode_ = mode;
    error_.clear();
    forget_ahead();  // others may have written while it was set aside
    const std::uint32_t generation = header_.generation;
    // A pack, a new layout or a whole rewrite elsewhere put another file in its place.
    const bool replaced = !file_.is_file_at(file_.path());
    const OpenStatus read = replaced ? OpenStatus::Ok : read_header_now(true);
    if (replaced || read != OpenStatus::Ok || header_.generation != generation) {
        const std::string path = file_.path();
        const std::string why = error_;
        reset();
        if (read != OpenStatus::Ok) {
            error_ = why;
            return read;
        }
        return open(path, mode);
    }
    // Files a crash left beside the table were removed when it was opened; any left since
    // go at its next opening. The stamp was read with the header.
    const TableStamp now = read_stamp_;
    bool kept = true;
    for (Index& ix : indexes_) kept = kept && ix.cdx && ix.cdx->still_as_left(now);
    if (!kept) {
        indexes_.clear();
        order_ = 0;
    }
    for (Index& ix : indexes_) ix.cdx->set_shared(mode == OpenMode::Shared);
    filter_ = nullptr;
    hide_deleted_ = true;
    date_touched_ = false;
    go_top();
    return OpenStatus::Ok;
}

OpenStatus Table::read_header_now(bool from_server) {
    // Shared: the header and the size are read while no append is under way.
    std::string damage;
    try {
        const bool shared = mode_ == OpenMode::Shared;
        if (shared) wait_lock(file_.fd(), LockKind::Read, lock_at::kHeader);
        try {
            damage = read_layout(from_server);
        } catch (...) {
            if (shared) store::unlock(file_.fd(), lock_at::kHeader);
            throw;
        }
        if (shared) store::unlock(file_.fd(), lock_at::kHeader);
    } catch (const StoreError& e) {
        error_ = e.what();
        return OpenStatus::Failed;
    }
    if (damage.empty()) return OpenStatus::Ok;
    damage_ = damage;
    error_ = cp("a tabela ") + file_.path() + cp(" está danificada: ") + damage;
    return OpenStatus::Damaged;
}

void Table::replace_records(std::string_view records) {
    require_exclusive("replacing every record");
    commit();
    const std::size_t len = header_.record_length;
    if (records.size() % len != 0) throw StoreError("table " + alias_ + ": records of the wrong length");
    const std::uint32_t n = std::uint32_t(records.size() / len);
    std::uint32_t deleted = 0;
    for (std::size_t at = 0; at < records.size(); at += len) deleted += records[at] == '*';
    forget_ahead();
    // The indexes are marked as being changed before the file is.
    std::size_t begun = 0;
    try {
        for (Index& ix : indexes_) {
            ix.cdx->begin_write();
            ++begun;
            ix.cdx->clear();
        }
        std::string head = raw_header_;
        std::memcpy(&head[1], encode_header_date(today()).data(), 3);
        put32(&head[4], n);
        head[kAppendMarkAt] = 0;
        encode_deleted(&head[kDeletedAt], deleted);
        std::string bytes = head;
        bytes.reserve(head.size() + records.size() + 1);
        bytes.append(records);
        bytes.push_back(kEndOfFile);
        file_.write_at(0, bytes);
        // Cut what the old records left beyond the new end; a file already of that size is
        // left alone (truncating costs a metadata write even then).
        if (file_.size() != bytes.size()) file_.truncate(bytes.size());
        raw_header_ = std::move(head);
        header_.record_count = count_ = n;
        deleted_ = deleted;
        append_marked_ = appended_ = false;
        date_touched_ = true;
        stamp_due_ = true;
        std::string key;
        for (Index& ix : indexes_) {
            for (std::uint32_t r = 0; r < n; ++r) {
                ix.expr.evaluate(records.data() + std::size_t(r) * len, key);
                ix.cdx->insert(key, r + 1);
            }
        }
    } catch (...) {
        for (std::size_t k = 0; k < begun; ++k) {
            try {
                indexes_[k].cdx->end_write(false);
            } catch (...) {
            }
        }
        position_eof();
        throw;
    }
    for (Index& ix : indexes_) ix.cdx->end_write(true);
    keys_pending_ = false;
    rec_dirty_ = false;
    filter_ = nullptr;
    hide_deleted_ = true;
    order_ = 0;
    go_top();
}

void Table::require_open() const {
    if (!file_.is_open()) throw StoreError("no table open");
    if (suspended_) throw StoreError("table " + alias_ + " is set aside (suspended)");
}

void Table::require_exclusive(const char* what) const {
    require_open();
    if (mode_ != OpenMode::Exclusive)
        throw StoreError(std::string(what) + " needs table " + alias_ + " open exclusively");
}

std::uint32_t Table::new_generation() const {
    std::uint32_t g;
    do g = std::random_device{}() | 1u;
    while (g == header_.generation);
    return g;
}

// ---------------------------------------------------------------- records

void Table::refresh_count() {
    if (mode_ == OpenMode::Exclusive) return;
    unsigned char c[kAppendMarkAt + 1 - kCountOffset];
    file_.read_exact(kCountOffset, c, sizeof c);
    count_ = le32(c);
    append_marked_ = c[kAppendMarkAt - kCountOffset] != 0;
}

std::uint32_t Table::record_count() {
    require_open();
    refresh_count();
    return count_;
}

void Table::position_eof() {
    entry_key_recno_ = 0;
    recno_ = count_ + 1;
    rec_.assign(header_.record_length, ' ');
    disk_ = rec_;
    eof_ = true;
    rec_dirty_ = false;
}

void Table::load(std::uint32_t recno) {
    entry_key_recno_ = 0;
    if (recno < 1 || recno > count_) {
        refresh_count();
        if (recno < 1 || recno > count_) {
            position_eof();
            return;
        }
    }
    const std::size_t len = header_.record_length;
    rec_.resize(len);
    const std::uint64_t at = header_.header_length + std::uint64_t(recno - 1) * len;
    ++reads_;
    if (!load_ahead(recno) && file_.read_at(at, rec_.data(), len) != len) {
        position_eof();
        throw StoreError(cp("a tabela ") + file_.path() + cp(" está danificada: o registro ") + std::to_string(recno) +
                         cp(" está incompleto"));
    }
    disk_ = rec_;
    recno_ = recno;
    last_loaded_ = recno;
    eof_ = false;
    rec_dirty_ = false;
}

bool Table::load_ahead(std::uint32_t recno) {
    if (mode_ != OpenMode::Exclusive || suspended_) return false;
    const std::size_t len = header_.record_length;
    if (ahead_count_ > 0 && recno >= ahead_first_ && recno - ahead_first_ < ahead_count_) {
        std::memcpy(rec_.data(), ahead_.data() + std::size_t(recno - ahead_first_) * len, len);
        return true;
    }
    // One record alone unless it follows the one read before: a walk, read in blocks.
    if (last_loaded_ == 0 || recno != last_loaded_ + 1 || recno > count_) return false;
    constexpr std::size_t kAheadBytes = 8192;  // about a client's rows of a list
    const std::size_t n = std::min<std::size_t>(count_ - recno + 1, std::max<std::size_t>(1, kAheadBytes / len));
    ahead_.resize(n * len);
    const std::size_t got =
        file_.read_at(header_.header_length + std::uint64_t(recno - 1) * len, ahead_.data(), n * len) / len;
    ahead_count_ = std::uint32_t(got);
    ahead_first_ = recno;
    if (got == 0) return false;
    std::memcpy(rec_.data(), ahead_.data(), len);
    return true;
}

bool Table::visible() const {
    if (eof_) return false;
    if (hide_deleted_ && deleted()) return false;
    return !filter_ || filter_(*this);
}

template <typename Fn>
void Table::scan_records(Fn&& fn) {
    const std::size_t len = header_.record_length;
    const std::size_t per = std::max<std::size_t>(1, (1u << 20) / len);
    std::string buf(per * len, '\0');
    for (std::uint32_t r = 1; r <= count_;) {
        const std::size_t want = std::min<std::size_t>(per, count_ - r + 1);
        const std::size_t got =
            file_.read_at(header_.header_length + std::uint64_t(r - 1) * len, buf.data(), want * len) / len;
        for (std::size_t k = 0; k < got; ++k) fn(buf.data() + k * len, std::uint32_t(r + k));
        if (got < want) break;
        r += std::uint32_t(want);
    }
}

Value Table::field_value(const DbfLayout& layout, std::size_t i, const char* record) const {
    const FieldDef& f = layout.field(i);
    std::string_view raw(record + layout.offset(i), std::size_t(f.length));
    if (f.type == FieldType::Memo) {
        const double block = VAL(raw);
        if (block <= 0) return Value(std::string());
        if (!memo_.is_open()) throw StoreError(cp("falta o arquivo de memos de ") + alias_);
        return Value(memo_.read(std::uint32_t(block)));
    }
    return decode_field(f, raw);
}

void Table::check_field(std::size_t i) const {
    if (i >= layout_.size()) throw StoreError("table " + alias_ + " has no field number " + std::to_string(i + 1));
}

Value Table::get(std::size_t i) const {
    check_field(i);
    return field_value(layout_, i, rec_.data());
}

Value Table::get(std::string_view name) const {
    const int i = layout_.find(name);
    if (i < 0) throw StoreError("table " + alias_ + " has no field " + std::string(name));
    return get(std::size_t(i));
}

std::string_view Table::raw(std::size_t i) const {
    check_field(i);
    return std::string_view(rec_).substr(layout_.offset(i), std::size_t(layout_.field(i).length));
}

void Table::put(std::string_view name, const Value& value) {
    const int i = layout_.find(name);
    if (i < 0) throw StoreError("table " + alias_ + " has no field " + std::string(name));
    put(std::size_t(i), value);
}

void Table::put(std::size_t i, const Value& value) {
    check_field(i);
    require_writable();
    const FieldDef& f = layout_.field(i);
    char buf[65536];
    if (f.type == FieldType::Memo) {
        if (!value.is_text()) encode_field(f, value, buf);  // reports the type mismatch
        const std::string& text = value.text();
        double block = 0;
        if (!is_blank(text)) {
            if (!memo_.is_open()) throw StoreError(cp("falta o arquivo de memos de ") + alias_);
            block = memo_.append(text);
        }
        encode_field(f, Value(block), buf);
    } else {
        encode_field(f, value, buf);
    }
    std::memcpy(rec_.data() + layout_.offset(i), buf, std::size_t(f.length));
    rec_dirty_ = true;
}

void Table::require_writable() const {
    require_open();
    if (eof_) throw StoreError("table " + alias_ + ": no current record to change");
    if (mode_ == OpenMode::Shared && !file_locked_ && !record_locked(recno_))
        throw StoreError("table " + alias_ + ": record " + std::to_string(recno_) + " is not locked");
}

void Table::set_deleted_mark(char mark) {
    require_open();
    if (eof_) return;
    require_writable();
    rec_[0] = mark;
    rec_dirty_ = true;
}

void Table::delete_record() { set_deleted_mark('*'); }

void Table::put_record_image(std::string_view image) {
    require_writable();
    if (image.size() != header_.record_length)
        throw StoreError("table " + alias_ + ": record image of " + std::to_string(image.size()) + " bytes");
    rec_.assign(image);
    rec_dirty_ = true;
}

std::uint32_t Table::deleted_hint() {
    require_open();
    if (mode_ == OpenMode::Shared) {
        unsigned char b[8];
        file_.read_exact(kDeletedAt, b, 8);
        deleted_ = decode_deleted(b);
    }
    return deleted_;
}

void Table::store_deleted_hint(std::uint32_t count) {
    char b[8];
    encode_deleted(b, count);
    file_.write_at(kDeletedAt, b, 8);
    if (mode_ == OpenMode::Exclusive) stamp_due_ = true;
    if (raw_header_.size() >= kHeaderFixed) std::memcpy(&raw_header_[kDeletedAt], b, 8);
    deleted_ = count;
}

void Table::count_deletion(int delta, bool header_locked) {
    // Shared: read, change and write the count under the header lock, as appends do.
    const bool lock = mode_ == OpenMode::Shared && !header_locked;
    if (lock) wait_lock(file_.fd(), LockKind::Write, lock_at::kHeader);
    try {
        if (mode_ == OpenMode::Shared) {
            unsigned char b[8];
            file_.read_exact(kDeletedAt, b, 8);
            deleted_ = decode_deleted(b);
        }
        const std::int64_t n = std::int64_t(deleted_) + delta;
        store_deleted_hint(n < 0 ? 0 : std::uint32_t(n));
    } catch (...) {
        if (lock) store::unlock(file_.fd(), lock_at::kHeader);
        throw;
    }
    if (lock) store::unlock(file_.fd(), lock_at::kHeader);
}

void Table::recall() { set_deleted_mark(' '); }

void Table::commit() {
    if (!file_.is_open() || !(rec_dirty_ || keys_pending_)) return;
    if (eof_) {
        rec_dirty_ = keys_pending_ = false;
        return;
    }
    require_writable();
    write_record(false);
}

std::vector<Table::Index*> Table::indexes_by_identity() {
    std::vector<Index*> out;
    for (Index& ix : indexes_) out.push_back(&ix);
    std::sort(out.begin(), out.end(), [](Index* a, Index* b) { return a->cdx->identity() < b->cdx->identity(); });
    return out;
}

void Table::write_record(bool appending, int attempt) {
    // The index files that change are marked "being modified" before the record is
    // written and cleared once their keys match it: a crash in between leaves them
    // marked, and they are rebuilt. In an exclusive session they stay marked until
    // closed, so a new record's keys wait for its first write with values.
    //
    // Every write changes the table file's stamp (its size and time): in shared use each
    // index takes the new stamp under its write lock, in the same transaction (its entries
    // untouched when its key stays); in an exclusive session the indexes are stamped when
    // the table is closed or set aside.
    const bool shared = mode_ == OpenMode::Shared;
    const bool defer = appending && !shared;
    const bool insert_only = appending || keys_pending_;
    struct Change {
        Index* ix;
        std::string old_key, new_key;
        bool change;
    };
    // The first change of a session on a new day writes the header's date.
    std::string date;
    if (!appending && !date_touched_) {
        date = encode_header_date(today());
        char on_disk[3];
        if (shared) file_.read_exact(1, on_disk, 3);
        else std::memcpy(on_disk, raw_header_.data() + 1, 3);
        if (std::memcmp(on_disk, date.data(), 3) == 0) {
            date.clear();
            date_touched_ = true;
        }
    }
    std::vector<Change> changes;
    for (Index* ix : indexes_by_identity()) {
        Change c{ix, {}, {}, !defer};
        if (c.change) {
            ix->expr.evaluate(rec_.data(), c.new_key);
            if (!insert_only) {
                ix->expr.evaluate(disk_.data(), c.old_key);
                if (c.old_key == c.new_key) c.change = false;  // its key stays
            }
        }
        if (c.change || defer || shared) changes.push_back(std::move(c));
    }
    const bool was_deleted = !appending && disk_[0] == '*';
    const bool now_deleted = rec_[0] == '*';
    std::size_t begun = 0;
    try {
        for (Change& c : changes) {
            if (c.change || defer) c.ix->cdx->begin_write();
            else c.ix->cdx->begin_stamp();
            ++begun;
        }
    } catch (const std::exception& e) {
        // Nothing written yet: the transactions begun end as they are.
        for (std::size_t k = 0; k < begun; ++k) {
            try {
                changes[k].ix->cdx->end_write(true);
            } catch (...) {
            }
        }
        // An index that no longer describes the table (written by another program since):
        // rebuilt when this user has the table alone, and the write made on the new one.
        if (dynamic_cast<const IndexMismatch*>(&e) == nullptr || begun >= changes.size() || attempt > 0) throw;
        Index& stale = *changes[begun].ix;
        stale.cdx->mark_stale();
        // An append under way has counted its record already (the header lock keeps others
        // from appending): the rebuild reads the records on disk, the count comes back after.
        const std::uint32_t count = count_;
        const bool rebuilt = rebuild_alone(stale);
        count_ = count;
        if (!rebuilt) throw IndexDamaged(std::string(e.what()) + rebuilt_later());
        write_record(appending, attempt + 1);
        return;
    }
    try {
        const std::size_t len = header_.record_length;
        const std::uint64_t at = header_.header_length + std::uint64_t(recno_ - 1) * len;
        if (!shared) stamp_due_ = true;
        forget_ahead();
        if (appending) {
            // The header's append mark is set before the record and cleared with the new
            // count, so that a crash in between is known for an interrupted append (a
            // shared user clears it with each append; an exclusive session when it closes).
            if (!append_marked_) {
                const char mark = 1;
                file_.write_at(kAppendMarkAt, &mark, 1);
                append_marked_ = true;
            }
            std::string data = rec_;
            data.push_back(kEndOfFile);
            file_.write_at(at, data);
            appended_ = true;
            crash_point("append:record-written");
            char head[kAppendMarkAt];  // header bytes 1-14: date, count, lengths, the mark
            std::memcpy(head, raw_header_.data() + 1, sizeof head);
            std::memcpy(head, encode_header_date(today()).data(), 3);
            put32(head + 3, count_);
            if (shared) head[kAppendMarkAt - 1] = 0;
            file_.write_at(1, head, shared ? sizeof head : 7);
            std::memcpy(raw_header_.data() + 1, head, shared ? sizeof head : 7);
            if (shared) append_marked_ = false;
            date_touched_ = true;
        } else {
            file_.write_at(at, rec_);
            if (!date.empty()) {
                file_.write_at(1, date);
                std::memcpy(raw_header_.data() + 1, date.data(), 3);
                date_touched_ = true;
            }
        }
        crash_point("record-written");
        if (was_deleted != now_deleted) count_deletion(now_deleted ? 1 : -1, appending);
        for (Change& c : changes) {
            if (!c.change) continue;
            if (!insert_only) c.ix->cdx->erase(c.old_key, recno_);
            c.ix->cdx->insert(c.new_key, recno_);
        }
        if (shared && !changes.empty()) {
            const TableStamp stamp = stamp_on_disk(true);
            for (Change& c : changes) c.ix->cdx->set_stamp(stamp);
        }
    } catch (...) {
        for (Change& c : changes) {
            try {
                c.ix->cdx->end_write(false);
            } catch (...) {
            }
        }
        throw;
    }
    for (Change& c : changes) c.ix->cdx->end_write(true);
    disk_ = rec_;
    rec_dirty_ = false;
    keys_pending_ = defer && !indexes_.empty();
    entry_key_recno_ = 0;
}

TableStamp Table::stamp_on_disk(bool from_server) const {
    const File::State st = file_.state(from_server);
    return TableStamp{st.size, st.mtime_ns};
}

void Table::stamp_indexes() {
    // An exclusive session that wrote the table: its indexes take the table as it is left.
    if (!stamp_due_ || mode_ != OpenMode::Exclusive || indexes_.empty()) return;
    const TableStamp stamp = stamp_on_disk(true);
    for (Index& ix : indexes_)
        if (ix.cdx) ix.cdx->restamp(stamp);
    stamp_due_ = false;
}

bool Table::append_blank() {
    require_open();
    return append_record(std::string(header_.record_length, ' '));
}

bool Table::append_record(std::string_view image) {
    require_open();
    if (image.size() != header_.record_length)
        throw StoreError("table " + alias_ + ": record image of " + std::to_string(image.size()) + " bytes");
    commit();
    const bool shared = mode_ == OpenMode::Shared;
    if (shared) {
        if (!try_lock(file_.fd(), LockKind::Write, lock_at::kHeader)) return false;
        refresh_count();
        if (!file_locked_ && !record_locked(count_ + 1) &&
            !try_lock(file_.fd(), LockKind::Write, lock_at::record(count_ + 1))) {
            store::unlock(file_.fd(), lock_at::kHeader);
            return false;
        }
    }
    const std::uint32_t old_count = count_;
    const std::uint32_t recno = count_ + 1;
    try {
        require_room_for_append();
        count_ = recno;
        disk_.assign(header_.record_length, ' ');
        rec_.assign(image);
        recno_ = recno;
        eof_ = bof_ = found_ = false;
        write_record(true);
    } catch (...) {
        count_ = old_count;
        appended_ = false;  // what it may have written past the count stays behind the mark
        position_eof();
        if (shared) {
            if (!file_locked_) store::unlock(file_.fd(), lock_at::record(recno));
            store::unlock(file_.fd(), lock_at::kHeader);
        }
        throw;
    }
    if (shared) {
        if (!file_locked_) {
            for (std::uint32_t r : record_locks_)
                if (r != recno) store::unlock(file_.fd(), lock_at::record(r));
            record_locks_.assign(1, recno);
        }
        store::unlock(file_.fd(), lock_at::kHeader);
    }
    return true;
}

void Table::require_room_for_append() {
    // Under the header lock (or the exclusive open): the file ends where the count says,
    // but for an append a crash interrupted; anything else is damage, and the record
    // would land on another one.
    const std::uint64_t end = header_.header_length + std::uint64_t(count_) * header_.record_length;
    const std::uint64_t size = file_.size();
    if (size == end || size == end + 1) return;
    if (append_marked_ && size > end && size <= end + header_.record_length + 1) return;
    throw StoreError(cp("a tabela ") + file_.path() + cp(" está danificada: o cabeçalho conta ") + std::to_string(count_) +
                     cp(" registros e o arquivo tem ") + std::to_string(size) + cp(" bytes; nada foi acrescentado"));
}

std::vector<RefusedValue> Table::copy_fields(const Table& from, Table& to) {
    std::vector<RefusedValue> refused;
    for (std::size_t j = 0; j < to.field_count(); ++j) {
        const int i = from.field_index(to.field(j).name);
        if (i < 0) continue;
        const FieldDef& src = from.field(std::size_t(i));
        const Value v = from.get(std::size_t(i));
        try {
            to.put(j, convert_value(src, v, to.field(j)));
        } catch (const ValueTooLarge& e) {
            refused.push_back({to.recno(), to.field(j).name, e.value()});
        }
    }
    return refused;
}

// ---------------------------------------------------------------- locks

bool Table::record_locked(std::uint32_t recno) const {
    if (mode_ == OpenMode::Exclusive || file_locked_) return true;
    return std::find(record_locks_.begin(), record_locks_.end(), recno) != record_locks_.end();
}

void Table::release_record_locks() {
    for (std::uint32_t r : record_locks_) store::unlock(file_.fd(), lock_at::record(r));
    record_locks_.clear();
}

bool Table::lock_record() { return lock_record(recno_); }

bool Table::lock_record(std::uint32_t recno) {
    require_open();
    commit();
    if (mode_ == OpenMode::Exclusive || file_locked_) return true;
    refresh_count();
    if (recno < 1 || recno > count_) return false;
    const bool had = record_locked(recno);
    for (std::uint32_t r : record_locks_)
        if (r != recno) store::unlock(file_.fd(), lock_at::record(r));
    record_locks_.clear();
    if (!had && !try_lock(file_.fd(), LockKind::Write, lock_at::record(recno))) return false;
    record_locks_.push_back(recno);
    if (recno == recno_ && !eof_) load(recno);  // what the lock guards, as it is now
    return true;
}

bool Table::lock_file() {
    require_open();
    commit();
    if (mode_ == OpenMode::Exclusive || file_locked_) return true;
    if (!try_lock(file_.fd(), LockKind::Write, lock_at::kFileStart, lock_at::kFileLength)) return false;
    file_locked_ = true;
    record_locks_.clear();  // covered by the file lock (the same open file holds both)
    refresh_count();
    if (!eof_) load(recno_);
    return true;
}

void Table::unlock() {
    if (!file_.is_open()) return;
    commit();
    if (mode_ == OpenMode::Exclusive) return;
    if (file_locked_) {
        store::unlock(file_.fd(), lock_at::kFileStart, lock_at::kFileLength);
        file_locked_ = false;
        record_locks_.clear();
    }
    release_record_locks();
}

// ---------------------------------------------------------------- moving

Table::Index& Table::controlling() { return indexes_[order_ - 1]; }

const KeyExpr& Table::index_key(std::size_t order) const {
    if (order < 1 || order > indexes_.size()) throw StoreError("table " + alias_ + " has no order " + std::to_string(order));
    return indexes_[order - 1].expr;
}

const std::string& Table::index_path(std::size_t order) const {
    if (order < 1 || order > indexes_.size()) throw StoreError("table " + alias_ + " has no order " + std::to_string(order));
    return indexes_[order - 1].cdx->path();
}

void Table::set_order(std::size_t order) {
    require_open();
    if (order > indexes_.size()) throw StoreError("table " + alias_ + " has no order " + std::to_string(order));
    commit();
    order_ = order;
    entry_key_recno_ = 0;
}

std::string Table::key() const {
    if (order_ == 0) return "";
    std::string k;
    indexes_[order_ - 1].expr.evaluate(rec_.data(), k);
    return k;
}

void Table::go_to(std::uint32_t recno) {
    require_open();
    commit();
    found_ = false;
    bof_ = false;
    load(recno);
}

void Table::go_top() { go_end(1); }

void Table::go_bottom() { go_end(-1); }

void Table::go_end(int direction) {
    // direction 1: the first visible record; -1: the last.
    require_open();
    commit();
    found_ = false;
    bof_ = false;
    if (order_ == 0) {
        refresh_count();
        if (count_ > 0) {
            recno_ = direction > 0 ? 0 : count_ + 1;
            if (step_natural(direction)) return;
        }
    } else {
        const bool reached = through_index(true, [&] {
            Index& ix = controlling();
            ReadScope scope(*ix.cdx);
            IndexEntry e;
            for (bool have = direction > 0 ? ix.cdx->first(e) : ix.cdx->last(e); have;
                 have = direction > 0 ? ix.cdx->next(e, e) : ix.cdx->prev(e, e)) {
                load_entry(ix, e);
                if (visible()) return true;
            }
            return false;
        });
        if (reached) return;
    }
    position_eof();
    bof_ = true;
}

bool Table::step_natural(int direction) {
    for (std::uint32_t r = recno_;;) {
        if (direction > 0) {
            ++r;
            if (r > count_) refresh_count();
            if (r > count_) return false;
        } else {
            if (r <= 1) return false;
            --r;
        }
        load(r);
        if (hide_deleted_ && !eof_ && deleted()) {
            r = next_undeleted(direction > 0 ? r + 1 : r - 1, direction);
            if (r == 0) return false;
            load(r);
        }
        if (visible()) return true;
    }
}

std::uint32_t Table::next_undeleted(std::uint32_t from, int direction) {
    // Deleted records are passed over by reading their flags a block at a time (a table
    // whose clients were saved again holds long runs of them), not one read per record.
    const std::size_t len = header_.record_length;
    const std::uint32_t per = std::uint32_t(std::max<std::size_t>(1, 65536 / len));
    std::string block;
    for (std::uint32_t r = from; r >= 1 && r <= count_;) {
        const std::uint32_t first = direction > 0 ? r : (r > per ? r - per + 1 : 1);
        const std::uint32_t n = direction > 0 ? std::min(per, count_ - r + 1) : r - first + 1;
        block.resize(std::size_t(n) * len);
        const std::size_t got =
            file_.read_at(header_.header_length + std::uint64_t(first - 1) * len, block.data(), block.size()) / len;
        if (got < n) return r;  // cut short: the record's own read reports it
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t i = direction > 0 ? k : n - 1 - k;
            if (block[std::size_t(i) * len] != '*') return first + i;
        }
        if (direction > 0) r = first + n;
        else r = first - 1;
    }
    return 0;
}

bool Table::step_index(int direction) {
    // From the current record's entry: the one that led to it, or its key as read.
    IndexEntry from;
    if (entry_key_recno_ == recno_ && recno_ != 0) from.key = entry_key_;
    else controlling().expr.evaluate(disk_.data(), from.key);
    from.recno = recno_;
    return through_index(false, [&] {
        Index& ix = controlling();
        ReadScope scope(*ix.cdx);
        IndexEntry e;
        for (bool have = direction > 0 ? ix.cdx->next(from, e) : ix.cdx->prev(from, e); have;
             have = direction > 0 ? ix.cdx->next(e, e) : ix.cdx->prev(e, e)) {
            load_entry(ix, e);
            if (visible()) return true;
        }
        return false;
    });
}

void Table::load_entry(const Index& ix, const IndexEntry& e) {
    // The record an entry leads to must give the entry's key: otherwise the index does not
    // describe the table (a key changed without it, an entry beyond the end). Every record
    // reached through an index is read here, and checked as it is read.
    load(e.recno);
    if (eof_)
        throw IndexDamaged(cp("o índice ") + ix.path + cp(" está danificado (uma entrada do registro ") +
                           std::to_string(e.recno) + cp(", além do fim de ") + alias_ + ")");
    ix.expr.evaluate(disk_.data(), entry_key_);
    if (entry_key_ == e.key) {
        entry_key_recno_ = e.recno;
        return;
    }
    throw IndexMismatch(cp("o índice ") + ix.path + cp(" não confere com o registro ") + std::to_string(e.recno) +
                        cp(" de ") + alias_ + cp(" (uma chave alterada sem atualizar o índice)"));
}

template <typename Fn>
auto Table::through_index(bool restartable, Fn&& fn) -> decltype(fn()) {
    // An index found not to describe the table is rebuilt when this user has the table
    // alone, and the movement made once more on the new one; never a second time. A step
    // that met a changed key is not made again: the records passed before it may have
    // come in a wrong order.
    try {
        return fn();
    } catch (const IndexDamaged& e) {
        const bool mismatch = dynamic_cast<const IndexMismatch*>(&e) != nullptr;
        Index& ix = controlling();
        ix.cdx->mark_stale();
        if (!rebuild_alone(ix))
            throw IndexDamaged(std::string(e.what()) + rebuilt_later());
        if (mismatch && !restartable) throw IndexRebuilt(std::string(e.what()) + cp("; o índice foi refeito"));
    }
    return fn();
}

bool Table::rebuild_alone(Index& ix) {
    if (mode_ == OpenMode::Exclusive) {
        build_index(ix);
        return true;
    }
    // Shared: only when no one else has the table open (the open lock becomes exclusive
    // for the rebuild and shared again after it).
    if (!try_lock(file_.fd(), LockKind::Write, lock_at::kOpenMode)) return false;
    struct Shared {
        int fd;
        // Turning our own write lock into a read lock: nobody else can hold that byte.
        ~Shared() { (void)try_lock(fd, LockKind::Read, lock_at::kOpenMode); }
    } back_to_shared{file_.fd()};
    refresh_count();
    build_index(ix);
    return true;
}

void Table::skip(long n) {
    require_open();
    commit();
    found_ = false;
    if (n == 0) {
        if (!eof_) load(recno_);
        return;
    }
    if (n > 0) {
        bof_ = false;
        for (long i = 0; i < n && !eof_; ++i) {
            const bool moved = order_ == 0 ? step_natural(1) : step_index(1);
            if (!moved) position_eof();
        }
        return;
    }
    for (long i = 0; i > n; --i) {
        if (eof_) {
            go_bottom();
            if (eof_) return;  // nothing to show: BOF and EOF
            continue;
        }
        const std::uint32_t from = recno_;
        const bool moved = order_ == 0 ? step_natural(-1) : step_index(-1);
        if (!moved) {
            load(from);  // stays on the first record, at BOF
            bof_ = true;
            return;
        }
        bof_ = false;
    }
}

bool Table::seek(const Value& key, bool soft) {
    require_open();
    commit();
    if (order_ == 0) throw StoreError("table " + alias_ + ": seek without an index order");
    found_ = false;
    bof_ = false;
    const std::string k = controlling().expr.seek_key(key);
    const bool positioned = through_index(true, [&] {
        Index& ix = controlling();
        ReadScope scope(*ix.cdx);
        IndexEntry e;
        for (bool have = ix.cdx->lower_bound(k, e); have; have = ix.cdx->next(e, e)) {
            load_entry(ix, e);
            if (!visible()) continue;
            found_ = e.key.compare(0, k.size(), k) == 0;
            return found_ || soft;
        }
        return false;
    });
    if (positioned) return found_;
    position_eof();
    return false;
}

// ---------------------------------------------------------------- indexes

IndexStatus Table::attach_index(const std::string& cdx_path, std::string_view key_expr, std::string* why) {
    require_open();
    KeyExpr expr = KeyExpr::parse(key_expr, layout_);
    std::unique_ptr<CdxIndex> cdx;
    const std::string path = with_default_extension(cdx_path, ".CDX");
    const IndexStatus st = CdxIndex::open(path, expr, layout_, header_.generation, [this](bool from_server) { return stamp_on_disk(from_server); },
                                          mode_ == OpenMode::Shared, cdx, why);
    if (st != IndexStatus::Ok) return st;
    indexes_.push_back(Index{cdx->path(), std::move(expr), std::move(cdx)});
    return IndexStatus::Ok;
}

void Table::build_index(Index& ix, bool durable) {
    KeyBatch batch(ix.expr.length());
    std::string key;
    std::uint32_t deleted = 0;
    scan_records([&](const char* rec, std::uint32_t recno) {
        ix.expr.evaluate(rec, key);
        batch.add(key, recno);
        deleted += rec[0] == '*';
    });
    // The scan has the exact count (kept by an exclusive user only: in shared use the write
    // would make the table's other indexes stale).
    if (deleted != deleted_ && mode_ == OpenMode::Exclusive) store_deleted_hint(deleted);
    if (ix.cdx) ix.cdx->abandon();  // being replaced: nothing of it needs writing
    ix.cdx.reset();
    remove_leftovers(ix.path);
    CdxIndex::build(ix.path, ix.expr, header_.generation, stamp_on_disk(true), batch, durable);
    crash_point("index:built");
    std::string why;
    if (CdxIndex::open(ix.path, ix.expr, layout_, header_.generation, [this](bool from_server) { return stamp_on_disk(from_server); },
                       mode_ == OpenMode::Shared, ix.cdx, &why) != IndexStatus::Ok)
        throw StoreError(cp("o índice ") + ix.path + cp(" recém-feito não pôde ser lido: ") + why);
}

void Table::create_index(const std::string& cdx_path, std::string_view key_expr, bool durable) {
    require_exclusive("building an index");
    commit();
    entry_key_recno_ = 0;
    KeyExpr expr = KeyExpr::parse(key_expr, layout_);
    const std::string path = with_upper_name(with_default_extension(cdx_path, ".CDX"));
    const std::string existing = find_file(path);
    Index* target = nullptr;
    for (Index& ix : indexes_)
        if (ix.path == path || (!existing.empty() && ix.path == existing)) target = &ix;
    if (!existing.empty() && existing != path) {
        if (target) target->cdx.reset();
        remove_file(existing);  // the same name in other letter case: one file only
    }
    if (!target) {
        indexes_.push_back(Index{path, std::move(expr), nullptr});
        target = &indexes_.back();
    } else {
        target->path = path;
        target->expr = std::move(expr);
    }
    try {
        build_index(*target, durable);
    } catch (...) {
        indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(), [](const Index& ix) { return !ix.cdx; }),
                       indexes_.end());
        if (order_ > indexes_.size()) order_ = 0;
        throw;
    }
}

void Table::reindex() {
    require_exclusive("reindexing");
    commit();
    for (Index& ix : indexes_) build_index(ix);
}

void Table::detach_indexes() {
    require_open();
    commit();
    entry_key_recno_ = 0;
    stamp_indexes();
    for (Index& ix : indexes_)
        if (ix.cdx) ix.cdx->flush();
    indexes_.clear();
    order_ = 0;
}

void Table::delete_index_file(const std::string& cdx_path) {
    require_exclusive("deleting an index file");
    commit();
    entry_key_recno_ = 0;
    const std::string found = find_file(with_default_extension(cdx_path, ".CDX"));
    if (found.empty()) return;
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        if (indexes_[i].path == found) {
            indexes_.erase(indexes_.begin() + std::ptrdiff_t(i));
            if (order_ == i + 1) order_ = 0;
            else if (order_ > i + 1) --order_;
            break;
        }
    }
    remove_file(found);
}

std::vector<IndexEntry> Table::index_entries(std::size_t order) {
    require_open();
    commit();
    if (order < 1 || order > indexes_.size()) throw StoreError("table " + alias_ + " has no order " + std::to_string(order));
    CdxIndex& cdx = *indexes_[order - 1].cdx;
    ReadScope scope(cdx);
    cdx.verify();
    return cdx.entries();
}

// ---------------------------------------------------------------- whole-file rewrites

void Table::switch_to(File&& file, const DbfHeader& header, std::string raw_header) {
    // The new file already carries our exclusive-open lock (taken before the rename), so
    // nobody can open it in between; closing the old one releases the old locks.
    file.set_path(file_.path());
    file_ = std::move(file);
    forget_ahead();
    header_ = header;
    raw_header_ = std::move(raw_header);
    count_ = header.record_count;
    append_marked_ = false;
    date_touched_ = true;
}

void Table::pack() {
    require_exclusive("packing");
    rewrite(true);
    reindex();
    go_top();
}

void Table::zap() {
    require_exclusive("zapping");
    rewrite(false);
    if (memo_.is_open() && header_.memo_kind() == MemoKind::Dbt3) {
        // After the table: a crash in between leaves an empty table with its old memos.
        memo_.close();
        MemoFile::create_empty(find_file(MemoFile::path_for(file_.path(), MemoKind::Dbt3)));
        memo_ = MemoFile::open(file_.path(), MemoKind::Dbt3, true);
    }
    reindex();
    go_top();
}

void Table::rewrite(bool keep_live_records) {
    // A new file with the same header and the records kept, written and synced beside
    // the old one, then renamed over it.
    commit();
    DbfHeader h = header_;
    h.generation = new_generation();
    h.last_update = today();
    std::string head = raw_header_;
    FileReplacement r(file_.path(), true, "pack");
    File& t = r.file();
    BufferedWriter w(t, head.size());
    std::uint32_t kept = 0;
    if (keep_live_records) {
        scan_records([&](const char* rec, std::uint32_t) {
            if (rec[0] == '*') return;
            w.write(rec, header_.record_length);
            ++kept;
        });
    }
    w.write(std::string(1, kEndOfFile));
    w.flush();
    h.record_count = kept;
    std::memcpy(&head[1], encode_header_date(h.last_update).data(), 3);
    put32(&head[4], kept);
    put32(&head[16], h.generation);
    head[kAppendMarkAt] = 0;
    encode_deleted(&head[kDeletedAt], 0);
    t.write_at(0, head);
    // The new file carries our exclusive-open lock before it takes the table's name.
    if (!try_lock(t.fd(), LockKind::Write, lock_at::kOpenMode)) throw StoreError("cannot lock " + r.temp_path());
    r.commit();
    switch_to(r.take(), h, head);
    deleted_ = 0;
}

std::vector<RefusedValue> Table::restructure(const std::vector<FieldDef>& fields) {
    require_exclusive("changing the layout");
    commit();
    const DbfLayout nl(fields, true);
    DbfHeader h;
    h.version = nl.has_memo() ? 0x83 : 0x03;
    h.last_update = today();
    h.generation = new_generation();
    h.record_count = count_;
    if (nl.has_memo() && !memo_.is_open()) {
        const std::string memo = with_upper_name(MemoFile::path_for(file_.path(), MemoKind::Dbt3));
        if (find_file(memo).empty()) MemoFile::create_empty(memo);
        memo_ = MemoFile::open(file_.path(), MemoKind::Dbt3, true);
    }
    const std::string head = encode_header(h, nl);
    h.header_length = std::uint16_t(head.size());
    h.record_length = std::uint16_t(nl.record_length());
    // Source field of each new field (or -1).
    std::vector<int> source(nl.size());
    for (std::size_t j = 0; j < nl.size(); ++j) source[j] = layout_.find(nl.field(j).name);

    std::vector<RefusedValue> refused;
    std::uint32_t deleted = 0;
    {
        FileReplacement r(file_.path(), true, "restructure");
        File& t = r.file();
        BufferedWriter w(t);
        w.write(head);
        std::string out(nl.record_length(), ' ');
        char buf[65536];
        scan_records([&](const char* rec, std::uint32_t recno) {
            out.assign(nl.record_length(), ' ');
            out[0] = rec[0] == '*' ? '*' : ' ';
            deleted += rec[0] == '*';
            for (std::size_t j = 0; j < nl.size(); ++j) {
                if (source[j] < 0) continue;
                const std::size_t i = std::size_t(source[j]);
                const FieldDef& from = layout_.field(i);
                const FieldDef& to = nl.field(j);
                if (from.type == FieldType::Memo && to.type == FieldType::Memo) {
                    std::memcpy(&out[nl.offset(j)], rec + layout_.offset(i), 10);
                    continue;
                }
                try {
                    Value v = convert_value(from, field_value(layout_, i, rec), to);
                    if (to.type == FieldType::Memo) {
                        const std::string& text = v.text();
                        v = Value(is_blank(text) ? 0.0 : double(memo_.append(text)));
                    }
                    encode_field(to, v, buf);
                    std::memcpy(&out[nl.offset(j)], buf, std::size_t(to.length));
                } catch (const ValueTooLarge& e) {
                    refused.push_back({recno, to.name, e.value()});
                }
            }
            w.write(out);
        });
        if (!refused.empty()) return refused;  // the new file goes with `r`
        w.write(std::string(1, kEndOfFile));
        w.flush();
        std::string counted = head;
        encode_deleted(&counted[kDeletedAt], deleted);
        t.write_at(0, counted.data(), kHeaderFixed);
        if (!try_lock(t.fd(), LockKind::Write, lock_at::kOpenMode)) throw StoreError("cannot lock " + r.temp_path());
        r.commit();
        layout_ = nl;
        parsed_.reset();
        switch_to(r.take(), h, counted);
        deleted_ = deleted;
    }
    // Indexes: keep those whose key still makes sense, rebuilt for the new file.
    std::vector<Index> kept;
    for (Index& ix : indexes_) {
        try {
            KeyExpr e = KeyExpr::parse(ix.expr.text(), layout_);
            kept.push_back(Index{ix.path, std::move(e), std::move(ix.cdx)});
        } catch (const StoreError&) {
        }
    }
    indexes_ = std::move(kept);
    if (order_ > indexes_.size()) order_ = 0;
    rec_.assign(header_.record_length, ' ');
    reindex();
    go_top();
    return refused;
}

}  // namespace tarvo::store
