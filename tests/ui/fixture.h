// A toolkit on the headless backend, for the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "core/cp850.h"
#include "core/date.h"
#include "core/value.h"

#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {

inline void PrintTo(const Value& v, std::ostream* os) {
    switch (v.type()) {
        case ValueType::Text: *os << '"' << cp850_to_utf8(v.text()) << '"'; break;
        case ValueType::Number: *os << v.number(); break;
        case ValueType::Date: *os << DTOC(v.date()); break;
        case ValueType::Logical: *os << (v.logical() ? ".T." : ".F."); break;
    }
}

class UiTest : public ::testing::Test {
protected:
    HeadlessBackend backend;
    Ui ui{backend};

    std::string row(int r) const { return ui.screen.row_text(r); }
    std::string cells(int r, int c, int n) const { return ui.screen.bytes(r, c, n); }
};

}  // namespace tarvo
