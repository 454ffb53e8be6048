#include "declarations/journal_format.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text.h"
#include "declarations/record_image.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/names.h"

namespace tarvo::declarations {
namespace {

constexpr char kMark[] = "TARVOJRN";
constexpr std::size_t kMarkLength = 8;
constexpr std::uint32_t kVersion = 2;
constexpr char kGroupMark[] = "TARVOGRP";
constexpr std::uint32_t kGroupVersion = 1;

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
    // A 4-byte number written earlier at `at`, set now (a length known only afterwards).
    void patch_u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }
    void reserve(std::size_t n) { out_.reserve(n); }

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

// The checksum of A followed by B, from the checksums of both (B `length_b` bytes long):
// bytes already summed are not read again.
std::uint32_t checksum_joined(std::uint32_t a, std::uint32_t b, std::size_t length_b) {
    return std::uint32_t(crc32_combine(uLong(a), uLong(b), z_off_t(length_b)));
}

// The checksum of a part of `w`'s bytes and its length, to be joined to others.
struct Summed {
    std::uint32_t crc = std::uint32_t(crc32(0L, Z_NULL, 0));
    std::size_t length = 0;
    void add(std::uint32_t crc_more, std::size_t length_more) {
        crc = checksum_joined(crc, crc_more, length_more);
        length += length_more;
    }
    void add(std::string_view bytes) { add(checksum(bytes), bytes.size()); }
};

}  // namespace

// ---------------------------------------------------------------- format

namespace {

// The bytes encode_journal() answers, appended to `w`; answers their checksum (the
// journal's own checksum included), so that a file holding them sums them no more.
std::uint32_t put_journal(Writer& w, const Journal& j) {
    const std::size_t start = w.out().size();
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
        const LoadedRows& l = t.loaded;
        w.u8(l.known ? 1 : 0);
        if (!l.known) continue;
        if (l.recnos.size() != l.images.size()) throw store::StoreError("journal: loaded rows without their images");
        w.u32(l.generation);
        w.u32(l.count);
        w.u32(std::uint32_t(l.recnos.size()));
        for (std::size_t i = 0; i < l.recnos.size(); ++i) {
            if (l.images[i].size() != len) throw store::StoreError("journal: loaded record of the wrong length for table " + std::to_string(t.number));
            w.u32(l.recnos[i]);
            w.bytes(l.images[i]);
        }
    }
    const std::uint32_t crc = checksum(std::string_view(w.out()).substr(start));
    w.u32(crc);
    return checksum_joined(crc, checksum(std::string_view(w.out()).substr(w.out().size() - 4)), 4);
}

// About the bytes of a journal, to reserve them at once.
std::size_t journal_size(const Journal& j) {
    std::size_t n = 64;
    for (const JournalTable& t : j.tables) {
        n += 32 + 16 * t.fields.size();
        for (const std::string& r : t.records) n += r.size();
        for (const std::string& r : t.loaded.images) n += r.size() + 4;
    }
    return n;
}

}  // namespace

std::string encode_journal(const Journal& j) {
    Writer w;
    w.reserve(journal_size(j));
    put_journal(w, j);
    return std::move(w.out());
}

bool decode_journal(std::string_view bytes, Journal& out) {
    if (bytes.size() < kMarkLength + 4 || bytes.substr(0, kMarkLength) != std::string_view(kMark, kMarkLength)) return false;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    if (std::uint32_t(tail.get(4)) != checksum(body)) return false;
    Reader r(body);
    r.bytes(kMarkLength);
    const std::uint64_t version = r.get(4);
    if (version != 1 && version != kVersion) return false;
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
        if (version >= 2 && r.get(1) != 0) {
            LoadedRows& l = t.loaded;
            l.known = true;
            l.generation = std::uint32_t(r.get(4));
            l.count = std::uint32_t(r.get(4));
            const std::uint64_t rows = r.get(4);
            for (std::uint64_t i = 0; i < rows && r.ok(); ++i) {
                l.recnos.push_back(std::uint32_t(r.get(4)));
                l.images.emplace_back(r.bytes(len));
            }
        }
        j.tables.push_back(std::move(t));
    }
    if (!r.ok() || r.at() != body.size()) return false;
    out = std::move(j);
    return true;
}

namespace {

constexpr char kOperationMark[] = "TARVOOPE";
constexpr std::uint32_t kOperationVersion = 1;

// A list of whole journals, as a group's and an operation's files hold them:
// count(u32) {length(u32) journal}. Answers the checksum of the bytes appended.
Summed put_journals(Writer& w, const std::vector<Journal>& list) {
    Summed sum;
    w.u32(std::uint32_t(list.size()));
    sum.add(std::string_view(w.out()).substr(w.out().size() - 4));
    std::size_t total = w.out().size() + 8;
    for (const Journal& j : list) total += journal_size(j) + 4;
    w.reserve(total);
    for (const Journal& j : list) {
        // Each journal encoded in place after its length, which is set once it is known.
        const std::size_t at = w.out().size();
        w.u32(0);
        const std::uint32_t crc = put_journal(w, j);
        const std::size_t length = w.out().size() - at - 4;
        if (length > 0xFFFFFFFFu) throw store::StoreError("journal: a client's journal is too large");
        w.patch_u32(at, std::uint32_t(length));
        sum.add(std::string_view(w.out()).substr(at, 4));
        sum.add(crc, length);
    }
    return sum;
}

// False when a journal of the list is not whole (or the list is cut short).
bool get_journals(Reader& r, std::vector<Journal>& list) {
    const std::uint64_t count = r.get(4);
    for (std::uint64_t k = 0; k < count && r.ok(); ++k) {
        const std::string_view bytes = r.bytes(std::size_t(r.get(4)));
        Journal j;
        if (!r.ok() || !decode_journal(bytes, j)) return false;
        list.push_back(std::move(j));
    }
    return r.ok();
}

// `body`: the bytes before the checksum, when `bytes` begins with `mark` and its checksum holds.
bool open_framed(std::string_view bytes, const char* mark, std::string_view& body) {
    if (bytes.size() < kMarkLength + 4 || bytes.substr(0, kMarkLength) != std::string_view(mark, kMarkLength))
        return false;
    body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    return std::uint32_t(tail.get(4)) == checksum(body);
}

}  // namespace

std::string encode_group_journal(const std::vector<Journal>& members) {
    Writer w;
    w.bytes(std::string_view(kGroupMark, kMarkLength));
    w.u32(kGroupVersion);
    Summed sum;
    sum.add(w.out());
    const Summed members_sum = put_journals(w, members);
    // Each member was summed as it was encoded: the group's checksum joins those sums.
    sum.add(members_sum.crc, members_sum.length);
    w.u32(sum.crc);
    return std::move(w.out());
}

bool decode_group_journal(std::string_view bytes, std::vector<Journal>& out) {
    std::string_view body;
    if (!open_framed(bytes, kGroupMark, body)) return false;
    Reader r(body);
    r.bytes(kMarkLength);
    if (r.get(4) != kGroupVersion) return false;
    std::vector<Journal> members;
    if (!get_journals(r, members) || r.at() != body.size()) return false;
    out = std::move(members);
    return true;
}

std::string encode_operation(const Operation& o) {
    Writer w;
    w.bytes(std::string_view(kOperationMark, kMarkLength));
    w.u32(kOperationVersion);
    w.u64(o.sequence);
    put_journals(w, o.journals);
    put_journals(w, o.kept);
    w.u32(std::uint32_t(o.forgotten.size()));
    for (const std::string& name : o.forgotten) {
        w.u32(std::uint32_t(name.size()));
        w.bytes(name);
    }
    const std::uint32_t crc = checksum(w.out());
    w.u32(crc);
    return std::move(w.out());
}

bool decode_operation(std::string_view bytes, Operation& out) {
    std::string_view body;
    if (!open_framed(bytes, kOperationMark, body)) return false;
    Reader r(body);
    r.bytes(kMarkLength);
    if (r.get(4) != kOperationVersion) return false;
    Operation o;
    o.sequence = r.get(8);
    if (!get_journals(r, o.journals) || !get_journals(r, o.kept)) return false;
    const std::uint64_t names = r.get(4);
    for (std::uint64_t i = 0; i < names && r.ok(); ++i) {
        const std::uint64_t length = r.get(4);
        o.forgotten.emplace_back(r.bytes(std::size_t(length)));
    }
    if (!r.ok() || r.at() != body.size()) return false;
    out = std::move(o);
    return true;
}

std::string operation_path(const std::string& data_folder, const std::string& terminal, std::uint64_t sequence) {
    return store::join_path(journal_folder(data_folder), "OPE" + terminal + "_" + std::to_string(sequence) + ".JRN");
}

std::string kept_name(const Journal& j) { return "EXC" + stored_cpf(j.cpf) + "_" + std::to_string(j.sequence) + ".JRN"; }

std::string journal_folder(const std::string& data_folder) { return store::join_path(data_folder, "JOURNAL"); }

std::string journal_path(const std::string& data_folder, const std::string& cpf, const std::string& terminal) {
    return store::join_path(journal_folder(data_folder), "SAL" + stored_cpf(cpf) + "_" + terminal + ".JRN");
}

std::string group_journal_path(const std::string& data_folder, const std::string& first_cpf,
                               const std::string& terminal) {
    return store::join_path(journal_folder(data_folder), "GRP" + stored_cpf(first_cpf) + "_" + terminal + ".JRN");
}

void ensure_journal_folder(const std::string& data_folder) {
    const std::string folder = journal_folder(data_folder);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw store::StoreError("cannot create folder " + folder + ": " + std::strerror(errno));
    store::sync_folder(data_folder);
}

}  // namespace tarvo::declarations
