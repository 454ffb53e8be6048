#include "store/keyexpr.h"

#include <cmath>
#include <cstring>

#include "core/numbers.h"
#include "core/text.h"
#include "store/error.h"

namespace tarvo::store {

std::string encode_numeric_key(double value) {
    if (value == 0.0 || std::isnan(value)) value = 0.0;  // no negative zero
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    if (bits >> 63) bits = ~bits;
    else bits |= std::uint64_t(1) << 63;
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[std::size_t(i)] = char((bits >> (56 - 8 * i)) & 0xFF);
    return out;
}

double decode_numeric_key(std::string_view key) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i) bits = (bits << 8) | std::uint8_t(key[i]);
    if (bits >> 63) bits &= ~(std::uint64_t(1) << 63);
    else bits = ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

class KeyParser {
public:
    KeyParser(std::string_view text, const DbfLayout& layout, KeyExpr& out)
        : s_(text), layout_(layout), out_(out) {}

    void run() {
        out_.root_ = expression();
        skip_space();
        if (pos_ != s_.size()) fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
    }

private:
    using Node = KeyExpr::Node;
    using Op = KeyExpr::Op;
    using Kind = KeyExpr::Kind;

    [[noreturn]] void fail(const std::string& why) {
        throw StoreError("key expression \"" + std::string(s_) + "\": " + why);
    }
    void skip_space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool accept(char c) {
        skip_space();
        if (pos_ < s_.size() && s_[pos_] == c) { ++pos_; return true; }
        return false;
    }
    void expect(char c) {
        if (!accept(c)) fail(std::string("expected \"") + c + "\"");
    }
    static Node make(Op op) {
        Node n;
        n.op = op;
        n.kind = Kind::Text;
        return n;
    }
    int add(Node n) {
        out_.nodes_.push_back(std::move(n));
        return int(out_.nodes_.size()) - 1;
    }
    const Node& node(int i) const { return out_.nodes_[std::size_t(i)]; }

    int expression() {
        int left = term();
        while (accept('+')) {
            int right = term();
            if (node(left).kind != Kind::Text || node(right).kind != Kind::Text)
                fail("\"+\" joins texts only");
            Node n = make(Op::Concat);
            n.width = node(left).width + node(right).width;
            n.args = {left, right};
            left = add(std::move(n));
        }
        return left;
    }

    std::string identifier() {
        skip_space();
        std::size_t start = pos_;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                      (pos_ > start && c >= '0' && c <= '9');
            if (!ok) break;
            ++pos_;
        }
        return UPPER(s_.substr(start, pos_ - start));
    }

    int integer() {
        skip_space();
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (start == pos_ || pos_ - start > 3) fail("expected a small whole number");
        return std::stoi(std::string(s_.substr(start, pos_ - start)));
    }

    int term() {
        if (accept('(')) {
            int inner = expression();
            expect(')');
            return inner;
        }
        std::string name = identifier();
        if (name.empty()) fail("expected a field name or a function");
        // FIELD->NAME and alias prefixes are not part of this subset.
        if (accept('(')) return function(name);
        int f = layout_.find(name);
        if (f < 0) fail("no field " + name);
        const FieldDef& fd = layout_.field(std::size_t(f));
        Node n = make(Op::Field);
        n.field = f;
        n.width = fd.length;
        switch (fd.type) {
            case FieldType::Numeric: n.kind = Kind::Number; n.decimals = fd.decimals; break;
            case FieldType::Date: n.kind = Kind::Date; break;
            case FieldType::Logical: n.kind = Kind::Logical; break;
            case FieldType::Memo: fail("memo field " + name + " cannot be a key");
            default: break;
        }
        return add(std::move(n));
    }

    int function(const std::string& name) {
        int arg = expression();
        Node n = make(Op::Upper);
        n.args = {arg};
        const Kind k = node(arg).kind;
        if (name == "UPPER") {
            if (k != Kind::Text) fail("UPPER takes a text");
            n.width = node(arg).width;
        } else if (name == "STR" || name == "STRZERO") {
            if (k != Kind::Number) fail(name + " takes a number");
            n.op = name == "STR" ? Op::Str : Op::StrZero;
            // Without a width, as xBase: a field's own width and decimals (STR(I7_0) of an
            // N(4) field is 4 characters), 10 characters for anything else.
            const bool field = node(arg).op == Op::Field;
            n.width = field ? node(arg).width : 10;
            n.decimals = field ? node(arg).decimals : 0;
            if (accept(',')) {
                n.width = integer();
                n.decimals = 0;
                if (accept(',')) n.decimals = integer();
            }
            if (n.width < 1 || n.width > 40 || n.decimals > 15) fail(name + " with a bad width");
        } else if (name == "DTOS" || name == "DTOC") {
            if (k != Kind::Date) fail(name + " takes a date");
            n.op = name == "DTOS" ? Op::Dtos : Op::Dtoc;
            n.width = name == "DTOS" ? 8 : 10;
        } else {
            fail("function " + name + " is not supported");
        }
        expect(')');
        return add(std::move(n));
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const DbfLayout& layout_;
    KeyExpr& out_;
};

KeyExpr KeyExpr::parse(std::string_view text, const DbfLayout& layout) {
    KeyExpr e;
    e.text_ = std::string(trim(text));
    if (e.text_.empty()) throw StoreError("empty key expression");
    KeyParser(e.text_, layout, e).run();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        e.offsets_.push_back(layout.offset(i));
        e.fields_.push_back(layout.field(i));
    }
    Node& root = e.nodes_[std::size_t(e.root_)];
    if (root.kind == Kind::Logical) root.kind = Kind::Text;  // a lone logical: "T"/"F"
    e.numeric_ = root.kind == Kind::Number || root.kind == Kind::Date;
    e.length_ = e.numeric_ ? 8 : std::min<std::size_t>(std::size_t(root.width), kMaxKeyLength);
    e.canonical_ = e.canonical_node(e.root_);
    return e;
}

std::string KeyExpr::canonical_node(int i) const {
    const Node& n = nodes_[std::size_t(i)];
    auto arg = [&](std::size_t k) { return canonical_node(n.args[k]); };
    switch (n.op) {
        case Op::Field: return UPPER(fields_[std::size_t(n.field)].name);
        case Op::Concat: return arg(0) + "+" + arg(1);
        case Op::Upper: return "UPPER(" + arg(0) + ")";
        case Op::Str:
        case Op::StrZero:
            return std::string(n.op == Op::Str ? "STR(" : "STRZERO(") + arg(0) + "," + std::to_string(n.width) +
                   "," + std::to_string(n.decimals) + ")";
        case Op::Dtos: return "DTOS(" + arg(0) + ")";
        case Op::Dtoc: return "DTOC(" + arg(0) + ")";
    }
    return "";
}

double KeyExpr::number_of(int i, const char* record) const {
    const Node& n = nodes_[std::size_t(i)];
    const std::size_t f = std::size_t(n.field);
    return VAL(std::string_view(record + offsets_[f], std::size_t(fields_[f].length)));
}

void KeyExpr::eval_node(int i, const char* record, std::string& out) const {
    const Node& n = nodes_[std::size_t(i)];
    switch (n.op) {
        case Op::Field: {
            const std::size_t f = std::size_t(n.field);
            const char* raw = record + offsets_[f];
            if (fields_[f].type == FieldType::Logical) {
                const char c = raw[0];
                out.push_back(c == 'T' || c == 't' || c == 'Y' || c == 'y' ? 'T' : 'F');
            } else {
                out.append(raw, std::size_t(fields_[f].length));
            }
            return;
        }
        case Op::Concat:
            eval_node(n.args[0], record, out);
            eval_node(n.args[1], record, out);
            return;
        case Op::Upper: {
            const std::size_t start = out.size();
            eval_node(n.args[0], record, out);
            for (std::size_t k = start; k < out.size(); ++k)
                out[k] = char(upper_char(static_cast<unsigned char>(out[k])));
            return;
        }
        case Op::Str:
        case Op::StrZero: {
            const double v = number_of(n.args[0], record);
            out += n.op == Op::Str ? STR(v, n.width, n.decimals) : STRZERO(v, n.width, n.decimals);
            return;
        }
        case Op::Dtos:
        case Op::Dtoc: {
            const Node& a = nodes_[std::size_t(n.args[0])];
            const char* raw = record + offsets_[std::size_t(a.field)];
            Date d = STOD(std::string_view(raw, 8));
            out += n.op == Op::Dtos ? DTOS(d) : DTOC(d);
            return;
        }
    }
}

void KeyExpr::evaluate(const char* record, std::string& out) const {
    out.clear();
    const Node& root = nodes_[std::size_t(root_)];
    if (numeric_) {
        const std::size_t f = std::size_t(root.field);
        const char* raw = record + offsets_[f];
        double v = root.kind == Kind::Date ? double(STOD(std::string_view(raw, 8)).day_number())
                                           : VAL(std::string_view(raw, std::size_t(fields_[f].length)));
        out = encode_numeric_key(v);
        return;
    }
    eval_node(root_, record, out);
    out.resize(length_, ' ');
}

std::string KeyExpr::seek_key(const Value& value) const {
    if (numeric_) {
        if (value.is_date()) return encode_numeric_key(double(value.date().day_number()));
        if (value.is_text()) return encode_numeric_key(VAL(value.text()));
        return encode_numeric_key(value.number());
    }
    std::string s;
    if (value.is_date()) {
        s = DTOS(value.date());
    } else if (value.is_number()) {
        // A number seeks a key that is one STR or STRZERO as that function writes it.
        const Node& root = nodes_[std::size_t(root_)];
        if (root.op == Op::Str) s = STR(value.number(), root.width, root.decimals);
        else if (root.op == Op::StrZero) s = STRZERO(value.number(), root.width, root.decimals);
        else s = STR(value.number());
    } else {
        s = value.text();
    }
    if (s.size() > length_) s.resize(length_);
    return s;
}

}  // namespace tarvo::store
