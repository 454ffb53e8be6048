// Calendar date as a day number, with the empty date of xBase.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo {

class Date {
public:
    Date() = default;  // the empty date
    static Date from_dmy(int day, int month, int year);  // empty when not a real date
    static Date from_day_number(std::int32_t n) { Date d; d.n_ = n; return d; }

    bool empty() const { return n_ == 0; }
    std::int32_t day_number() const { return n_; }  // Julian day number; 0 when empty
    int day() const;
    int month() const;
    int year() const;
    int day_of_week() const;  // DOW: 1 = Sunday ... 7 = Saturday; 0 when empty

    Date operator+(int days) const { return empty() ? *this : from_day_number(n_ + days); }
    Date operator-(int days) const { return empty() ? *this : from_day_number(n_ - days); }
    int operator-(Date other) const { return n_ - other.n_; }
    auto operator<=>(const Date&) const = default;

private:
    std::int32_t n_ = 0;
};

bool is_leap_year(int year);
int days_in_month(int month, int year);

std::string DTOS(Date d);  // "YYYYMMDD"; 8 blanks when empty
std::string DTOC(Date d);  // "dd/mm/yyyy"; "  /  /    " when empty
Date STOD(std::string_view yyyymmdd);  // empty when not a date
// "dd/mm/yyyy" or "dd/mm/yy" (two-digit years 50..99 -> 19xx, 00..49 -> 20xx); empty
// for a blank or invalid text.
Date CTOD(std::string_view ddmmyyyy);

}  // namespace tarvo
