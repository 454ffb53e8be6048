// The records of the digital rural cash book (Livro Caixa Digital do Produtor Rural, LCDPR)
// as the authority's published layout orders their fields, written once for the file's
// writer (export/) and its reader (import/). A record is a line: its type, then its fields,
// separated by "|". Dates are ddmmyyyy; amounts are cents, 19 digits with leading zeros; a
// balance is its absolute value followed by the field of its nature, "P" or "N".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::lcdpr {

// One record type and its fields after the type, in file order.
struct RecordLayout {
    const char* type;
    std::vector<const char*> fields;
};
// The layout of a record type; nullptr for a type the book does not have.
const RecordLayout* record_layout(std::string_view type);

// A record being written: its fields by name, then the line ("0000|LCDPR|...").
class RecordOut {
public:
    explicit RecordOut(std::string_view type);
    RecordOut& set(std::string_view field, std::string value);
    std::string line() const;

private:
    const RecordLayout* layout_;
    std::vector<std::string> values_;
};

// A record read from a line: its type and its fields by name (empty when the line has fewer
// fields). A line may also stand between separators ("|Q100|...|").
class RecordIn {
public:
    explicit RecordIn(std::string_view line);
    const std::string& type() const { return type_; }
    bool known() const { return layout_ != nullptr; }
    std::size_t field_count() const { return values_.size(); }
    std::string get(std::string_view field) const;

private:
    std::string type_;
    const RecordLayout* layout_ = nullptr;
    std::vector<std::string> values_;
};

// An amount in cents, 19 digits with leading zeros (the absolute value).
std::string amount(double value);
// A balance's nature: "P" above zero, "N" zero or below (the book's own rule).
const char* nature(double balance);

}  // namespace tarvo::lcdpr
