// The auxiliary lists' maintenance: one record kept per number, numbers carried between
// the lists without repeating them, the bank numbers of the assets written as digits.
#include "core/numbers.h"
#include "declarations/client_lock.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/aux_tables.h"

namespace tarvo::utilities::test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;  // name, number

struct RepeatedCase {
    const char* label;
    int table;
    Rows rows;
    std::vector<std::string> kept;  // names, in file order
};

class RemoveRepeated : public UtilitiesTest, public ::testing::WithParamInterface<RepeatedCase> {};

TEST_P(RemoveRepeated, KeepsTheFirstRecordOfEachNumberAndThoseWithout) {
    const RepeatedCase& c = GetParam();
    for (const auto& [name, id] : c.rows) add(c.table, {{"NOME", Value(name)}, {id_field(c.table), Value(id)}});
    const int removed = remove_repeated_ids(access, op, c.table);
    EXPECT_EQ(column(c.table, "NOME"), c.kept);
    EXPECT_EQ(removed, int(c.rows.size() - c.kept.size()));
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message),
              std::vector<std::string>{"Excluidos " + STR(removed, 3) + " CNPJs"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveRepeated,
    ::testing::Values(
        RepeatedCase{"banks_punctuated_or_not",
                     kAuxBanco,
                     {{"A", "00000000000191"}, {"B", "00.000.000/0001-91"}, {"C", ""}, {"D", ""},
                      {"E", "60746948000112"}, {"F", "00000000000191"}},
                     {"A", "C", "D", "E"}},
        RepeatedCase{"sources_cpf_and_cnpj",
                     kAuxFon,
                     {{"X", "111.444.777-35"}, {"Y", "11144477735"}, {"Z", "12.345.678/0001-95"}, {"W", "111.444.777-35"}},
                     {"X", "Z"}},
        RepeatedCase{"nothing_repeated", kAuxBanco, {{"A", "00000000000191"}, {"B", "60746948000112"}}, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.label); });

// AUXFON -> AuxBanco and back: CNPJs only, each once, whatever their punctuation; a second
// run adds nothing.
TEST_F(UtilitiesTest, TransfersCarryEachCnpjOnce) {
    add(kAuxFon, {{"NOME", Value("BANCO UM S.A. COM UM NOME LONGO DEMAIS")}, {"CGCCPF", Value("00.000.000/0001-91")}});
    add(kAuxFon, {{"NOME", Value("PESSOA FISICA")}, {"CGCCPF", Value("111.444.777-35")}});
    add(kAuxFon, {{"NOME", Value("BANCO UM OUTRA VEZ")}, {"CGCCPF", Value("00000000000191")}});
    add(kAuxFon, {{"NOME", Value("BANCO DOIS")}, {"CGCCPF", Value("60.746.948/0001-12")}});
    add(kAuxBanco, {{"NOME", Value("BANCO DOIS")}, {"CNPJ", Value("60746948000112")}});
    add(kAuxBanco, {{"NOME", Value("BANCO TRES")}, {"CNPJ", Value("12.345.678/0001-95")}});

    EXPECT_EQ(transfer_ids(access, op, true), 1);
    EXPECT_EQ(column(kAuxBanco, "CNPJ"),
              (std::vector<std::string>{"60746948000112", "12.345.678/0001-95", "00000000000191"}));
    EXPECT_EQ(column(kAuxBanco, "NOME").back(), "BANCO UM S.A. COM UM NOME LONG");  // 30 characters
    EXPECT_EQ(transfer_ids(access, op, true), 0);

    EXPECT_EQ(transfer_ids(access, op, false), 1);
    EXPECT_EQ(column(kAuxFon, "CGCCPF").back(), "12.345.678/0001-95");
    EXPECT_EQ(column(kAuxFon, "NOME").back(), "BANCO TRES");
    EXPECT_EQ(transfer_ids(access, op, false), 0);
    EXPECT_EQ(column(kAuxFon, "CGCCPF").size(), 5u);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message),
              (std::vector<std::string>{"Incluidos 1 CNPJs", "Incluidos 0 CNPJs", "Incluidos 1 CNPJs", "Incluidos 0 CNPJs"}));
}

// The bank fix: punctuated numbers of 18 characters become digits; a CPF (14 characters)
// stays; clients open on a terminal or being saved are left as they are and named.
TEST_F(UtilitiesTest, BankFixWritesDigitsOfFreeClientsOnly) {
    const std::string free = "11144477735", open = "22233344405", saving = "33344455560";
    add(9, {{"CPF", Value(free)}});
    add(9, {{"CPF", Value(open)}, {"NUSUAT", Value("07")}});
    add(9, {{"CPF", Value(saving)}});
    const auto asset = [&](const std::string& cpf, int line, const std::string& id) {
        add(4, {{"CPF", Value(cpf)}, {"I7_0", Value(line)}, {"CPF_CNPJ", Value(id)}});
    };
    asset(free, 10, "00.000.000/0001-91");
    asset(free, 20, "111.444.777-35");
    asset(free, 30, "60746948000112");
    asset(open, 10, "00.000.000/0001-91");
    asset(saving, 10, "12.345.678/0001-95");
    auto held = declarations::ClientLock::try_acquire(access.settings.data_folder, saving);
    ASSERT_TRUE(held.held());

    EXPECT_EQ(fix_bank_ids(access, op), 1);
    EXPECT_EQ(column(4, "CPF_CNPJ"), (std::vector<std::string>{"00000000000191", "111.444.777-35", "60746948000112",
                                                              "00.000.000/0001-91", "12.345.678/0001-95"}));
    const auto messages = op.texts(ScriptedOperator::Kind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "   1 ocorrencias");
    EXPECT_NE(messages[1].find("CPF " + open + ": "), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find("terminal 07"), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find("CPF " + saving + ": "), std::string::npos) << messages[1];

    held.release();
    EXPECT_EQ(fix_bank_ids(access, op), 1);
    EXPECT_EQ(column(4, "CPF_CNPJ")[4], "12345678000195");
}

TEST_F(UtilitiesTest, BankFixWithNothingToFix) {
    add(4, {{"CPF", Value("11144477735")}, {"I7_0", Value(10)}, {"CPF_CNPJ", Value("00000000000191")}});
    EXPECT_EQ(fix_bank_ids(access, op), 0);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message), std::vector<std::string>{"Sem ocorrencias!"});
}

}  // namespace
}  // namespace tarvo::utilities::test
