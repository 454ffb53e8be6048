// The posting rules of the account-coded entries: where each page and line posts, the later
// value replacing the earlier, the months of page 2, posting once, the dependant's check of
// the payments; and the checks of a new entry.
#include "tax/account_entries.h"

#include <gtest/gtest.h>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"

namespace tarvo::tax {
namespace {

store::ContasRecord account(const std::string& code, int page, int line, const std::string& cpf, const std::string& cnpj,
                            const std::string& months, const std::string& name, const std::string& status = "S") {
    store::ContasRecord a;
    a.CDCONTA = code;
    a.NMDESCRICA = "CONTA " + code;
    a.CDSTATUS = status;
    a.PAGINA = page;
    a.LINHA = line;
    a.TEMCPF = cpf;
    a.TEMCGC = cnpj;
    a.LIVROCX = months;
    a.TEMDESCR = name;
    a.TEMOBSV = "N";
    return a;
}

Chart chart() {
    Chart c;
    for (const store::ContasRecord& a :
         {account("1000", 0, 0, "N", "N", "N", "N", "N"), account("1004", 1, 4, "N", "S", "N", "S"),
          account("1005", 1, 5, "N", "S", "N", "S"), account("2001", 2, 1, "S", "N", "S", "S"),
          account("6001", 6, 1, "S", "S", "N", "S"), account("5041", 3, 4, "N", "N", "N", "N"),
          account("1331", 13, 31, "N", "N", "N", "N")})
        c[trim(a.CDCONTA)] = a;
    return c;
}

store::Imp13Record entry(const std::string& code, double value, const std::string& number = {}, int first = 0,
                         int last = 0, const std::string& dependant = {}, const std::string& name = "FONTE") {
    store::Imp13Record e;
    e.CPF = "11144477735";
    e.CDCONTA = code;
    e.DESCONTA = name;
    e.VALODESP = value;
    e.NROCGCCPF = number;
    e.MESINI = first;
    e.MESFIM = last;
    e.CPFDEPEN = dependant;
    return e;
}

class AccountEntriesTest : public ::testing::Test {
protected:
    int post() { return post_entries(op_, chart_, "11144477735", entries_, targets_); }
    ScriptedOperator op_;
    Chart chart_ = chart();
    std::vector<store::Imp13Record> entries_;
    PostingTargets targets_;
};

TEST_F(AccountEntriesTest, TheSecondEntryOfAPayerAndLineReplacesTheFirst) {
    const std::string cnpj = "11222333000181";
    entries_ = {entry("1004", 100.0, cnpj), entry("1005", 7.0, cnpj), entry("1004", 250.0, cnpj)};
    EXPECT_EQ(replaced_entry(chart_, entries_, entries_[2]), 0);
    EXPECT_EQ(replaced_entry(chart_, entries_, entries_[1]), -1);
    EXPECT_EQ(post(), 3);
    ASSERT_EQ(targets_.income.size(), 1u);
    const store::Imp02Record& line = targets_.income.front();
    EXPECT_DOUBLE_EQ(line.I1_4, 250.0);
    EXPECT_DOUBLE_EQ(line.I1_5, 7.0);
    EXPECT_EQ(trim(line.I1_1), "J");
    EXPECT_EQ(trim(line.I1_3), "11.222.333/0001-81");
}

TEST_F(AccountEntriesTest, PageTwoMonthsThreeToFiveAndTheYearlyTotal) {
    store::Imp02Record existing;
    existing.I1_1 = "F";
    existing.I1_2 = "FONTE";
    existing.I1_11 = "S";
    existing.I1_401 = 40.0;
    targets_.income = {existing};
    entries_ = {entry("2001", 100.0, "", 3, 5)};
    EXPECT_EQ(post(), 1);
    ASSERT_EQ(targets_.income.size(), 1u);
    const store::Imp02Record& r = targets_.income.front();
    EXPECT_DOUBLE_EQ(r.I1_402, 0.0);
    EXPECT_DOUBLE_EQ(r.I1_403, 100.0);
    EXPECT_DOUBLE_EQ(r.I1_404, 100.0);
    EXPECT_DOUBLE_EQ(r.I1_405, 100.0);
    EXPECT_DOUBLE_EQ(r.I1_406, 0.0);
    EXPECT_DOUBLE_EQ(r.I1_4, 340.0);
}

TEST_F(AccountEntriesTest, PostingTwiceChangesNothingAndCountsNone) {
    entries_ = {entry("1004", 100.0, "11222333000181"), entry("5041", 30.0), entry("1331", 5.0), entry("9999", 1.0)};
    EXPECT_EQ(post(), 4);
    EXPECT_EQ(posting_message(4), "Feitos   4 lancamentos");
    ASSERT_TRUE(targets_.summary.has_value());
    EXPECT_DOUBLE_EQ(targets_.summary->I3_04GCPV, 30.0);
    EXPECT_DOUBLE_EQ(targets_.summary->I13_31, 5.0);
    for (const store::Imp13Record& e : entries_) EXPECT_TRUE(e.LANCADO);
    const auto income = targets_.income;
    const auto summary = targets_.summary->to_values();
    EXPECT_EQ(post(), 0);
    EXPECT_EQ(posting_message(0), "Feito   0 lancamento");
    EXPECT_EQ(targets_.income.size(), income.size());
    EXPECT_EQ(targets_.income.front().to_values(), income.front().to_values());
    EXPECT_EQ(targets_.summary->to_values(), summary);
}

TEST_F(AccountEntriesTest, APaymentForAnUnknownDependantIsMarkedPostedWithoutEffect) {
    store::Imp03Record dep;
    dep.CPFDEPEN = "52998224725";
    dep.NRODEPEN = 1;
    struct Case {
        std::vector<store::Imp03Record> dependants;
        std::string message;
    };
    for (const Case& c : {Case{{}, cp("O lancamento indicou CPF de dependente não existente")},
                          Case{{dep}, "Lancamento para dependente nao existente"}}) {
        targets_ = {};
        targets_.dependants = c.dependants;
        entries_ = {entry("6001", 80.0, "11222333000181", 0, 0, "11144477735")};
        EXPECT_EQ(post(), 1);
        EXPECT_TRUE(entries_.front().LANCADO);
        EXPECT_TRUE(targets_.payments.empty());
        EXPECT_EQ(op_.texts(ScriptedOperator::Kind::Error).back(), c.message);
    }
    // A dependant of the client: the payment with the dependant's number.
    targets_ = {};
    targets_.dependants = {dep};
    entries_ = {entry("6001", 80.0, "11222333000181", 0, 0, "52998224725")};
    EXPECT_EQ(post(), 1);
    ASSERT_EQ(targets_.payments.size(), 1u);
    EXPECT_DOUBLE_EQ(targets_.payments.front().I6_4, 80.0);
    EXPECT_DOUBLE_EQ(targets_.payments.front().I6_6, 1.0);
}

TEST_F(AccountEntriesTest, TheChecksOfANewEntry) {
    EXPECT_FALSE(VE_CONTA(op_, chart_, "1234"));
    EXPECT_EQ(op_.texts(ScriptedOperator::Kind::Error).back(), cp("Código não existente!"));
    EXPECT_FALSE(VE_CONTA(op_, chart_, "1000"));
    EXPECT_TRUE(VE_CONTA(op_, chart_, "1004"));

    const store::ContasRecord& p2 = chart_.at("2001");
    const store::ContasRecord& p6 = chart_.at("6001");
    struct Months {
        const store::ContasRecord* account;
        int first, last;
        bool ok;
    };
    for (const Months& m : {Months{&p2, 3, 5, true}, Months{&p2, 0, 0, false}, Months{&p6, 0, 0, true},
                            Months{&p2, 5, 3, false}, Months{&p2, 12, 13, true}, Months{&p2, 13, 0, false}})
        EXPECT_EQ(VEDAT(*m.account, m.first, m.last), m.ok) << m.first << "-" << m.last;

    struct Check {
        std::string code;
        store::Imp13Record e;
        std::string message;
    };
    for (Check c : {Check{"1004", entry("1004", 10.0, ""), "Falta preencher o CNPJ ou CPF"},
                    Check{"2001", entry("2001", 10.0, "", 0), cp("Falta preencher o mês de lançamento")},
                    Check{"1004", entry("1004", 0.0, "11222333000181"), "Falta preencher o valor"},
                    Check{"1004", entry("1004", 1.0, "11222333000181", 0, 0, "", ""), "Falta preencher o Nome da fonte"},
                    Check{"1004", entry("1004", 1.0, "11222333000181"), ""}})
        EXPECT_EQ(check_entry(chart_.at(c.code), c.e), c.message) << c.code;
    store::Imp13Record named = entry("5041", 1.0, "", 0, 0, "", "");
    EXPECT_EQ(check_entry(chart_.at("5041"), named), "");
    EXPECT_EQ(trim(named.DESCONTA), "CONTA 5041");
}

}  // namespace
}  // namespace tarvo::tax
