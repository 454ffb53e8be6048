// A dynamically typed xBase value: text (CP850), number, date or logical.
#pragma once

#include <string>
#include <variant>

#include "core/date.h"

namespace tarvo {

enum class ValueType { Text, Number, Date, Logical };

class Value {
public:
    Value() : v_(std::string()) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(double n) : v_(n) {}
    Value(int n) : v_(double(n)) {}
    Value(Date d) : v_(d) {}
    Value(bool b) : v_(b) {}

    ValueType type() const { return ValueType(v_.index()); }
    bool is_text() const { return v_.index() == 0; }
    bool is_number() const { return v_.index() == 1; }
    bool is_date() const { return v_.index() == 2; }
    bool is_logical() const { return v_.index() == 3; }

    // Accessors return the empty value of the type when the value holds another type.
    const std::string& text() const;
    double number() const { return is_number() ? std::get<double>(v_) : 0.0; }
    Date date() const { return is_date() ? std::get<Date>(v_) : Date(); }
    bool logical() const { return is_logical() ? std::get<bool>(v_) : false; }

    bool operator==(const Value&) const = default;

    // The empty value of a type: "", 0, the empty date, false.
    static Value empty_of(ValueType t);

private:
    std::variant<std::string, double, Date, bool> v_;
};

}  // namespace tarvo
