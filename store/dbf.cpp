#include "store/dbf.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/bytes.h"
#include "store/error.h"
#include "store/file.h"

namespace tarvo::store {
namespace {


bool valid_name(std::string_view name) {
    if (name.empty() || name.size() > 10) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alpha(name[0])) return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

bool is_known_type(FieldType t) {
    switch (t) {
        case FieldType::Character: case FieldType::Numeric: case FieldType::Date:
        case FieldType::Logical: case FieldType::Memo: return true;
    }
    return false;
}

const char* type_name(FieldType t) {
    switch (t) {
        case FieldType::Character: return "text";
        case FieldType::Numeric: return "number";
        case FieldType::Date: return "date";
        case FieldType::Logical: return "logical";
        case FieldType::Memo: return "memo";
    }
    return "other";
}

[[noreturn]] void mismatch(const FieldDef& field, const Value& value) {
    static const char* kValueType[] = {"text", "number", "date", "logical"};
    throw StoreError("field " + field.name + " holds a " + type_name(field.type) + ", not a " +
                     kValueType[int(value.type())]);
}

// The number as the field writes it, or "" when it does not fit.
std::string number_text(const FieldDef& field, double v) {
    if (!std::isfinite(v)) return "";
    std::string s = STR(v, field.length, field.decimals);
    if (s.empty() || s[0] == '*') return "";
    return s;
}

}  // namespace

DbfLayout::DbfLayout(std::vector<FieldDef> fields, bool strict) : fields_(std::move(fields)) {
    offsets_.reserve(fields_.size());
    std::uint32_t offset = 1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        FieldDef& f = fields_[i];
        const std::string where = "campo " + f.name + ": ";
        auto bad = [&](const char* why) { throw StoreError(where + cp(why)); };
        if (strict && !valid_name(f.name)) bad("nome inválido (letras, dígitos e _, no máximo 10)");
        if (f.name.empty() || f.name.size() > 10) bad("nome inválido");
        if (strict && !is_known_type(f.type)) bad("tipo desconhecido");
        if (f.length < 1) bad("tamanho inválido");
        switch (f.type) {
            case FieldType::Character:
                if (f.decimals != 0) bad("texto com decimais");
                break;
            case FieldType::Numeric:
                if (f.length > 20 || f.decimals < 0 || f.decimals > 15 ||
                    (f.decimals > 0 && f.decimals > f.length - 2))
                    bad("número de largura ou decimais inválidos");
                break;
            case FieldType::Date:
                if (f.length != 8) bad("uma data tem 8 caracteres");
                break;
            case FieldType::Logical:
                if (f.length != 1) bad("um campo lógico tem 1 caractere");
                break;
            case FieldType::Memo:
                if (f.length != 10) bad("um campo memo tem 10 caracteres");
                has_memo_ = true;
                break;
            default:
                break;
        }
        if (!by_name_.emplace(UPPER(f.name), int(i)).second) bad("repetido");
        offsets_.push_back(offset);
        offset += std::uint32_t(f.length);
        if (offset > 65535) bad("registro com mais de 65535 bytes");
    }
    record_length_ = offset;
}

int DbfLayout::find(std::string_view name) const {
    // Names are short: upper-cased in place, without building intermediate strings.
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (upper_already(name)) {
        auto it = by_name_.find(name);
        return it == by_name_.end() ? -1 : it->second;
    }
    std::string key(name);
    for (char& c : key) c = static_cast<char>(upper_char(static_cast<unsigned char>(c)));
    auto it = by_name_.find(key);
    return it == by_name_.end() ? -1 : it->second;
}

MemoKind DbfHeader::memo_kind() const {
    switch (version) {
        case 0x83: return MemoKind::Dbt3;
        case 0x8B: case 0xCB: return MemoKind::Dbt4;
        case 0xF5: case 0x30: case 0x31: case 0x32: return MemoKind::Fpt;
        default: return MemoKind::None;
    }
}

std::string encode_header_date(Date d) {
    std::string out(3, '\0');
    if (d.empty()) return out;
    out[0] = char(std::uint8_t(d.year() - 1900));
    out[1] = char(d.month());
    out[2] = char(d.day());
    return out;
}

std::string encode_header(const DbfHeader& header, const DbfLayout& layout) {
    const std::size_t n = layout.size();
    std::string out(kHeaderFixed + 32 * n + 1, '\0');
    out[0] = char(header.version);
    const std::string date = encode_header_date(header.last_update);
    std::memcpy(&out[1], date.data(), 3);
    put32(&out[4], header.record_count);
    put16(&out[8], std::uint32_t(out.size()));
    put16(&out[10], layout.record_length());
    put32(&out[16], header.generation);
    out[29] = char(header.language_driver);
    for (std::size_t i = 0; i < n; ++i) {
        const FieldDef& f = layout.field(i);
        char* d = &out[kHeaderFixed + 32 * i];
        const std::string name = UPPER(f.name);
        std::memcpy(d, name.data(), std::min<std::size_t>(name.size(), 10));
        d[11] = char(f.type);
        if (f.type == FieldType::Character) {
            // Texts longer than 255: the high byte of the length goes in the decimals byte.
            d[16] = char(f.length & 0xFF);
            d[17] = char((f.length >> 8) & 0xFF);
        } else {
            d[16] = char(f.length);
            d[17] = char(f.decimals);
        }
    }
    out.back() = '\r';
    return out;
}

namespace {

// The layout of a header's field descriptors (32 bytes each). Tables are opened again and
// again with the same fields: a field list once read is kept, by its bytes.
DbfLayout parse_fields(const std::string& descriptors) {
    static std::mutex kept_mutex;
    static std::unordered_map<std::string, DbfLayout> kept;
    {
        std::lock_guard<std::mutex> guard(kept_mutex);
        if (auto it = kept.find(descriptors); it != kept.end()) return it->second;
    }
    std::vector<FieldDef> fields;
    for (std::size_t at = 0; at + 32 <= descriptors.size(); at += 32) {
        const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
        FieldDef f;
        std::size_t len = 0;
        while (len < 11 && d[len] != 0) ++len;
        f.name = trim_right(std::string_view(reinterpret_cast<const char*>(d), len));
        f.type = FieldType(char(d[11]));
        if (f.type == FieldType(char('F'))) f.type = FieldType::Numeric;
        f.length = d[16];
        f.decimals = d[17];
        if (f.type == FieldType::Character) {
            f.length += 256 * d[17];
            f.decimals = 0;
        }
        fields.push_back(std::move(f));
    }
    DbfLayout layout(std::move(fields), false);
    std::lock_guard<std::mutex> guard(kept_mutex);
    if (kept.size() > 1000) kept.clear();
    kept.emplace(descriptors, layout);
    return layout;
}

}  // namespace

DbfFileHeader read_header(const File& file) {
    unsigned char fixed[kHeaderFixed];
    if (file.read_at(0, fixed, kHeaderFixed) != kHeaderFixed)
        throw StoreError(cp("o arquivo ") + file.path() + cp(" não é uma tabela (cabeçalho curto demais)"));
    DbfHeader h;
    h.version = fixed[0];
    switch (h.version) {
        case 0x03: case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0x30: case 0x31: case 0x32: break;
        default: throw StoreError(cp("o arquivo ") + file.path() + cp(" não é uma tabela dBASE"));
    }
    h.last_update = Date::from_dmy(fixed[3], fixed[2], 1900 + fixed[1]);
    h.record_count = le32(fixed + 4);
    h.header_length = le16(fixed + 8);
    h.record_length = le16(fixed + 10);
    h.generation = le32(fixed + 16);
    h.language_driver = fixed[29];
    if (h.header_length < kHeaderFixed + 1 || h.record_length < 1)
        throw StoreError(cp("a tabela ") + file.path() + cp(" tem o cabeçalho danificado"));

    std::string rest(h.header_length - kHeaderFixed, '\0');
    if (file.read_at(kHeaderFixed, rest.data(), rest.size()) != rest.size())
        throw StoreError(cp("a tabela ") + file.path() + cp(" tem o cabeçalho danificado"));
    auto has_end_mark = [](const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += 32)
            if (bytes[at] == '\r') return true;
        return false;
    };
    DbfFileHeader out{h, DbfLayout()};
    if (!has_end_mark(rest)) {
        // The end mark of the field list damaged: the header's length says where the list
        // ends (after it none, one or two zeros, or Visual FoxPro's 263 bytes), when the
        // fields up to there make records of the header's length.
        for (const std::size_t tail : {0, 1, 2, 263}) {
            if (rest.size() < 32 + 1 + tail) continue;
            const std::size_t p = rest.size() - 1 - tail;
            if (p % 32 != 0) continue;
            if (tail == 263 ? !(h.version == 0x30 || h.version == 0x31 || h.version == 0x32)
                            : rest.find_first_not_of('\0', p + 1) != std::string::npos)
                continue;
            try {
                out.layout = parse_fields(rest.substr(0, p));
            } catch (const StoreError&) {
                continue;
            }
            if (out.layout.record_length() != h.record_length) continue;
            out.fields_end = std::uint32_t(kHeaderFixed + p);
            out.end_from_length = true;
            return out;
        }
        // The field list goes on past the header's length (a damaged length): read on to
        // its end mark, so that the fields are known all the same.
        std::string more(32 * 2048 + 1, '\0');
        more.resize(file.read_at(kHeaderFixed, more.data(), more.size()));
        if (more.size() > rest.size()) rest = std::move(more);
    }
    std::size_t p = 0;
    while (p + 32 <= rest.size() && rest[p] != '\r') p += 32;
    out.fields_end = std::uint32_t(kHeaderFixed + p);
    out.terminated = p < rest.size() && rest[p] == '\r';
    try {
        out.layout = parse_fields(rest.substr(0, p));
    } catch (const StoreError& e) {
        throw StoreError(cp("a tabela ") + file.path() + cp(" tem a lista de campos danificada: ") + e.what());
    }
    return out;
}

namespace {

// Bytes a header may hold after the end of its field list: none, one or two zeros
// (some xBase programs pad), or Visual FoxPro's 263-byte link to its database.
bool plausible_header_tail(const File& file, const DbfFileHeader& h) {
    const std::uint64_t tail = h.header.header_length - std::uint64_t(h.fields_end) - 1;
    if (tail == 0) return true;
    if (tail == 263) return h.header.version == 0x30 || h.header.version == 0x31 || h.header.version == 0x32;
    if (tail > 2) return false;
    char b[2] = {1, 1};
    return file.read_at(h.fields_end + 1, b, std::size_t(tail)) == tail && b[0] == 0 && (tail == 1 || b[1] == 0);
}

bool is_deletion_flag(char c) { return c == ' ' || c == '*'; }

std::string records_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " registro" : " registros"); }

}  // namespace

std::string header_damage(const File& file, const DbfFileHeader& h, bool append_marked) {
    return header_damage(file, h, append_marked, file.size());
}

std::string header_damage(const File& file, const DbfFileHeader& h, bool append_marked, std::uint64_t size) {
    const DbfHeader& hd = h.header;
    const std::uint32_t length = h.layout.record_length();
    if (h.end_from_length)
        return cp("o byte que encerra a lista de campos (posição ") + std::to_string(h.fields_end) +
               cp(") está danificado");
    if (!h.terminated) return cp("o cabeçalho termina no meio da lista de campos");
    if (hd.record_length != length)
        return cp("o cabeçalho dá registros de ") + std::to_string(hd.record_length) + cp(" bytes, e seus campos somam ") +
               std::to_string(length);
    if (hd.header_length <= h.fields_end || !plausible_header_tail(file, h))
        return cp("o tamanho do cabeçalho (") + std::to_string(hd.header_length) +
               cp(" bytes) não confere com a lista de campos");
    if (size < hd.header_length) return cp("o arquivo termina dentro do cabeçalho");
    const std::uint64_t data = size - hd.header_length;
    const std::uint64_t counted = std::uint64_t(hd.record_count) * length;
    const bool fits = data == counted || data == counted + 1 ||
                      (append_marked && data > counted && data <= counted + length + 1);
    if (!fits) {
        std::uint64_t cut = data % length;
        if (cut == 1) {
            char last = 0;
            if (file.read_at(size - 1, &last, 1) == 1 && last == kEndOfFile) cut = 0;
        }
        return cp("o cabeçalho conta ") + records_text(hd.record_count) + cp(", o arquivo tem ") +
               records_text(data / length) + (cut ? cp(" e parte de mais um") : "");
    }
    if (hd.record_count > 0) {
        char flag = 0;
        if (file.read_at(hd.header_length, &flag, 1) != 1 || !is_deletion_flag(flag))
            return cp("o registro 1 não começa onde o cabeçalho indica");
    }
    return "";
}

RecordArea find_records(const File& file, const DbfFileHeader& h) {
    const DbfHeader& hd = h.header;
    const std::uint64_t size = file.size();
    RecordArea a;
    // Record 1 right after the field list unless the header's own length is plausible.
    a.start = h.fields_end + 1;
    if ((h.terminated || h.end_from_length) && hd.header_length > h.fields_end && hd.header_length <= size &&
        plausible_header_tail(file, h))
        a.start = hd.header_length;
    if (a.start > size) a.start = size;
    const std::uint64_t data = size - a.start;
    // The records are as long as the fields say, unless the file's size fits the count
    // only with the header's record length.
    const std::uint32_t length = h.layout.record_length();
    a.stride = length;
    auto fits = [&](std::uint64_t stride) {
        const std::uint64_t counted = std::uint64_t(hd.record_count) * stride;
        return hd.record_count > 0 && (data == counted || data == counted + 1);
    };
    if (hd.record_length > 0 && hd.record_length != length && !fits(length) && fits(hd.record_length))
        a.stride = hd.record_length;
    a.whole = std::uint32_t(std::min<std::uint64_t>(data / a.stride, 0xFFFFFFFFu));
    a.cut = std::uint32_t(data % a.stride);
    if (a.cut == 1) {
        char last = 0;
        if (file.read_at(size - 1, &last, 1) == 1 && last == kEndOfFile) a.cut = 0;
    }
    return a;
}

Value decode_field(const FieldDef& field, std::string_view raw) {
    switch (field.type) {
        case FieldType::Numeric: return Value(VAL(raw));
        case FieldType::Date: return Value(STOD(raw));
        case FieldType::Logical:
            return Value(!raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'));
        case FieldType::Memo: return Value(VAL(raw));
        default: return Value(std::string(raw));
    }
}

bool is_number_text(std::string_view raw) {
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n && raw[i] == ' ') ++i;
    if (i == n) return true;  // blank: an empty field
    if (raw[i] == '-' || raw[i] == '+') ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < n && raw[i] != ' '; ++i) {
        if (raw[i] >= '0' && raw[i] <= '9') ++digits;
        else if (raw[i] == '.' && !point) point = true;
        else return false;
    }
    while (i < n && raw[i] == ' ') ++i;
    return i == n && digits > 0;
}

bool is_date_text(std::string_view raw) {
    if (raw.find_first_not_of(' ') == std::string_view::npos) return true;
    if (raw.size() == 8 && raw.find_first_not_of('0') == std::string_view::npos) return true;
    if (raw.size() != 8 || raw.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return !STOD(raw).empty();
}

int first_bad_number(const DbfLayout& layout, std::string_view image) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const FieldDef& f = layout.field(i);
        if (f.type != FieldType::Numeric) continue;
        const std::size_t at = layout.offset(i);
        if (at + std::size_t(f.length) > image.size()) break;
        if (!is_number_text(image.substr(at, std::size_t(f.length)))) return int(i);
    }
    return -1;
}

bool value_fits(const FieldDef& field, const Value& value) {
    switch (field.type) {
        case FieldType::Numeric: return value.is_number() && !number_text(field, value.number()).empty();
        case FieldType::Memo: return value.is_number() && value.number() >= 0 && value.number() < 4e9;
        case FieldType::Date: return value.is_date();
        case FieldType::Logical: return value.is_logical();
        default: return value.is_text();
    }
}

void encode_field(const FieldDef& field, const Value& value, char* out) {
    const std::size_t len = std::size_t(field.length);
    switch (field.type) {
        case FieldType::Numeric: {
            if (!value.is_number()) mismatch(field, value);
            std::string s = number_text(field, value.number());
            if (s.empty()) throw ValueTooLarge(field.name, STR(value.number(), 30, field.decimals));
            std::memcpy(out, s.data(), len);
            return;
        }
        case FieldType::Memo: {
            if (!value.is_number()) mismatch(field, value);
            const double block = value.number();
            if (block <= 0) { std::memset(out, ' ', len); return; }
            std::string s = STR(block, 10, 0);
            std::memcpy(out, s.data(), len);
            return;
        }
        case FieldType::Date: {
            if (!value.is_date()) mismatch(field, value);
            std::memcpy(out, DTOS(value.date()).data(), 8);
            return;
        }
        case FieldType::Logical:
            if (!value.is_logical()) mismatch(field, value);
            out[0] = value.logical() ? 'T' : 'F';
            return;
        default: {
            if (!value.is_text()) mismatch(field, value);
            const std::string& s = value.text();
            const std::size_t n = std::min(len, s.size());
            std::memcpy(out, s.data(), n);
            std::memset(out + n, ' ', len - n);
            return;
        }
    }
}

Value convert_value(const FieldDef& from, const Value& value, const FieldDef& to) {
    const bool to_text = to.type == FieldType::Character || to.type == FieldType::Memo;
    switch (from.type) {
        case FieldType::Numeric:
            if (to.type == FieldType::Numeric) return value;
            if (to_text) {
                std::string s = trim(STR(value.number(), from.length, from.decimals));
                if (to.type == FieldType::Character && int(s.size()) > to.length)
                    throw ValueTooLarge(to.name, s);
                return Value(s);
            }
            if (to.type == FieldType::Logical) return Value(value.number() != 0);
            return Value(Date());
        case FieldType::Date:
            if (to.type == FieldType::Date) return value;
            if (to_text) return Value(DTOS(value.date()));
            if (to.type == FieldType::Numeric) return Value(0.0);
            return Value(false);
        case FieldType::Logical:
            if (to.type == FieldType::Logical) return value;
            if (to_text) return Value(std::string(value.logical() ? "T" : "F"));
            if (to.type == FieldType::Numeric) return Value(value.logical() ? 1.0 : 0.0);
            return Value(Date());
        default: {
            const std::string& s = value.text();
            if (to.type == FieldType::Memo && from.type == FieldType::Character) return Value(trim_right(s));
            if (to_text) return value;
            if (to.type == FieldType::Numeric) return Value(VAL(s));
            if (to.type == FieldType::Date) {
                const std::string t = trim(s);
                return Value(t.find('/') != std::string::npos ? CTOD(t) : STOD(t));
            }
            if (to.type == FieldType::Logical) {
                const std::string t = trim(s);
                return Value(!t.empty() && std::string_view("TtYySs").find(t[0]) != std::string_view::npos);
            }
            return value;
        }
    }
}

std::string blank_record(const DbfLayout& layout) { return std::string(layout.record_length(), ' '); }

}  // namespace tarvo::store
