#include "declarations/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/record_image.h"
#include "store/crash_point.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/file.h"
#include "store/lock.h"
#include "store/table.h"

namespace tarvo::declarations {
namespace {

using namespace std::chrono_literals;

constexpr char kMark[] = "TARVOJRN";
constexpr std::size_t kMarkLength = 8;
constexpr std::uint32_t kVersion = 1;
constexpr const char* kLockFile = "CLIENTES.LCK";
constexpr const char* kWaitTable = "Aguardando outro Terminal carregar dados...";

// ---- encoding

class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(char(v)); }
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void fixed(std::string_view s, std::size_t n, char fill) {
        std::string f(s.substr(0, n));
        f.resize(n, fill);
        out_ += f;
    }
    void bytes(std::string_view s) { out_.append(s); }
    std::string& out() { return out_; }

private:
    void put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(char((v >> (8 * i)) & 0xFF));
    }
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }
    std::uint64_t get(int n) {
        if (!need(std::size_t(n))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint64_t(static_cast<unsigned char>(in_[at_ + std::size_t(i)])) << (8 * i);
        at_ += std::size_t(n);
        return v;
    }
    std::string_view bytes(std::size_t n) {
        if (!need(n)) return {};
        std::string_view s = in_.substr(at_, n);
        at_ += n;
        return s;
    }

private:
    bool need(std::size_t n) {
        if (!ok_ || in_.size() - at_ < n) ok_ = false;
        return ok_;
    }
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::size_t record_length(const std::vector<store::FieldDef>& fields) {
    std::size_t n = 1;
    for (const store::FieldDef& f : fields) n += std::size_t(f.length);
    return n;
}

std::uint32_t checksum(std::string_view data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large journals in pieces.
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), uInt(n));
        at += n;
    }
    return std::uint32_t(crc);
}

// ---- files

void ensure_folder(const std::string& data_folder) {
    const std::string folder = journal_folder(data_folder);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw store::StoreError("cannot create folder " + folder + ": " + std::strerror(errno));
    store::sync_folder(data_folder);
}

std::int64_t lock_offset(const std::string& cpf) {
    // The CPF's number picks the byte (two CPFs on one byte only wait for each other).
    std::uint64_t n = 0;
    for (unsigned char c : cpf) n = n * 31 + (c >= '0' && c <= '9' ? c - '0' : c);
    return 1 + std::int64_t(n % 2000000000u);
}

// Journal files of the folder: name -> CPF, for the final names and the half-written ones.
struct JournalFile {
    std::string path;
    std::string cpf;
    bool complete;  // the final name (".JRN"), not a temporary one
};

std::vector<JournalFile> journal_files(const std::string& data_folder, const std::string& only_cpf = {}) {
    std::vector<JournalFile> out;
    const std::string folder = journal_folder(data_folder);
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string name = store::name_of(path);
        const std::string upper = UPPER(name);
        // "SAL" + CPF(11) + "_" + terminal + ".JRN", or that + ".tmp<pid>_<n>".
        if (upper.size() < 3 + 11 + 1 + 4 || upper.compare(0, 3, "SAL") != 0 || upper[14] != '_') continue;
        const auto ext = upper.find(".JRN");
        if (ext == std::string::npos) continue;
        if (upper.ends_with(".BAD")) continue;  // set aside as damaged: kept for inspection
        const bool complete = ext + 4 == upper.size();
        const std::string cpf = name.substr(3, 11);
        if (!only_cpf.empty() && cpf != only_cpf) continue;
        out.push_back({path, cpf, complete});
    }
    return out;
}

std::string read_whole(const std::string& path) {
    store::File f = store::File::open(path, false);
    std::string bytes(std::size_t(f.size()), '\0');
    f.read_exact(0, bytes.data(), bytes.size());
    return bytes;
}

// ---- applying

// The journal's images in the layout of the open table `t`.
std::vector<std::string> images_for(const JournalTable& jt, const store::Table& t, Operator& op) {
    if (same_layout(jt.fields, t.layout().fields())) return jt.records;
    const store::DbfLayout from(jt.fields, false);
    std::vector<std::string> out;
    std::vector<std::string> refused;
    for (const std::string& image : jt.records) out.push_back(convert_image(from, image, t.layout(), &refused));
    if (!refused.empty())
        op.error("IMP" + STRZERO(jt.number, 2) + ": " + cp("valor não cabe no campo ") + refused.front());
    return out;
}

void add_files(const store::Table& t, std::vector<std::string>& files) {
    files.push_back(t.path());
    for (std::size_t i = 1; i <= t.index_count(); ++i) files.push_back(t.index_path(i));
}

ApplyResult result_of(OpenResult r) { return r == OpenResult::GaveUp ? ApplyResult::GaveUp : ApplyResult::Failed; }

ApplyResult apply_list(store::Access& access, const JournalTable& jt, const std::string& cpf,
                       std::vector<std::string>& files) {
    Operator& op = access.op();
    const OpenResult opened = open_data_table(access, jt.number, true, wait_on_status_line(op, kWaitTable));
    if (opened != OpenResult::Opened) return result_of(opened);
    store::Table& t = access.area(jt.number);
    std::vector<std::string> old_images;
    const std::vector<std::uint32_t> old = client_records(t, cpf, &old_images);
    std::vector<std::string> images = images_for(jt, t, op);

    // Nothing changed in this list: nothing to write.
    std::vector<std::string> a = old_images, b = images;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b) {
        access.release(jt.number);
        return ApplyResult::Done;
    }
    for (std::uint32_t recno : old) {
        t.go_to(recno);
        t.delete_record();
    }
    t.commit();
    store::crash_point(save_point::kTableDeleted);
    for (const std::string& image : images) t.append_record(image);
    t.commit();
    store::crash_point(save_point::kTableAppended);
    const std::uint32_t deleted = t.deleted_hint();
    if (deleted >= kPackMinimumDeleted && std::uint64_t(deleted) * 2 > t.record_count()) t.pack();
    add_files(t, files);
    access.release(jt.number);
    return ApplyResult::Done;
}

ApplyResult apply_register(store::Access& access, const JournalTable& jt, const std::string& cpf, bool keep_open,
                           std::vector<std::string>& files) {
    Operator& op = access.op();
    if (jt.records.size() != 1) throw store::StoreError("journal: the register must hold one record");
    const OpenResult opened = open_data_table(access, 9, false, wait_on_status_line(op, kWaitTable));
    if (opened != OpenResult::Opened) return result_of(opened);
    store::Table& t = access.area(9);
    const std::string image = images_for(jt, t, op).front();
    t.set_order(1);
    if (t.seek(Value(stored_cpf(cpf)))) {
        auto wait = wait_on_status_line(op, "Aguardando registro ficar disponivel no arquivo " + t.alias());
        while (!t.lock_record()) {
            if (!wait()) {
                op.status("");
                if (!keep_open) access.release(9);
                return ApplyResult::GaveUp;
            }
        }
        t.put_record_image(image);
        t.commit();
    } else {
        auto wait = wait_on_status_line(op, cp("Aguardando registro ficar disponível"));
        while (!t.append_record(image)) {
            if (!wait()) {
                op.status("");
                if (!keep_open) access.release(9);
                return ApplyResult::GaveUp;
            }
        }
    }
    t.unlock();
    op.status("");
    store::crash_point(save_point::kRegisterWritten);
    add_files(t, files);
    if (!keep_open) access.release(9);
    return ApplyResult::Done;
}

}  // namespace

// ---------------------------------------------------------------- format

std::string encode_journal(const Journal& j) {
    Writer w;
    w.bytes(std::string_view(kMark, kMarkLength));
    w.u32(kVersion);
    w.u64(j.sequence);
    w.fixed(j.cpf, 11, ' ');
    w.fixed(j.terminal, 2, ' ');
    w.u32(0);
    w.u32(std::uint32_t(j.tables.size()));
    for (const JournalTable& t : j.tables) {
        w.u32(std::uint32_t(t.number));
        w.u32(std::uint32_t(t.fields.size()));
        for (const store::FieldDef& f : t.fields) {
            w.fixed(UPPER(f.name), 11, '\0');
            w.u8(std::uint8_t(f.type));
            w.u16(std::uint32_t(f.length));
            w.u8(std::uint8_t(f.decimals));
        }
        const std::size_t len = record_length(t.fields);
        w.u32(std::uint32_t(t.records.size()));
        for (const std::string& r : t.records) {
            if (r.size() != len) throw store::StoreError("journal: record of the wrong length for table " + std::to_string(t.number));
            w.bytes(r);
        }
    }
    const std::uint32_t crc = checksum(w.out());
    w.u32(crc);
    return std::move(w.out());
}

bool decode_journal(std::string_view bytes, Journal& out) {
    if (bytes.size() < kMarkLength + 4 || bytes.substr(0, kMarkLength) != std::string_view(kMark, kMarkLength)) return false;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    if (std::uint32_t(tail.get(4)) != checksum(body)) return false;
    Reader r(body);
    r.bytes(kMarkLength);
    if (r.get(4) != kVersion) return false;
    Journal j;
    j.sequence = r.get(8);
    j.cpf = std::string(r.bytes(11));
    j.terminal = std::string(r.bytes(2));
    r.get(4);
    const std::uint64_t tables = r.get(4);
    for (std::uint64_t k = 0; k < tables && r.ok(); ++k) {
        JournalTable t;
        t.number = int(r.get(4));
        const std::uint64_t fields = r.get(4);
        for (std::uint64_t i = 0; i < fields && r.ok(); ++i) {
            store::FieldDef f;
            const std::string_view name = r.bytes(11);
            f.name = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
            f.type = store::FieldType(char(r.get(1)));
            f.length = int(r.get(2));
            f.decimals = int(r.get(1));
            t.fields.push_back(std::move(f));
        }
        const std::size_t len = record_length(t.fields);
        const std::uint64_t records = r.get(4);
        for (std::uint64_t i = 0; i < records && r.ok(); ++i) t.records.emplace_back(r.bytes(len));
        j.tables.push_back(std::move(t));
    }
    if (!r.ok() || r.at() != body.size()) return false;
    out = std::move(j);
    return true;
}

std::string journal_folder(const std::string& data_folder) { return store::join_path(data_folder, "JOURNAL"); }

std::string journal_path(const std::string& data_folder, const std::string& cpf, const std::string& terminal) {
    return store::join_path(journal_folder(data_folder), "SAL" + stored_cpf(cpf) + "_" + terminal + ".JRN");
}

// ---------------------------------------------------------------- client lock

ClientLock& ClientLock::operator=(ClientLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        offset_ = other.offset_;
        other.fd_ = -1;
    }
    return *this;
}

ClientLock ClientLock::try_acquire(const std::string& data_folder, const std::string& cpf) {
    ensure_folder(data_folder);
    const std::string path = store::join_path(journal_folder(data_folder), kLockFile);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw store::StoreError("cannot open " + path + ": " + std::strerror(errno));
    ClientLock lock;
    lock.offset_ = lock_offset(stored_cpf(cpf));
    if (!store::try_lock(fd, store::LockKind::Write, lock.offset_)) {
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

ClientLock ClientLock::acquire(const std::string& data_folder, const std::string& cpf, Operator& op,
                               const std::string& waiting) {
    auto wait = wait_on_status_line(op, waiting);
    bool waited = false;
    for (;;) {
        ClientLock lock = try_acquire(data_folder, cpf);
        if (lock.held()) {
            if (waited) op.status("");
            return lock;
        }
        waited = true;
        if (!wait()) {
            op.status("");
            return lock;
        }
    }
}

void ClientLock::release() {
    if (fd_ < 0) return;
    store::unlock(fd_, offset_);
    ::close(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------- writing and applying

void write_journal(const std::string& data_folder, const Journal& j) {
    ensure_folder(data_folder);
    store::FileReplacement file(journal_path(data_folder, j.cpf, j.terminal), true, "journal");
    file.file().write_at(0, encode_journal(j));
    store::crash_point(save_point::kJournalWritten);
    file.commit();  // synced, renamed, folder synced
    store::crash_point(save_point::kJournalCommitted);
}

ApplyResult apply_journal(store::Access& access, const Journal& j, const std::string& path) {
    const bool register_open = access.is_open(store::WorkArea{9, store::Role::Table});
    std::vector<std::string> files;
    const JournalTable* reg = nullptr;
    try {
        for (const JournalTable& t : j.tables) {
            if (t.number == 9) {
                reg = &t;
                continue;
            }
            const ApplyResult r = apply_list(access, t, j.cpf, files);
            if (r != ApplyResult::Done) return r;
        }
        if (reg) {
            const ApplyResult r = apply_register(access, *reg, j.cpf, register_open, files);
            if (r != ApplyResult::Done) return r;
        }
        store::sync_files(files);
        store::crash_point(save_point::kSynced);
        store::remove_file(path);
        store::crash_point(save_point::kJournalRemoved);
    } catch (const std::exception& e) {
        for (int n = 1; n <= 21; ++n)
            if (n != 9 || !register_open) access.close(n);
        access.op().error(cp("Gravação não concluída: ") + e.what());
        return ApplyResult::Failed;
    }
    return ApplyResult::Done;
}

int complete_client_journals(store::Access& access, const std::string& cpf) {
    const std::string folder = access.settings.data_folder;
    std::vector<std::pair<Journal, std::string>> pending;
    for (const JournalFile& f : journal_files(folder, stored_cpf(cpf))) {
        if (!f.complete) {
            store::remove_file(f.path);  // its writer died before it was whole
            continue;
        }
        Journal j;
        if (!decode_journal(read_whole(f.path), j) || j.cpf != stored_cpf(cpf)) {
            // Not a whole journal under its final name: kept aside for inspection.
            store::replace_file(f.path, f.path + ".BAD");
            access.op().error(cp("Registro de gravação danificado: ") + store::name_of(f.path));
            continue;
        }
        pending.emplace_back(std::move(j), f.path);
    }
    std::sort(pending.begin(), pending.end(),
              [](const auto& a, const auto& b) { return a.first.sequence < b.first.sequence; });
    for (const auto& [j, path] : pending)
        if (apply_journal(access, j, path) != ApplyResult::Done) return -1;
    return int(pending.size());
}

int complete_pending_saves(store::Access& access) {
    const std::string folder = access.settings.data_folder;
    std::set<std::string> clients;
    for (const JournalFile& f : journal_files(folder)) clients.insert(f.cpf);
    int done = 0;
    for (const std::string& cpf : clients) {
        ClientLock lock = ClientLock::try_acquire(folder, cpf);
        if (!lock.held()) continue;  // being saved or loaded right now
        done += std::max(0, complete_client_journals(access, cpf));
    }
    return done;
}

}  // namespace tarvo::declarations
