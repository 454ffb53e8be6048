#include "store/open_table.h"

#include "store/access.h"

namespace tarvo::store {

OpenTable::OpenTable(Access& access, int number, const std::string& alt_file) : access_(access), number_(number) {
    if (!access_.is_open({number, Role::Table})) {
        if (!access_.ABERTURA(number, false, alt_file) || !access_.is_open({number, Role::Table})) return;
        opened_ = true;
    }
    table_ = &access_.area(number);
    if (!table_->is_open()) table_ = nullptr;
}

OpenTable::~OpenTable() {
    if (opened_) access_.close(number_);
}

}  // namespace tarvo::store
