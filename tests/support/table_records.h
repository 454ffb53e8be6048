// Records appended straight to a table of a terminal's folders, as another program or an
// earlier session left them, for tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/operator.h"
#include "core/value.h"
#include "store/access.h"
#include "store/table.h"

namespace tarvo::test {

using RecordFields = std::vector<std::pair<std::string, Value>>;

// Appends a record with `fields` to table n of the folders of `settings` (the table is
// created when missing).
inline void append_record(const store::AccessSettings& settings, int n, const RecordFields& fields) {
    ScriptedOperator op;
    store::Access a(op);
    a.settings = settings;
    ASSERT_TRUE(a.ABERTURA(n, true)) << n;
    store::Table& t = a.area(n);
    ASSERT_TRUE(t.append_blank());
    for (const auto& [name, value] : fields) t.put(name, value);
    t.commit();
    a.close(n);
}

}  // namespace tarvo::test
