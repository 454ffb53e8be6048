// An open declaration for tests and benchmarks: an operator, the store's access and the
// Declaration on it, one terminal's installation, data and work folders, the working copies
// of the lists a test names, the client's CPF in both registers, and records appended to a
// working copy and read back. Test fixtures and benchmarks derive from it (or hold one)
// and add what their part needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/operator.h"
#include "core/value.h"
#include "model/declaration.h"
#include "store/access.h"
#include "store/table.h"
#include "tests/support/folders.h"

namespace tarvo::test {

template <class Op>
class OpenDeclaration {
public:
    using Field = std::pair<const char*, Value>;
    using Fields = std::initializer_list<Field>;
    using FieldList = std::vector<Field>;

    OpenDeclaration() = default;
    OpenDeclaration(const OpenDeclaration&) = delete;
    OpenDeclaration& operator=(const OpenDeclaration&) = delete;
    ~OpenDeclaration() { access.close_all(); }

    Op op;
    store::Access access{op};
    Declaration d{access};

    // The working copies of `lists`; the first that does not open is answered (0: all open).
    int open_lists(std::initializer_list<int> lists) {
        for (int n : lists)
            if (!access.open_working_copy(n)) return n;
        return 0;
    }

    // The client: its CPF in the register and the summary, and on the records added.
    void client(const std::string& cpf) {
        d.reg.CPF = d.sum.CPF = cpf;
        client_cpf_ = cpf;
    }

    // Appends a record to working copy n with the client's CPF, the fields and then the
    // fields of `more` (a test's changes to a usual row); answers its record number.
    std::uint32_t add(int n, Fields fields, Fields more = {}) { return add(n, FieldList(fields), more); }
    std::uint32_t add(int n, const FieldList& fields, Fields more = {}) {
        store::Table& t = d.list(n);
        if (!t.append_blank()) throw std::runtime_error("no record appended to working copy " + std::to_string(n));
        t.put("CPF", Value(client_cpf_));
        for (const auto& [name, value] : fields) t.put(name, value);
        for (const auto& [name, value] : more) t.put(name, value);
        t.commit();
        return t.recno();
    }

    // A field of record `recno` of working copy n.
    Value field(int n, std::uint32_t recno, const char* name) {
        store::Table& t = d.list(n);
        t.go_to(recno);
        return t.get(name);
    }

private:
    std::string client_cpf_;
};

}  // namespace tarvo::test
