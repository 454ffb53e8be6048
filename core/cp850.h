// Code page 850: the single-byte character set of every stored and in-memory text.
// Conversion to and from UTF-8 happens only at the boundaries (terminal, clipboard,
// foreign files, source literals).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// The Unicode character of a CP850 byte. Bytes below 0x80 are ASCII (controls included).
char32_t cp850_to_unicode(std::uint8_t byte);

// The CP850 byte of a Unicode character, or nothing when CP850 lacks it.
[[nodiscard]] std::optional<std::uint8_t> unicode_to_cp850(char32_t ch);

std::string cp850_to_utf8(std::string_view cp850);

// Result of a UTF-8 -> CP850 conversion. `ok` is false when some character has no
// CP850 form or the input is not valid UTF-8; such characters are never dropped
// silently: `first_bad` says where (byte offset in the input) and `bad_char` what.
struct Cp850Conversion {
    std::string text;            // converted text; unconvertible characters become '?'
    bool ok = true;
    std::size_t first_bad = 0;   // byte offset of the first problem in the input
    char32_t bad_char = 0;       // the offending character (0xFFFD for invalid UTF-8)
    std::size_t bad_count = 0;
};
Cp850Conversion utf8_to_cp850(std::string_view utf8);

// Converts a UTF-8 source literal; a character CP850 lacks is a programming error
// and throws std::invalid_argument.
std::string cp(std::string_view utf8_literal);

// Windows-1252 text (foreign replies and files) to CP850; a character CP850 lacks
// becomes '?', as do the five bytes 1252 leaves undefined.
std::string cp1252_to_cp850(std::string_view cp1252);
// CP850 text to Windows-1252 (files written for other installations); a character 1252
// lacks (line drawing) becomes '?'.
std::string cp850_to_cp1252(std::string_view cp850);

// Where a CP850 text holds the bytes of a UTF-8 encoded accented letter or symbol, as a
// text shows that missed its conversion ("├║ltimo" for "último"): the offset of the first
// such sequence, or npos. Looks for the two-byte forms of U+0080-U+00FF (C2/C3 and a
// continuation byte) and the three-byte forms of U+2000-U+27FF (punctuation, arrows, box
// drawing); CP850 text rarely has these byte pairs ("├" before an accented capital).
std::size_t find_utf8_sequence(std::string_view cp850);

// Decodes one UTF-8 character at `pos`; advances `pos`. Returns 0xFFFD on invalid input.
char32_t decode_utf8(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t ch);

}  // namespace tarvo
