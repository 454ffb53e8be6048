// How values are written into the filing program's XML: numbers in the program's number
// modes, texts quoted with or without the accent folding, identifiers through their masks,
// dates, and the attribute's closing. Shared by the declaration export and the imports.
//
// Every value that reaches the document passes `xml_safe`: a byte below 0x20 or above 0x7E
// becomes a blank (the document declares UTF-8 and holds only ASCII), and the characters
// XML gives a meaning to (& < > ") are written as entities, so that a code or a number
// written as stored can never break the document.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/date.h"

namespace tarvo::exporter {

// What follows the quoted value: nothing, ">" (the start tag ends) or "/>" (the element ends).
enum Close { kOpen = 0, kStart = 1, kEnd = 2 };

// Number modes of CONVNRO.
enum NumberMode {
    kMoney = 0,       // up to 9 integer digits, "." thousands, "," and 2 decimals; zero "0,00"
    kInt = 1,         // rounded, "." thousands, no decimals; zero "0"
    kOneDecimal = 2,  // "." thousands, "," and 1 decimal; zero "0"
    kPlain = 3,       // up to 9 digits, rounded, no separator; zero "0"
    kRate = 5,        // 2 integer digits, "," and 6 decimals; zero empty
    kPercent = 6,     // 3 integer digits, "," and 6 decimals; zero empty
    kMoneyOrEmpty = 7, // as money; zero empty
    kRateWide = 8      // as rate, with up to 9 integer digits (an average cost, a rate of 100)
};

// A number that its format cannot hold. Nothing is written for it: the export stops with
// a message naming the value.
class ValueDoesNotFit : public std::runtime_error {
public:
    ValueDoesNotFit(double value, int mode);
    double value;
    int mode;
};

// The number as the mode writes it, unquoted (throws ValueDoesNotFit).
std::string number_text(double value, int mode);

// CONVNRO(number, closing, mode): the quoted number and the closing text.
std::string CONVNRO(double value, int closing = kOpen, int mode = kMoney);

// POEASPAS(text, closing, conversion, placeholder): conversion 1 folds the accents
// (CONVCAR), 2 writes a number below 10 with two digits ("7" -> "07"), any other writes
// the text as stored. With `placeholder` 1 an empty result becomes "...". The result is
// trimmed, made XML-safe and quoted, followed by the closing text.
std::string POEASPAS(std::string_view text, int closing = kOpen, int conversion = 0, int placeholder = 0);

// SEMPONTO: each of . , / \ ) ( becomes a blank.
std::string SEMPONTO(std::string_view text);

// The value made safe for an attribute (see the header note); not trimmed.
std::string xml_safe(std::string_view text);

// Masks, untrimmed and not yet XML-safe (the attribute writer makes every value safe, once).
// A CPF as "999.999.999-99" ("   .   .   -  " when empty), read by its digits when it holds
// 11 of them (a punctuated CPF of a payer field too).
std::string cpf_mask(std::string_view cpf);
// A CNPJ as "99.999.999/9999-99" ("  .   .   /    -  " when empty), by its digits.
std::string cnpj_mask(std::string_view cnpj);
// A postal code as "99999-999" ("     -   " when empty), by its digits.
std::string cep_mask(std::string_view cep);
// "dd/mm/yyyy", "  /  /    " for the empty date.
std::string date_text(Date date);
// "dd/mm/yyyy hh:mm:ss".
std::string date_time_text(Date date, int seconds);

// The quoted forms of the masks and of a literal, with their closing.
std::string quoted(std::string_view safe_text, int closing = kOpen);

}  // namespace tarvo::exporter
