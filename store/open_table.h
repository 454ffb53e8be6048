// A table of the catalogue open in its own work area for as long as a routine needs it.
#pragma once

#include <string>

namespace tarvo::store {

class Access;
class Table;

// The table `number` open for the lifetime of this object (left open when it was open
// already); `alt_file` opens another file of the same layout in its place.
class OpenTable {
public:
    OpenTable(Access& access, int number, const std::string& alt_file = {});
    ~OpenTable();
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;
    Table* get() { return table_; }
    explicit operator bool() const { return table_ != nullptr; }

private:
    Access& access_;
    int number_;
    bool opened_ = false;
    Table* table_ = nullptr;
};

}  // namespace tarvo::store
