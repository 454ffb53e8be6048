#include "core/cp850.h"

#include <array>
#include <stdexcept>

namespace tarvo {
namespace {

constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252 bytes 0x80-0x9F (0: undefined); 0xA0-0xFF are Latin-1, as in Unicode.
constexpr std::array<char16_t, 32> k1252Controls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::string cp1252_to_cp850(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool control = byte >= 0x80 && byte < 0xA0;
        const char32_t ch = control ? char32_t(k1252Controls[byte - 0x80]) : char32_t(byte);
        const auto mapped = control && ch == 0 ? std::nullopt : unicode_to_cp850(ch);
        out.push_back(mapped ? char(*mapped) : '?');
    }
    return out;
}

std::string cp850_to_cp1252(std::string_view cp850) {
    std::string out;
    out.reserve(cp850.size());
    for (const char c : cp850) {
        const char32_t ch = cp850_to_unicode(static_cast<std::uint8_t>(c));
        char byte = '?';
        if (ch < 0x80 || (ch >= 0xA0 && ch < 0x100)) {
            byte = char(ch);
        } else {
            for (std::size_t i = 0; i < k1252Controls.size(); ++i)
                if (k1252Controls[i] != 0 && char32_t(k1252Controls[i]) == ch) byte = char(0x80 + i);
        }
        out.push_back(byte);
    }
    return out;
}

char32_t cp850_to_unicode(std::uint8_t byte) {
    return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

std::optional<std::uint8_t> unicode_to_cp850(char32_t ch) {
    if (ch < 0x80) return std::uint8_t(ch);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (char32_t(kHighHalf[i]) == ch) return std::uint8_t(0x80 + i);
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(char(ch));
    } else if (ch < 0x800) {
        out.push_back(char(0xC0 | (ch >> 6)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(char(0xE0 | (ch >> 12)));
        out.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (ch >> 18)));
        out.push_back(char(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    }
}

std::string cp850_to_utf8(std::string_view cp850) {
    std::string out;
    out.reserve(cp850.size() + cp850.size() / 4);
    for (unsigned char c : cp850) append_utf8(out, cp850_to_unicode(c));
    return out;
}

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    int extra;
    char32_t ch;
    if (c < 0x80) { ++pos; return c; }
    if ((c & 0xE0) == 0xC0) { extra = 1; ch = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; ch = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; ch = c & 0x07; }
    else { ++pos; return 0xFFFD; }
    for (int i = 1; i <= extra; ++i) {
        if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
        ch = (ch << 6) | (byte(pos + i) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (ch < kMin[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) { ++pos; return 0xFFFD; }
    pos += extra + 1;
    return ch;
}

Cp850Conversion utf8_to_cp850(std::string_view utf8) {
    Cp850Conversion r;
    r.text.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        const bool invalid_lead = static_cast<unsigned char>(utf8[pos]) >= 0x80;
        char32_t ch = decode_utf8(utf8, pos);
        std::optional<std::uint8_t> b;
        if (!(ch == 0xFFFD && invalid_lead)) b = unicode_to_cp850(ch);
        if (b) {
            r.text.push_back(char(*b));
        } else {
            if (r.ok) { r.first_bad = at; r.bad_char = ch; }
            r.ok = false;
            ++r.bad_count;
            r.text.push_back('?');
        }
    }
    return r;
}

std::string cp(std::string_view utf8_literal) {
    Cp850Conversion r = utf8_to_cp850(utf8_literal);
    if (!r.ok)
        throw std::invalid_argument("literal has a character code page 850 lacks: " +
                                    std::string(utf8_literal));
    return std::move(r.text);
}

std::size_t find_utf8_sequence(std::string_view s) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](std::size_t i) { return i < s.size() && (at(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((at(i) == 0xC2 || at(i) == 0xC3) && continuation(i + 1)) return i;
        if (at(i) == 0xE2 && continuation(i + 1) && at(i + 1) <= 0x9F && continuation(i + 2)) return i;
    }
    return std::string_view::npos;
}

}  // namespace tarvo
