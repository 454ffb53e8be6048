// Index key expressions: the small xBase subset the catalogue uses (field names,
// "+", UPPER, STR, STRZERO, DTOS, DTOC, parentheses), parsed once against a table
// layout and then evaluated on raw records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "store/dbf.h"

namespace tarvo::store {

// The longest key an index holds; longer character keys are cut.
constexpr std::size_t kMaxKeyLength = 240;

class KeyExpr {
public:
    KeyExpr() = default;
    // Parses `text` (names without regard to case); throws StoreError with the reason.
    static KeyExpr parse(std::string_view text, const DbfLayout& layout);

    // A key that is a single number or date field is numeric (8-byte key); any other
    // expression gives a character key as wide as its result.
    bool numeric() const { return numeric_; }
    std::size_t length() const { return length_; }
    const std::string& text() const { return text_; }
    // A normalised spelling ("str(i7_0)" of an N(4) field -> "STR(I7_0,4,0)") for telling
    // whether a stored expression is the one asked for.
    const std::string& canonical() const { return canonical_; }

    // The key of a record image (byte 0 is the deleted flag); `out` gets length() bytes.
    void evaluate(const char* record, std::string& out) const;
    // The bytes to seek with: a text for character keys (a shorter text seeks a
    // prefix), a number or date for numeric keys.
    std::string seek_key(const Value& value) const;

private:
    enum class Op : std::uint8_t { Field, Concat, Upper, Str, StrZero, Dtos, Dtoc };
    enum class Kind : std::uint8_t { Text, Number, Date, Logical };
    struct Node {
        Op op = Op::Field;
        Kind kind = Kind::Text;
        int field = -1;          // Field
        int width = 0;           // result width (text kinds)
        int decimals = 0;        // Str, StrZero
        std::vector<int> args;   // child nodes
    };
    friend class KeyParser;

    void eval_node(int node, const char* record, std::string& out) const;
    std::string canonical_node(int node) const;
    double number_of(int node, const char* record) const;

    std::vector<Node> nodes_;
    int root_ = -1;
    std::vector<std::uint32_t> offsets_;  // field offsets in the record
    std::vector<FieldDef> fields_;        // fields the expression reads, by index in layout
    std::string text_;
    std::string canonical_;
    std::size_t length_ = 0;
    bool numeric_ = false;
};

// 8-byte numeric keys: big-endian IEEE doubles, sign bit flipped for values >= 0 and
// all bits inverted for negatives, so that they sort bytewise.
std::string encode_numeric_key(double value);
double decode_numeric_key(std::string_view key);

}  // namespace tarvo::store
