// The dBASE table file format: header, field descriptors and field values. The
// Table class builds on this; nothing here knows about locks or indexes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "store/field.h"

namespace tarvo::store {

class File;

// Hashing of names that finds a std::string key from a string_view, without a copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Whether UPPER leaves the name as it is (plain ASCII without lower-case letters: the way
// names are mostly written), so that it is looked up as given.
inline bool upper_already(std::string_view name) {
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// A validated list of fields with their offsets inside a record (byte 0 is the
// deleted flag). Field names are found without regard to case.
class DbfLayout {
public:
    DbfLayout() = default;
    // Throws StoreError naming the first bad field. `strict` also refuses field types
    // other than C N D L M (set for layouts this system creates).
    explicit DbfLayout(std::vector<FieldDef> fields, bool strict = true);

    const std::vector<FieldDef>& fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    const FieldDef& field(std::size_t i) const { return fields_[i]; }
    int find(std::string_view name) const;  // -1 when there is no such field
    std::uint32_t offset(std::size_t i) const { return offsets_[i]; }
    std::uint32_t record_length() const { return record_length_; }
    bool has_memo() const { return has_memo_; }

private:
    std::vector<FieldDef> fields_;
    std::vector<std::uint32_t> offsets_;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> by_name_;  // upper-case name -> index
    std::uint32_t record_length_ = 1;
    bool has_memo_ = false;
};

enum class MemoKind { None, Dbt3, Dbt4, Fpt };

// The fixed part of the file header.
struct DbfHeader {
    std::uint8_t version = 0x03;
    Date last_update;
    std::uint32_t record_count = 0;
    std::uint16_t header_length = 0;
    std::uint16_t record_length = 0;
    std::uint8_t language_driver = 0x02;  // code page 850
    // Bytes 16-19 (reserved for multi-user use in dBASE III): a number drawn anew each
    // time the whole file is rewritten, copied into the indexes built for it, so that an
    // index built for an earlier file (before a pack or a zap) is known stale.
    std::uint32_t generation = 0;

    MemoKind memo_kind() const;
};

constexpr std::size_t kHeaderFixed = 32;
constexpr std::uint64_t kCountOffset = 4;
constexpr char kEndOfFile = 0x1A;

// The header bytes (fixed part, field descriptors, terminator) for a layout.
std::string encode_header(const DbfHeader& header, const DbfLayout& layout);
// Header date bytes (YY-1900, MM, DD).
std::string encode_header_date(Date d);
// Reads and checks the header of an open table file; throws StoreError when it cannot be
// read as one.
struct DbfFileHeader {
    DbfHeader header;
    DbfLayout layout;
    std::uint32_t fields_end = 0;  // offset of the byte that ends the field descriptors
    bool terminated = false;       // that byte (0x0D) lies inside the header
    // No end mark inside the header, but the header's length says where the field list
    // ends and its fields make records of the header's length: the end mark was damaged.
    bool end_from_length = false;
};
DbfFileHeader read_header(const File& file);

// Header byte 14 (dBASE IV's "incomplete transaction" flag): set while a record is being
// appended, cleared with the new count, so that a crash in between is known for what it is.
constexpr std::uint64_t kAppendMarkAt = 14;

// What disagrees between a table file's header, its field descriptors and its size (""
// when nothing does): the end of the field list, the record length, the header length,
// the record count against the bytes that follow the header, record 1's deletion flag.
// With `append_marked` (a crash left the append mark) one more record after the counted
// ones, whole or in part, is the interrupted append, not damage.
std::string header_damage(const File& file, const DbfFileHeader& h, bool append_marked);
// The same, with the file's size as just read.
std::string header_damage(const File& file, const DbfFileHeader& h, bool append_marked, std::uint64_t size);

// Where the records of a damaged file really lie, read from its field descriptors and its
// size: the repair keeps every record found there.
struct RecordArea {
    std::uint64_t start = 0;      // offset of record 1
    std::uint32_t stride = 0;     // bytes from one record to the next in the file
    std::uint32_t whole = 0;      // whole records
    std::uint32_t cut = 0;        // bytes of a last record cut short (0: none)
};
RecordArea find_records(const File& file, const DbfFileHeader& h);

// Field values. Texts keep their blank padding; a blank number is 0; a blank or
// invalid date is the empty date; a logical is true for T, t, Y, y.
Value decode_field(const FieldDef& field, std::string_view raw);
// Whether the bytes of a numeric field are a number as xBase writes one: blanks, an
// optional sign, digits with at most one decimal point, blanks; all blanks is an empty
// field. Letters, control bytes, exponents and overflow asterisks are not.
bool is_number_text(std::string_view raw);
// The first numeric field of a record image whose bytes are not a number; -1 when none.
int first_bad_number(const DbfLayout& layout, std::string_view image);
// Whether the bytes of a date field are a date as xBase writes one: "YYYYMMDD" naming a real
// day, or an empty date (all blanks, or all zeros as some programs write it). A date that
// does not exist (31/02, month 13) or other bytes are not: they would read as the empty date.
bool is_date_text(std::string_view raw);
// Writes `value` into the field's bytes. Numbers are rounded to the field's decimals
// (half away from zero) and right-aligned; one that does not fit throws ValueTooLarge.
// Texts longer than the field are cut. A value of another type than the field throws
// StoreError. Memo fields take their block number as a number.
void encode_field(const FieldDef& field, const Value& value, char* out);
// Whether encode_field would accept the value.
bool value_fits(const FieldDef& field, const Value& value);

// Converts a value of field `from` to what field `to` holds (copying records between
// layouts): text to number by its digits, number to text as the source field writes
// it, date to text as YYYYMMDD, text to date from YYYYMMDD or dd/mm/yyyy, logical to
// "T"/"F" and back. A number whose text does not fit a text field throws ValueTooLarge
// (cutting digits would change it); longer texts are cut by encode_field.
Value convert_value(const FieldDef& from, const Value& value, const FieldDef& to);

// Blank record image (deleted flag and all fields blank).
std::string blank_record(const DbfLayout& layout);

}  // namespace tarvo::store
