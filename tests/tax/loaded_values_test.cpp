// The values a record may hold as the load judges them: what a form refuses is a fault; what
// may legitimately be negative or empty is not.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/cp850.h"
#include "store/catalogue.h"
#include "store/dbf.h"
#include "tax/loaded_values.h"

namespace tarvo::tax::test {
namespace {

// A record of table `table` in its catalogue layout: the values given, every other field blank;
// `raw` writes a field's bytes as they stand.
struct Record {
    int table;
    std::map<std::string, Value> values;
    std::map<std::string, std::string> raw = {};
};

std::vector<std::string> faults_of(const Record& r) {
    const store::DbfLayout layout(store::find_table(r.table)->fields);
    std::string image = store::blank_record(layout);
    char buf[600];
    for (const auto& [name, v] : r.values) {
        const int i = layout.find(name);
        EXPECT_GE(i, 0) << name;
        store::encode_field(layout.field(std::size_t(i)), v, buf);
        image.replace(layout.offset(std::size_t(i)), std::size_t(layout.field(std::size_t(i)).length), buf,
                      std::size_t(layout.field(std::size_t(i)).length));
    }
    for (const auto& [name, bytes] : r.raw) image.replace(layout.offset(std::size_t(layout.find(name))), bytes.size(), bytes);
    std::vector<std::string> out;
    for (const ValueFault& f : value_faults(r.table, layout, image)) out.push_back(f.field + ": " + cp850_to_utf8(f.why));
    return out;
}

TEST(LoadedValues, WhatTheFormsWouldRefuseIsAFault) {
    struct Case {
        const char* name;
        Record record;
        std::string fault;  // the first fault, "" for none
    };
    const Date may = Date::from_dmy(10, 5, 2020);
    const Case cases[] = {
        // Accepted: losses and results, empty dates (blank or zeros), kind 0 as property, old fund rows.
        {"a month's loss in stocks", {7, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(1)}, {"DAY_TRADE", Value("1")}, {"REC_MES03", Value(-500.0)}}}, ""},
        {"a fund row of the old numbering", {7, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(60)}, {"DAY_TRADE", Value("3")}}}, ""},
        {"a sale of kind 0 without a date", {7, {{"TIPO_BEM", Value(0)}, {"VAL_ALI", Value(1000.0)}}}, ""},
        {"a date of zeros", {7, {{"TIPO_BEM", Value(1)}}, {{"DATA_ALI", "00000000"}}}, ""},
        {"29 February", {7, {{"TIPO_BEM", Value(2)}, {"DIA_REC02", Value(29)}, {"DATA_ALI", Value(may)}}}, ""},
        {"a rural loss", {15, {{"I4R_01", Value(-1000.0)}, {"I5_08", Value(-10.0)}, {"I3_01OR", Value(10.0)}}}, ""},
        {"an empty birth date", {9, {{"CPF", Value("11144477735")}}}, ""},
        {"a stock row of the older form, without kind", {7, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(25)}}}, ""},
        {"a cash-book entry without date nor kind", {19, {{"VALOR", Value(10.0)}}}, ""},
        {"a property abroad without figures", {16, {{"VALUSE", Value(0.0)}}}, ""},
        // Refused.
        {"30 February", {7, {{"TIPO_BEM", Value(2)}, {"DIA_REC02", Value(30)}}}, "DIA_REC02: dia 30 não existe em Fevereiro"},
        {"a negative day", {7, {{"TIPO_BEM", Value(2)}, {"DIA_REC05", Value(-1)}}}, "DIA_REC05: dia -1 não existe em Maio"},
        {"a fund row 0", {7, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(0)}, {"DAY_TRADE", Value("3")}}}, "RVAR_NRO: linha 0 da renda variável fora de 1 a 99"},
        {"a nature beyond the list", {7, {{"TIPO_BEM", Value(3)}, {"CODNATUR", Value(8)}}}, "CODNATUR: natureza 8 fora de 0 a 7"},
        {"a dollar rate of 0 in a month received abroad", {7, {{"TIPO_BEM", Value(2)}, {"BEMBRASIL", Value("N")}, {"REC_USA07", Value(100.0)}}},
         "VAL_USA07: cotação do dólar zero no mês de Julho"},
        {"a currency rate of 0 abroad", {16, {{"RECEXT", Value(100.0)}}}, "VALUSE: cotação da moeda zero num imóvel com receita ou despesa no exterior"},
        {"an heir's share above 100", {3, {{"PERCENT", Value(100.5)}}}, "PERCENT: percentual 100.50 fora de 0 a 100"},
        {"a negative share", {20, {{"PERCENT", Value(-1.0)}}}, "PERCENT: percentual -1.00 fora de 0 a 100"},
        {"a negative debt", {5, {{"I8_4", Value(-1.0)}}}, "I8_4: valor -1.00 negativo"},
        {"a negative payment month", {6, {{"I6_407", Value(-1.0)}}}, "I6_407: valor -1.00 negativo"},
        {"a negative Carnê-Leão", {12, {{"I2_512", Value(-3.0)}}}, "I2_512: valor -3.00 negativo"},
        {"a negative herd", {15, {{"I7_2S", Value(-3.0)}}}, "I7_2S: valor -3.00 negativo"},
        {"a day of the month 32 in a date", {9, {}, {{"NASCIMENTO", "19700532"}}}, "NASCIMENTO: data inválida \"19700532\""},
        {"control bytes in a number", {2, {}, {{"I1_5", std::string("\x01\x02", 2)}}}, "I1_5: valor não numérico \"??\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = faults_of(c.record);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
        } else {
            EXPECT_FALSE(faults.empty());
            if (!faults.empty()) {
                EXPECT_EQ(faults.front(), c.fault);
            }
        }
    }
}

}  // namespace
}  // namespace tarvo::tax::test
