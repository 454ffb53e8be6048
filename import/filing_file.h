// The files the authority's filing program keeps of a declaration (".DEC" transmitted, ".DBK"
// and ".BAK" backups) read and checked before anything is taken from them: one record a line
// (lines end with CR LF or LF), each ending with its 10-digit control number, the CRC-32 of the
// bytes before it; the header's control number covers the file name's first eight characters
// and its extension followed by the header. A damaged or truncated record, a missing
// identification record "16" or a missing closing record "T9", and a file of a year other
// than the previous or the current one refuse the file with the line named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"

namespace tarvo::import {

// AJUS_CAR(text, mode): mode 1 a text of the filing program (Windows code page) in this
// program's code page (850); mode 2 the other way. Letters code page 850 lacks become '?'.
std::string AJUS_CAR(std::string_view text, int mode);

// The control number a record ends with: the CRC-32 of `bytes` in ten digits.
std::string control_number(std::string_view bytes);
// The bytes the header's control number covers besides the header: the file name's first
// eight characters and its extension (upper case, without the dot).
std::string header_control_prefix(const std::string& file_name);

// One record: its line in the file (1-based) and its text in code page 850 without the
// control number.
struct FilingRecord {
    int line = 0;
    std::string text;
    std::string type() const { return text.substr(0, 2); }
    // Characters first..first+count-1, blanks past the end, trimmed.
    std::string field(std::size_t first, std::size_t count) const;
};

// A declaration file as read.
struct FilingFile {
    std::string name;                  // the file's name
    FilingRecord header;               // the first line
    std::vector<FilingRecord> records; // "16" first, up to and with "T9"
    int year = 0;                      // the exercise (header 9-12)
    int NANOCONV = 0;                  // 1 previous exercise, 2 current
    std::string code;                  // the declaration's code (header 17-20)
    bool rectifying = false;           // header 21 = "1"
    bool final_estate = false;         // an estate's final declaration
    bool exit = false;                 // a departure declaration
    bool prefilled = false;            // the authority's pre-filled declaration
};

// Reads and checks `path`. False with the fault (its line) when the file cannot be read, a
// record is damaged, truncated or of another year, "16" does not follow the header or "T9"
// is missing. The pre-filled declaration (`prefilled`) has its own header (the exercise at
// 20-23) and one more line before "16"; it is always a declaration of the current exercise,
// without receipts. With `exercise` the file must be of that exercise instead (a declaration
// transmitted in an earlier year; NANOCONV stays 0 unless it is the previous one).
[[nodiscard]] bool read_filing_file(const std::string& path, FilingFile& out, Fault& fault, bool prefilled = false,
                                    int exercise = 0);

// Of several declarations, those a rectifying declaration of the same CPF and year hides:
// hidden[i] is true for a declaration that is not rectifying when a rectifying one of its CPF
// and year is among them.
struct DeclarationKey {
    std::string cpf;
    int year = 0;
    bool rectifying = false;
};
std::vector<bool> hidden_by_rectifying(const std::vector<DeclarationKey>& found);

// A receipt number with its two check digits (MODULO_11 over the digits so far, 0 above 9);
// blank for none (blanks or zeros).
std::string receipt_with_check_digits(std::string_view ten);

}  // namespace tarvo::import
