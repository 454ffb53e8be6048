#include "declarations/table_switch.h"

#include <filesystem>

#include <zlib.h>

#include "core/cp850.h"
#include "core/text.h"
#include "declarations/journal.h"
#include "declarations/journal_format.h"
#include "declarations/client_lock.h"
#include "store/catalogue.h"
#include "store/crash_point.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/file.h"
#include "store/names.h"

namespace tarvo::declarations {
namespace {

constexpr const char* kMark = "TARVORST";
constexpr std::uint32_t kVersion = 1;

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
bool get_u32(const std::string& in, std::size_t& at, std::uint32_t& v) {
    if (at + 4 > in.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}
void put_text(std::string& out, const std::string& s) {
    put_u32(out, std::uint32_t(s.size()));
    out += s;
}
bool get_text(const std::string& in, std::size_t& at, std::string& s) {
    std::uint32_t n = 0;
    if (!get_u32(in, at, n) || at + n > in.size()) return false;
    s = in.substr(at, n);
    at += n;
    return true;
}
std::uint32_t checksum(std::string_view data) {
    return std::uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

// A plain name of one component: what a switch may rename.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string switch_path(const std::string& data_folder, const std::string& terminal) {
    return store::join_path(journal_folder(data_folder), "RST" + terminal + ".JRN");
}

// The switch records of the folder (whole ones; half-written ones of dead writers removed).
std::vector<std::string> switch_records(const std::string& data_folder) {
    std::vector<std::string> out;
    const std::string folder = journal_folder(data_folder);
    if (!std::filesystem::is_directory(folder)) return out;
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string upper = UPPER(store::name_of(path));
        if (upper.compare(0, 3, "RST") != 0 || upper.find(".JRN") == std::string::npos || upper.ends_with(".BAD"))
            continue;
        if (upper.ends_with(".JRN")) out.push_back(path);
    }
    return out;
}

// The table files of tables 1-21 in the folder, as on disk.
std::vector<std::string> table_files(const std::string& data_folder) {
    std::vector<std::string> out;
    for (int n = 1; n <= 21; ++n) {
        const std::string f = store::find_file(store::join_path(data_folder, store::declaration_file(n) + ".DBF"));
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

// The journals the switch supersedes: every unfinished save, group and operation.
std::vector<std::string> superseded(const std::string& data_folder) {
    std::vector<std::string> out;
    const std::string folder = journal_folder(data_folder);
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string upper = UPPER(store::name_of(path));
        if ((upper.compare(0, 3, "SAL") == 0 || upper.compare(0, 3, "GRP") == 0 || upper.compare(0, 3, "OPE") == 0) &&
            upper.find(".JRN") != std::string::npos && std::filesystem::is_regular_file(path))
            out.push_back(path);
    }
    return out;
}

// The switch itself, from wherever a crash stopped it: every step finds done what was done.
void finish(const std::string& data_folder, const std::string& record, const TableSwitch& s) {
    const std::vector<std::string> old = superseded(data_folder);
    if (!old.empty()) {
        const std::string aside = store::join_path(journal_folder(data_folder), kSupersededFolder);
        std::filesystem::create_directories(aside);
        for (const std::string& path : old) store::replace_file(path, store::join_path(aside, store::name_of(path)));
        store::sync_folder(journal_folder(data_folder));
    }
    const std::string staging = store::join_path(data_folder, s.staging);
    for (const std::string& name : s.files) {
        const std::string from = store::join_path(staging, name);
        if (!std::filesystem::exists(from)) continue;  // switched before the crash
        std::string to = store::find_file(store::join_path(data_folder, name));
        if (to.empty()) to = store::join_path(data_folder, name);
        store::replace_file(from, to);
        store::crash_point(switch_point::kFileSwitched);
    }
    // The index files describe the tables replaced: they go, and are built at the next open.
    const std::string year(store::kYearSuffix);
    for (const std::string& path : store::folder_entries(data_folder, [&](const std::string& n) {
             const std::string u = UPPER(n);
             return u.size() >= 11 && u.compare(0, 3, "IMP") == 0 && u.compare(5, year.size(), year) == 0 &&
                    u.ends_with(".CDX");
         }))
        store::remove_file(path);
    store::sync_folder(data_folder);
    store::crash_point(switch_point::kIndexesRemoved);
    store::remove_file(record);
    store::sync_folder(journal_folder(data_folder));
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    store::note_changed(store::join_path(data_folder, s.staging));
    store::crash_point(switch_point::kDone);
}

}  // namespace

std::string encode_switch(const TableSwitch& s) {
    std::string out = kMark;
    put_u32(out, kVersion);
    put_text(out, s.staging);
    put_u32(out, std::uint32_t(s.files.size()));
    for (const std::string& f : s.files) put_text(out, f);
    put_u32(out, checksum(out));
    return out;
}

bool decode_switch(const std::string& bytes, TableSwitch& out) {
    const std::size_t mark = std::string_view(kMark).size();
    if (bytes.size() < mark + 12 || bytes.compare(0, mark, kMark) != 0) return false;
    std::size_t end = bytes.size() - 4, at = end;
    std::uint32_t crc = 0;
    if (!get_u32(bytes, at, crc) || crc != checksum(std::string_view(bytes).substr(0, end))) return false;
    const std::string body = bytes.substr(0, end);
    at = mark;
    std::uint32_t version = 0, count = 0;
    TableSwitch s;
    if (!get_u32(body, at, version) || version != kVersion || !get_text(body, at, s.staging) || !plain_name(s.staging) ||
        !get_u32(body, at, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string f;
        if (!get_text(body, at, f) || !plain_name(f)) return false;
        s.files.push_back(std::move(f));
    }
    if (at != body.size()) return false;
    out = std::move(s);
    return true;
}

SwitchHolds hold_for_switch(const std::string& data_folder, const TableSwitch& s, std::string& why) {
    SwitchHolds h;
    std::vector<std::string> files = table_files(data_folder);
    for (const std::string& name : s.files) {
        const std::string staged = store::join_path(store::join_path(data_folder, s.staging), name);
        if (std::filesystem::exists(staged)) files.push_back(staged);
    }
    for (const std::string& f : files) {
        store::FileHold fh = store::FileHold::try_hold(f, store::FileHold::Kind::Alone);
        if (!fh.held()) {
            why = cp("a tabela ") + UPPER(store::name_of(f)) + cp(" está aberta em outro terminal");
            h.files.clear();
            return h;
        }
        h.files.push_back(std::move(fh));
    }
    h.held = true;
    return h;
}

void switch_tables(const std::string& data_folder, const std::string& terminal, const TableSwitch& s) {
    const std::string record = switch_path(data_folder, terminal);
    write_journal_file(data_folder, record, encode_switch(s));
    store::crash_point(switch_point::kRecorded);
    finish(data_folder, record, s);
}

bool complete_table_switches(store::Access& access) {
    const std::string& folder = access.settings.data_folder;
    const std::vector<std::string> records = switch_records(folder);
    if (records.empty()) return true;
    ClientLock lock = ClientLock::try_acquire_folder(folder);
    bool all = true;
    for (const std::string& record : records) {
        TableSwitch s;
        std::string bytes;
        try {
            store::File f = store::File::open(record, false);
            bytes.assign(std::size_t(f.size()), '\0');
            f.read_exact(0, bytes.data(), bytes.size());
        } catch (const store::StoreError&) {
            continue;  // completed meanwhile by another terminal
        }
        if (!decode_switch(bytes, s)) {
            store::replace_file(record, record + ".BAD");
            access.op().error(cp("Registro de restauração danificado: ") + store::name_of(record));
            all = false;
            continue;
        }
        std::string why;
        SwitchHolds holds;
        if (lock.held()) holds = hold_for_switch(folder, s, why);
        if (!lock.held() || !holds.held) {
            access.op().error(cp("Restauração da pasta ") + folder + cp(" não concluída: ") +
                              (why.empty() ? cp("outro terminal está gravando") : why));
            all = false;
            continue;
        }
        finish(folder, record, s);
    }
    return all;
}

}  // namespace tarvo::declarations
