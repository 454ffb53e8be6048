#include "import/foreign_text.h"

#include <cerrno>
#include <cstring>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/system_error.h"
#include "store/error.h"
#include "store/file.h"

namespace tarvo::import {
namespace {

// The plain forms of the typographic punctuation word processors put in names and texts.
char32_t plain_punctuation(char32_t ch) {
    switch (ch) {
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: return U'\'';
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return U'"';
        case 0x2013: case 0x2014: case 0x2212: return U'-';
        case 0x00A0: return U' ';
        default: return ch;
    }
}

// Windows-1252 bytes 0x80-0x9F as Unicode (0: undefined in the code page).
constexpr char32_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void append_cp850(std::string& out, char32_t ch) {
    ch = plain_punctuation(ch);
    const auto b = ch == 0 ? std::nullopt : unicode_to_cp850(ch);
    out.push_back(b ? char(*b) : '?');
}

std::string hex_byte(unsigned char c) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        if (decode_utf8(bytes, i) == 0xFFFD && bytes.substr(at, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

bool looks_utf8(std::string_view bytes) {
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        const char32_t ch = decode_utf8(bytes, i);
        if (ch == 0xFFFD && !(bytes.substr(at, 3) == "\xEF\xBF\xBD")) return false;
        beyond_ascii = true;
    }
    return beyond_ascii;
}

std::string foreign_to_cp850(std::string_view bytes, bool utf8) {
    std::string out;
    out.reserve(bytes.size());
    if (utf8) {
        for (std::size_t i = 0; i < bytes.size();) append_cp850(out, decode_utf8(bytes, i));
        return out;
    }
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        append_cp850(out, b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

bool read_file_bytes(const std::string& path, std::string& out, Fault& fault) {
    fault = {};
    try {
        store::File f = store::File::open(path, false);
        const std::uint64_t size = f.size();
        if (size > kMaxFileBytes) {
            fault.why = "arquivo com " + std::to_string(size) + " bytes, acima do limite de " +
                        std::to_string(kMaxFileBytes >> 20) + " MB";
            return false;
        }
        out.assign(std::size_t(size), '\0');
        if (size > 0) f.read_exact(0, out.data(), out.size());
    } catch (const std::exception& e) {
        fault.why = "Erro de leitura: " + std::string(e.what());
        return false;
    }
    return true;
}

bool read_foreign_text(const std::string& path, ForeignText& out, Fault& fault) {
    out = {};
    std::string bytes;
    if (!read_file_bytes(path, bytes, fault)) return false;
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        out.utf8 = true;
    }
    // The end-of-file mark of DOS editors.
    while (!text.empty() && text.back() == 0x1A) text.remove_suffix(1);
    out.utf8 = out.utf8 || looks_utf8(text);
    int line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(at, end - at);
        ++line;
        if (raw.size() > kMaxLineBytes) {
            fault = {line, "", "linha com " + std::to_string(raw.size()) + " caracteres, acima do limite de " +
                                   std::to_string(kMaxLineBytes)};
            return false;
        }
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                fault = {line, "", cp("caractere de controle ") + hex_byte(c) + cp(" na posição ") +
                                       std::to_string(i + 1)};
                return false;
            }
        }
        // A file marked as UTF-8 whose bytes are not.
        if (out.utf8 && !valid_utf8(raw)) {
            fault = {line, "", cp("bytes que não são UTF-8 num arquivo marcado como UTF-8")};
            return false;
        }
        out.lines.push_back(foreign_to_cp850(raw, out.utf8));
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n' && (at == end || text[at - 1] == '\r')) ++at;
    }
    return true;
}

std::string fault_text(const std::string& file, const Fault& f) {
    std::string out = "arquivo " + file;
    if (f.line > 0) out += ", linha " + std::to_string(f.line);
    if (!f.field.empty()) out += ", campo " + f.field;
    return out + ": " + f.why;
}

}  // namespace tarvo::import
