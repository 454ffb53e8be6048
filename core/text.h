// xBase-style text helpers over code page 850 strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo {

// Upper/lower case with the Portuguese accents of code page 850 (á -> Á, ç -> Ç ...).
std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);
unsigned char upper_char(unsigned char c);
unsigned char lower_char(unsigned char c);

std::string trim_right(std::string_view s);   // RTRIM/TRIM
std::string trim_left(std::string_view s);    // LTRIM
std::string trim(std::string_view s);         // ALLTRIM
bool yes(std::string_view flag);             // an "S" answer (any case), blanks ignored
std::string pad_right(std::string_view s, std::size_t width, char fill = ' ');  // PADR (cuts)
std::string pad_left(std::string_view s, std::size_t width, char fill = ' ');   // PADL (cuts)
std::string pad_center(std::string_view s, std::size_t width, char fill = ' '); // PADC
// SUBSTR with xBase 1-based start; out-of-range gives an empty string.
std::string substr(std::string_view s, std::size_t start, std::size_t count = std::string::npos);
bool is_blank(std::string_view s);  // EMPTY() of a text

// The accent-folding table: ordered (byte, replacement) pairs.
const std::vector<std::pair<std::uint8_t, char>>& MATCAR();

// Folds accented letters of both code pages 850 and 1252 to ASCII and blanks out
// line drawing and characters that would break an XML attribute. An empty text
// becomes a single blank; trailing blanks are removed first.
std::string CONVCAR(std::string_view s);

// A name as compared when typed without accents or in another case: the accents folded
// by the table of CONVCAR, then upper case; blanks kept ("São Paulo" -> "SAO PAULO").
std::string fold_key(std::string_view s);

// The digits of a text, in order ("111.444.777-35" -> "11144477735").
std::string only_digits(std::string_view s);

// Month name in 9 characters ("Janeiro  " ... "Dezembro "); blanks outside 1..12.
std::string TRAZ_MES(int month);

}  // namespace tarvo
