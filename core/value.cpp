#include "core/value.h"

namespace tarvo {

const std::string& Value::text() const {
    static const std::string kEmpty;
    return is_text() ? std::get<std::string>(v_) : kEmpty;
}

Value Value::empty_of(ValueType t) {
    switch (t) {
        case ValueType::Text: return Value(std::string());
        case ValueType::Number: return Value(0.0);
        case ValueType::Date: return Value(Date());
        case ValueType::Logical: return Value(false);
    }
    return Value();
}

}  // namespace tarvo
