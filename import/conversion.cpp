// FAZCONV, CONV_DECL and CONV_NOVOS: a declaration file of the filing program into the
// client's tables. The file is checked (control numbers, the year, the identification), every
// record read into the rows it gives and every value judged; a fault anywhere refuses the file
// with its line and field, and nothing is written. A sound file replaces the client's rows of
// each table it gives in one step (the register, the declaration record, the income items,
// the dependants, assets, debts, payments and the partition).
#include "import/conversion.h"
#include "import/conversion_finish.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <set>
#include <map>
#include <optional>

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "import/client_rows.h"
#include "import/filing_gains.h"
#include "import/filing_reader.h"
#include "import/foreign_text.h"
#include "import/receipt.h"
#include "import/values.h"
#include "store/names.h"

namespace tarvo::import {
namespace {

// The limit of the deduction of education expenses per person in the base year.
constexpr double kEducationLimit = 3561.50;
// The placeholder of an amount that must be typed again in the new year.
constexpr double kPlaceholder = 0.01;

// What a declaration file gives, table by table; a table is replaced only when the file
// gives it.
struct ReadDeclaration {
    Row reg{9};
    Row decl{1};
    std::map<int, std::vector<Row>> tables;  // 2, 3, 4, 5, 6, 20
    bool heirs = false;                       // record 58: the heirs of table 3 replaced
    bool people = false;                      // records 25/35: the dependants and recipients replaced
    bool monthly = false;                     // records 22/49: the months of income from individuals
    bool stocks = false, funds = false;       // records 40 and 42: the variable income replaced
    std::vector<Row> variable;                // their rows of table 7
};

// Record 16 and the header: the register.
void identification(Reader& rd, const FilingFile& f, const FilingRecord& r, Row& reg) {
    const auto t = [&](const char* field, std::size_t first, std::size_t count) { rd.put(reg, field, Value(rd.text(r, first, count)), r, first); };
    t("TIPOEND", 74, 15);
    t("ENDERECO", 89, 37);
    t("NUMERO", 129, 6);
    t("COMPLEM", 135, 21);
    t("BAIRRO", 156, 19);
    const std::string cep = rd.text(r, 175, 8);
    if (!cep.empty() && (cep.size() != 8 || cep.find_first_not_of("0123456789") != std::string::npos)) rd.fault(r, 175, "CEP \"" + cep + cp("\" inválido"));
    rd.put(reg, "CEP", Value(cep), r, 175);
    t("CODMUNI", 184, 4);
    t("MUNICIPIO", 188, 30);
    const std::string uf = UPPER(rd.text(r, 228, 2));
    std::string why;
    if (!uf.empty() && !check_state(uf, why)) rd.fault(r, 228, why);
    rd.put(reg, "UF", Value(uf), r, 228);
    rd.put(reg, "EBRASIL", yes_no(uf != "EX"), r, 228);
    rd.put(reg, "EXTERIOR", yes_no(uf == "EX"), r, 228);
    t("CODEMB", 230, 3);
    const std::string country = rd.text(r, 233, 3);
    if (!country.empty() && country != "000" && !rd.codes.country(country)) rd.fault(r, 233, cp("país ") + country + cp(" inexistente na tabela"));
    rd.put(reg, "CODPAIS", Value(country), r, 233);
    t("EMAIL", 236, 90);
    t("NIT_TIT", 326, 11);
    rd.put(reg, "CPFCONJU", Value(rd.cpf(r, 337)), r, 337);
    const std::string ddd = rd.text(r, 348, 4);
    rd.put(reg, "DDDTEL", Value(ddd.empty() ? std::string() : pad_left(trim(ddd), 4)), r, 348);
    rd.put(reg, "NASCIMENTO", Value(rd.date(r, 361)), r, 361);
    t("TITULO", 369, 13);
    t("CDPRO", 382, 3);
    t("CODAT", 385, 2);
    rd.put(reg, "OCUPACAO", Value(rd.codes.description(58, "CDPRO", "OCUPACAO", rd.text(r, 382, 3))), r, 382);
    rd.put(reg, "DESCRAT", Value(rd.codes.description(59, "CODAT", "DESCRAT", rd.text(r, 385, 2))), r, 385);
    rd.put(reg, "USAPADRAO", yes_no(rd.text(r, 388, 1) != "S"), r, 388);
    const bool cur = rd.current;
    const std::string rectifying = rd.text(r, 389, 1);
    rd.put(reg, "RETIFICA", yes_no(cur && (rectifying == "S" || rectifying == "1")), r, 389);
    rd.put(reg, "NOVOEND", yes_no(cur && (rd.text(r, 391, 1) == "S" || rd.text(r, 391, 1) == "1")), r, 391);
    t("BANCO", 404, 3);
    t("AGENCIA", 407, 4);
    rd.put(reg, "E_INVALIDO", yes_no(cur && (rd.text(r, 411, 1) == "S" || rd.text(r, 411, 1) == "1")), r, 411);
    t("CONTACO", 413, 15);
    t("DEBITAUT", 428, 1);
    t("REGPROF", 466, 17);
    t("DDDFAX", 486, 2);
    t("TELCELU", 488, 9);
    const std::string phone = rd.text(r, 498, 11);
    rd.put(reg, "TELEFO", Value(phone.empty() ? std::string() : pad_left(trim(phone), 9)), r, 498);
    rd.put(reg, "TEMRURAL", Value(std::string("N")), r, 14);
    rd.put(reg, "IMPRE", Value(std::string(" ")), r, 14);
    rd.put(reg, "ORDEM", Value(0.0), r, 14);
    if (reg.get("ESTATUS").number() == 0 || !cur) rd.put(reg, "ESTATUS", Value(1.0), r, 14);
    const std::string own = receipt_with_check_digits(fixed_field(f.header.text, 165, 10));
    if (rd.prefilled) {
        // The pre-filled declaration has no receipts of its own; it gives the previous
        // year's one.
        const std::string in16 = rd.text(r, 392, 12);
        rd.put(reg, "NRORECIBO", Value(in16.find_first_not_of('0') == std::string::npos ? std::string() : in16), r, 392);
        rd.put(reg, "RECIBOATU", Value(std::string()), r, 392);
        rd.put(reg, "RECIBOANT", Value(receipt_with_check_digits(rd.text(r, 444, 10))), r, 444);
    } else if (cur) {
        std::string rectified = f.rectifying ? receipt_with_check_digits(fixed_field(f.header.text, 124, 10)) : std::string();
        const std::string in16 = rd.text(r, 392, 12);
        if (!in16.empty() && in16.find_first_not_of('0') != std::string::npos) rectified = in16;
        rd.put(reg, "NRORECIBO", Value(rectified), r, 392);
        rd.put(reg, "RECIBOATU", Value(own), f.header, 165);
        rd.put(reg, "RECIBOANT", Value(receipt_with_check_digits(fixed_field(f.header.text, 204, 10))), f.header, 204);
    } else {
        for (const char* field : {"TEM_USO", "TAM_USO", "I9_2", "I9_3"}) rd.put(reg, field, Value(0.0), r, 14);
        rd.put(reg, "I9_4", Value(std::string("N")), r, 14);
        rd.put(reg, "I9_5", Value(std::string("N")), r, 14);
        rd.put(reg, "NRORECIBO", Value(std::string()), r, 392);
        rd.put(reg, "RECIBOATU", Value(std::string()), r, 165);
        rd.put(reg, "RECIBOANT", Value(own), f.header, 165);
    }
}

// The place (1-based) of `number` in a list of numbers; 0 when absent.
int place_of(const std::vector<int>& list, int number) {
    const auto it = std::find(list.begin(), list.end(), number);
    return it == list.end() ? 0 : int(it - list.begin()) + 1;
}

class DeclarationReader {
public:
    // `only_monthly`: only the months of income from individuals (records 22 and 49).
    DeclarationReader(Reader& rd, ReadDeclaration& out, bool only_monthly = false) : rd_(rd), out_(out), only_monthly_(only_monthly) {}

    void read(const std::vector<FilingRecord>& records) {
        for (const FilingRecord& r : records) {
            const std::string type = r.type();
            if (type == "T9") break;
            if (type == "16") continue;
            const int t = type.find_first_not_of("0123456789") == std::string::npos ? std::stoi(type) : -1;
            record(t, r);
        }
        finish();
    }

private:
    std::vector<Row>& table(int n) { return out_.tables[n]; }
    Row item(const char* kind) {
        Row i(2);
        put(i, "I1_1", Value(std::string(kind)), *current_, 14);
        return i;
    }
    void put(Row& row, const char* field, const Value& v, const FilingRecord& r, std::size_t first) { rd_.put(row, field, v, r, first); }
    void money(Row& row, const char* field, const FilingRecord& r, std::size_t first) { put(row, field, Value(rd_.money(r, first)), r, first); }
    void name(Row& row, const char* field, const FilingRecord& r, std::size_t first, std::size_t count) {
        put(row, field, Value(rd_.text(r, first, count)), r, first);
    }
    bool cur() const { return rd_.current; }

    void record(int t, const FilingRecord& r) {
        current_ = &r;
        if (only_monthly_ && t != 22 && t != 49) return;
        switch (t) {
            case 17:
                if (cur()) money(out_.decl, "I13_31", r, 14), money(out_.decl, "I13_33", r, 79);
                break;
            case 19:
                if (!cur()) break;
                put(out_.reg, "CGCPAGADOR", Value(rd_.id(r, 14, 14)), r, 14);
                money(out_.decl, "I13_32", r, 28);
                money(out_.decl, "I13_31", r, 41);
                money(out_.decl, "I13_33", r, 54);
                break;
            case 21: legal_entity(r, false); break;
            case 22: BUSCA_RENPF(r); break;
            case 49: BUSCA_RENLC(r); break;
            case 32: legal_entity(r, true); break;
            case 23: exempt(r); break;
            case 25: dependant(r); break;
            case 26: payment(r); break;
            case 27: asset(r); break;
            case 28: debt(r); break;
            case 30: estate(r); break;
            case 34: party_donation(r); break;
            case 35: recipient(r); break;
            case 38: final_estate(r); break;
            case 39: departure(r); break;
            case 40: stock_month(r); break;
            case 42: fund_month(r); break;
            case 45: case 47: accumulated(r, t == 47); break;
            case 58: heir(r); break;
            case 59: partition(r); break;
            case 80: case 81: case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 92:
                CONV_NOVOS(t, r);
                break;
            default: break;  // records read by other imports (gains, rural, variable income) or passed over
        }
    }

    // 21 and 32: income from legal entities, the taxpayer's and the dependants'.
    void legal_entity(const FilingRecord& r, bool dependant) {
        Row i = item(dependant ? "D" : "J");
        const std::size_t s = dependant ? 11 : 0;  // the dependant's CPF shifts the fields
        if (dependant) put(i, "I1_8", Value(rd_.cpf(r, 14)), r, 14);
        put(i, "I1_3", Value(rd_.id(r, 14 + s, 14)), r, 14 + s);
        name(i, "I1_2", r, 28 + s, 60);
        if (cur()) {
            money(i, "I1_4", r, 88 + s);
            money(i, "I1_6", r, 101 + s);
            money(i, "I1_7", r, 114 + s);
            money(i, "I1_5", r, 127 + s);
            put(i, "DT_LC", Value(rd_.date(r, 140 + s)), r, 140 + s);
            // The pre-filled declaration's thirteenth-salary tax is not taken.
            if (dependant || !rd_.prefilled) money(i, "I1_39", r, 148 + s);
        } else {
            put(i, "I1_4", Value(kPlaceholder), r, 88 + s);
        }
        table(2).push_back(i);
    }

    // BUSCA_RENPF: a month of income from individuals and abroad (record 22) of the taxpayer or
    // a dependant, gathered per owner; GRAVA_MENSAL writes them when the owner changes.
    void BUSCA_RENPF(const FilingRecord& r) {
        if (!cur()) return;
        found_individuals = true;
        const bool dep = rd_.text(r, 14, 1) == "S";
        const std::string owner = dep ? rd_.cpf(r, 15) : std::string();
        if (!monthly_.empty() && owner != owner_) GRAVA_MENSAL();
        owner_ = owner;
        const int month = int(rd_.number(r, 26, 2));
        if (month < 1 || month > 12) {
            rd_.fault(r, 26, cp("mês ") + rd_.text(r, 26, 2) + cp(" inexistente"));
            return;
        }
        // Places: rent, other, cash book, abroad, social security, tax paid.
        static const std::size_t at[6] = {41, 54, 80, 67, 119, 145};
        for (int p = 0; p < 6; ++p) monthly_[p][month - 1] = rd_.money(r, at[p]);
        monthly_line_[month - 1] = r.line;
        out_.monthly = true;
    }

    // GRAVA_MENSAL: the months gathered of one owner as income items. Rent, other income and
    // the cash book's expenses one item a month; income from abroad, social security and tax
    // paid one item a year with its months.
    void GRAVA_MENSAL() { GRAVA_MENSAL(monthly_, owner_, {0, 1, 2}, *current_); }
    void GRAVA_MENSAL(std::map<int, std::array<double, 12>>& months, const std::string& owner, const std::set<int>& each_month,
                      const FilingRecord& r) {
        static const char* texts[6] = {"Rendimento de Alugueis", "Outros Rendimentos", "Despesas livro caixa",
                                       "Rendimentos do Exterior", "INSS", "Receita Federal"};
        static const char* kinds[6] = {"F", "F", "L", "E", "P", "I"};
        static const char* work[6] = {"A", "O", "", "", "", ""};
        for (auto& [p, values] : months) {
            const auto base = [&] {
                Row i = item(kinds[p]);
                if (*work[p]) put(i, "I1_41", Value(std::string(work[p])), r, 14);
                put(i, "I1_11", yes_no(owner.empty()), r, 14);
                if (!owner.empty()) put(i, "I1_8", Value(owner), r, 15);
                return i;
            };
            if (each_month.count(p)) {
                for (int m = 1; m <= 12; ++m) {
                    const double v = values[std::size_t(m - 1)];
                    if (v == 0) continue;
                    Row i = base();
                    put(i, "I1_2", Value(std::string(texts[p]) + " em " + trim(TRAZ_MES(m))), r, 14);
                    put(i, "I1_4", Value(v), r, 14);
                    i.put("I1_4" + STRZERO(m, 2), Value(v), rd_.faults, r.line);
                    put(i, "DT_LC", Value(Date::from_dmy(1, m, year::NANOANTER)), r, 14);
                    put(i, "TIPOCR", Value(std::string(kinds[p][0] == 'L' ? "D" : "C")), r, 14);
                    table(2).push_back(i);
                }
            } else {
                double total = 0;
                for (double v : values) total += v;
                if (total == 0) continue;
                Row i = base();
                put(i, "I1_2", Value(std::string(texts[p])), r, 14);
                for (int m = 1; m <= 12; ++m)
                    if (values[std::size_t(m - 1)] != 0) i.put("I1_4" + STRZERO(m, 2), Value(values[std::size_t(m - 1)]), rd_.faults, r.line);
                put(i, "I1_4", Value(ROUND(total, 2)), r, 14);
                table(2).push_back(i);
            }
        }
        months.clear();  // LIMPMAT
    }

    // BUSCA_RENLC: a month of work income from an individual (record 49).
    void BUSCA_RENLC(const FilingRecord& r) {
        if (!cur()) return;
        found_individuals = true;
        const std::string dep = rd_.cpf(r, 14);
        const int month = int(rd_.number(r, 25, 2));
        if (month < 1 || month > 12) {
            rd_.fault(r, 25, cp("mês ") + rd_.text(r, 25, 2) + cp(" inexistente"));
            return;
        }
        const std::string payer = rd_.cpf(r, 27), beneficiary = rd_.cpf(r, 38);
        const double v = rd_.money(r, 49);
        Row i = item("F");
        put(i, "I1_2", Value("Trabalho em " + trim(TRAZ_MES(month))), r, 25);
        put(i, "I1_3", Value(payer.empty() ? std::string() : CONTAPONTO(payer)), r, 27);
        put(i, "I1_40", Value(beneficiary == payer ? std::string() : beneficiary), r, 38);
        put(i, "I1_4", Value(v), r, 49);
        i.put("I1_4" + STRZERO(month, 2), Value(v), rd_.faults, r.line);
        put(i, "DT_LC", Value(Date::from_dmy(1, month, year::NANOANTER)), r, 25);
        put(i, "TIPOCR", Value(std::string("C")), r, 49);
        put(i, "I1_8", Value(dep), r, 14);
        put(i, "I1_11", yes_no(dep.empty()), r, 14);
        put(i, "I1_41", Value(std::string("T")), r, 14);
        table(2).push_back(i);
        out_.monthly = true;
    }

    // ---- variable income (records 40 and 42)

    Row variable_row(const std::string& day_trade, double line, const std::string& owner) {
        Row v(7);
        put(v, "TIPO_BEM", Value(4.0), *current_, 14);
        put(v, "DAY_TRADE", Value(day_trade), *current_, 14);
        put(v, "RVAR_NRO", Value(line), *current_, 14);
        put(v, "CPF_DEPE", Value(owner), *current_, 14);
        return v;
    }
    void one_value(const std::string& day_trade, double line, const std::string& owner, double value) {
        Row v = variable_row(day_trade, line, owner);
        put(v, "REC_MES01", Value(value), *current_, 14);
        out_.variable.push_back(v);
    }

    // A month of the stock market's common and day-trade operations of the taxpayer or a
    // dependant (record 40).
    void stock_month(const FilingRecord& r) {
        out_.stocks = true;
        const std::string owner = rd_.text(r, 620, 1) == "S" ? rd_.cpf(r, 621) : std::string();
        const int month = int(rd_.number(r, 14, 2));
        if (month < 1 || month > 12) {
            rd_.fault(r, 14, cp("mês ") + rd_.text(r, 14, 2) + cp(" inexistente"));
            return;
        }
        if (!cur()) {
            // Only the losses carried into December pass to the new year.
            if (month != 12) return;
            if (const double loss = rd_.money(r, 393); loss > 0) one_value("1", 15, owner, loss);
            if (const double loss = rd_.money(r, 406); loss > 0) one_value("2", 15, owner, loss);
            return;
        }
        if (stock_owner_ && *stock_owner_ != owner) SALVARVATU();
        stock_owner_ = owner;
        const std::size_t m = std::size_t(month - 1);
        for (std::size_t i = 0; i < 13; ++i) {
            common_[i][m] = rd_.signed_money(r, 16 + 13 * i);
            day_trade_[i][m] = rd_.signed_money(r, 185 + 13 * i);
        }
        day_trade_[13][m] = rd_.signed_money(r, 354);
        common_[13][m] = rd_.signed_money(r, 367);
        common_[14][m] = rd_.signed_money(r, 380);
        if (month == 1) {
            if (const double v = rd_.money(r, 393); v > 0) one_value("1", 15, owner, v);
            if (const double v = rd_.money(r, 406); v > 0) one_value("2", 15, owner, v);
            if (const double v = rd_.money(r, 419); v > 0) one_value("2", 22, owner, v);
            if (const double v = rd_.money(r, 594); v > 0) one_value("1", 25, owner, v);
        }
    }

    // SALVARVATU: the months of one owner, a row for each line with a month not zero.
    void SALVARVATU() {
        const auto write = [&](const std::string& day_trade, const auto& lines, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                if (std::all_of(lines[i].begin(), lines[i].end(), [](double v) { return v == 0; })) continue;
                const int line = int(i) + 1;
                const double number = day_trade == "1" ? (line == 14 ? 28 : line == 15 ? 24 : line) : (line == 14 ? 22 : line);
                Row v = variable_row(day_trade, number, *stock_owner_);
                for (std::size_t m = 0; m < 12; ++m) v.put("REC_MES" + STRZERO(double(m + 1), 2), Value(lines[i][m]), rd_.faults, current_->line);
                out_.variable.push_back(v);
            }
        };
        write("1", common_, 15);
        write("2", day_trade_, 14);
        LIMPMAT();
    }
    // LIMPMAT: the months cleared for the next owner.
    void LIMPMAT() {
        for (auto& line : common_) line.fill(0);
        for (auto& line : day_trade_) line.fill(0);
    }

    // A month of the real-estate funds of the taxpayer or a dependant (record 42).
    void fund_month(const FilingRecord& r) {
        out_.funds = true;
        const std::string owner = rd_.text(r, 149, 1) == "S" ? rd_.cpf(r, 150) : std::string();
        const int month = int(rd_.number(r, 14, 2));
        if (month < 1 || month > 12) {
            rd_.fault(r, 14, cp("mês ") + rd_.text(r, 14, 2) + cp(" inexistente"));
            return;
        }
        if (fund_owner_ && *fund_owner_ != owner) GRAVOF();
        fund_owner_ = owner;
        const double carried = rd_.money(r, 29);
        if (!cur()) {
            if (month == 12 && carried > 0) one_value("3", 2, owner, carried);
            return;
        }
        if (month == 1 && carried > 0) one_value("3", 2, owner, carried);
        fund_result_[std::size_t(month - 1)] = rd_.signed_money(r, 16);
        fund_paid_[std::size_t(month - 1)] = rd_.money(r, 136);
    }

    // GRAVOF: the funds' results (line 1) and taxes paid (line 6) of one owner.
    void GRAVOF() {
        for (const auto& [line, values] : {std::make_pair(1.0, &fund_result_), std::make_pair(6.0, &fund_paid_)}) {
            Row v = variable_row("3", line, *fund_owner_);
            for (std::size_t m = 0; m < 12; ++m) v.put("REC_MES" + STRZERO(double(m + 1), 2), Value((*values)[m]), rd_.faults, current_->line);
            out_.variable.push_back(v);
        }
        fund_result_.fill(0);
        fund_paid_.fill(0);
    }

public:
    bool found_individuals = false;

    // CONV_LEAO: the months ("02", one a month from January) and the work income ("03") of
    // the Carnê-Leão program's file. Rent, other income and income from abroad one item a
    // month; the cash book's expenses, social security and tax paid one item a year.
    void CONV_LEAO(const std::vector<FilingRecord>& records) {
        int month = 0;
        for (const FilingRecord& r : records) {
            current_ = &r;
            const std::string type = r.type();
            if (type == "02") {
                if (++month > 12) {
                    rd_.fault(r, 1, cp("mais de doze meses (registro 02)"));
                    return;
                }
                static const std::size_t at[6] = {31, 44, 109, 57, 70, 148};  // places as GRAVA_MENSAL keeps them
                for (int p = 0; p < 6; ++p) monthly_[p][std::size_t(month - 1)] = rd_.money(r, at[p]);
            } else if (type == "03") {
                const bool dated = std::isalpha(static_cast<unsigned char>(fixed_field(r.text, 3, 1)[0])) != 0;
                const std::size_t s = dated ? 3 : 0;
                const int m = int(rd_.number(r, dated ? 6 : 3, 2)), day = dated ? int(rd_.number(r, 4, 2)) : 1;
                const Date when = Date::from_dmy(day, m, year::NANOANTER);
                if (when.empty()) {
                    rd_.fault(r, dated ? 4 : 3, cp("data inexistente em ") + std::to_string(year::NANOANTER));
                    continue;
                }
                const std::string payer = rd_.cpf(r, 13 + s), beneficiary = rd_.cpf(r, 24 + s);
                const double v = rd_.money(r, 35 + s);
                Row i = item("F");
                put(i, "I1_2", Value("Trabalho em " + trim(TRAZ_MES(m))), r, 3);
                put(i, "I1_3", Value(payer.empty() ? std::string() : CONTAPONTO(payer)), r, 13 + s);
                put(i, "I1_40", Value(beneficiary == payer ? std::string() : beneficiary), r, 24 + s);
                put(i, "I1_4", Value(v), r, 35 + s);
                i.put("I1_4" + STRZERO(m, 2), Value(v), rd_.faults, r.line);
                put(i, "DT_LC", Value(when), r, 3);
                put(i, "TIPOCR", Value(std::string("C")), r, 35 + s);
                put(i, "I1_11", Value(std::string("S")), r, 3);
                put(i, "I1_41", Value(std::string("T")), r, 3);
                i.judge(rd_.faults, r.line);
                table(2).push_back(i);
            }
        }
        if (!monthly_.empty() && current_) GRAVA_MENSAL(monthly_, std::string(), {0, 1, 3}, *current_);
        for (const Row& i : table(2)) i.judge(rd_.faults, 0);
    }

private:
    void exempt(const FilingRecord& r) {
        if (!cur()) return;
        static const std::map<std::string, const char*> fields = {{"03", "I3_02"},     {"05", "I3_04GCPV"}, {"06", "I3_04UNIC"},
                                                                   {"07", "I3_04REDU"}, {"08", "I3_04EXTR"}, {"23", "I3_21"},
                                                                   {"24", "I3_22"},     {"25", "I3_23"}};
        const auto it = fields.find(rd_.text(r, 16, 2));
        if (it != fields.end()) money(out_.decl, it->second, r, 18);
    }

    void dependant(const FilingRecord& r) {
        Row d(3);
        const double number = rd_.number(r, 14, 5);
        put(d, "NRODEPEN", Value(number), r, 14);
        put(d, "CODIDEPEN", Value(rd_.number(r, 19, 2)), r, 19);
        name(d, "NOMEDEPEN", r, 21, 41);
        put(d, "DATADEPEN", Value(rd_.date(r, 81)), r, 81);
        put(d, "CPFDEPEN", Value(rd_.cpf(r, 89)), r, 89);
        put(d, "SAIUJUNT", Value(std::string(rd_.text(r, 100, 1) == "1" ? "S" : " ")), r, 100);
        put(d, "NITDEPEN", Value(rd_.text(r, 101, 11)), r, 101);
        table(3).push_back(d);
        dependants_.push_back(int(number));
        names_.push_back({rd_.text(r, 21, 41), rd_.cpf(r, 89)});
        out_.people = true;
    }

    void payment(const FilingRecord& r) {
        Row p(6);
        const double code = rd_.number(r, 14, 2);
        put(p, "I6_3", Value(code), r, 14);
        const int beneficiary = int(rd_.number(r, 16, 5));
        put(p, "I6_2", Value(rd_.id(r, 21, 14)), r, 21);
        name(p, "I6_1", r, 35, 50);
        if (cur()) {
            const double paid = rd_.money(r, 106);
            put(p, "I6_4", Value(paid), r, 106);
            double deductible = rd_.money(r, code == 37 ? 132 : 119);
            if (code < 3 && paid > kEducationLimit) deductible = ROUND(paid - kEducationLimit, 2);
            put(p, "I6_5", Value(deductible), r, code == 37 ? 132 : 119);
        }
        const std::string kind = rd_.text(r, 146, 1);
        double owner = 0;
        if (kind == "D") {
            const int at = place_of(dependants_, beneficiary);
            owner = at ? at : beneficiary;
        } else if (kind == "A") {
            owner = beneficiary + 50;
        }
        put(p, "I6_6", Value(owner), r, 16);
        table(6).push_back(p);
    }

    void party_donation(const FilingRecord& r) {
        if (!cur()) return;
        Row p(6);
        put(p, "I6_3", Value(98.0), r, 14);
        put(p, "I6_2", Value(rd_.id(r, 14, 14)), r, 14);
        name(p, "I6_1", r, 28, 50);
        money(p, "I6_4", r, 88);
        table(6).push_back(p);
    }

    void asset(const FilingRecord& r) {
        const double before = rd_.money(r, 532), after = rd_.money(r, 545);
        const int code = int(rd_.number(r, 14, 2));
        if (!cur() && after == 0) return;  // nothing to carry over
        if (code != 0 && !rd_.codes.asset_code(code)) rd_.fault(r, 14, cp("código de bem ") + std::to_string(code) + cp(" inexistente na tabela"));
        Row a(4);
        const std::size_t n = table(4).size();
        put(a, "I7_0", Value(double(n * 10 + 1)), r, 14);
        put(a, "I7_1", Value(double(n + 1)), r, 14);
        put(a, "I7_5", Value(double(code)), r, 14);
        put(a, "I7_7", Value(std::string(rd_.text(r, 16, 1) == "0" || rd_.text(r, 16, 1).empty() ? " " : "S")), r, 16);
        const std::string country = rd_.text(r, 17, 3);
        if (!country.empty() && country != "000" && !rd_.codes.country(country)) rd_.fault(r, 17, cp("país ") + country + cp(" inexistente na tabela"));
        put(a, "I7_8", Value(country == "000" ? std::string() : country), r, 17);
        name(a, "I7_2", r, 20, 512);
        if (cur()) {
            put(a, "I7_3", Value(before), r, 532);
            put(a, "I7_9", Value(before), r, 532);
            put(a, "I7_4", Value(after), r, 545);
        } else {
            // Last year's closing value opens this year; an account's balance is typed again.
            const bool typed_again = (code >= 41 && code <= 50) || (code >= 61 && code <= 79);
            put(a, "I7_3", Value(after), r, 545);
            put(a, "I7_9", Value(after), r, 545);
            put(a, "I7_4", Value(typed_again ? kPlaceholder : after), r, 545);
        }
        name(a, "ENDEIMO", r, 558, 40);
        name(a, "NUMIMO", r, 598, 6);
        name(a, "COMPIMO", r, 604, 30);
        name(a, "BAIRIMO", r, 644, 30);
        name(a, "CEPIMO", r, 684, 8);
        const std::string uf = UPPER(rd_.text(r, 693, 2));
        std::string why;
        if (!uf.empty() && !check_state(uf, why)) rd_.fault(r, 693, why);
        put(a, "UFIMO", Value(uf), r, 693);
        name(a, "MUNICIMO", r, 699, 30);
        put(a, "REGISTRO", Value(std::string(rd_.text(r, 739, 1) == "1" ? "S" : "N")), r, 739);
        name(a, "MATRICU", r, 740, 40);
        put(a, "AREAIMO", Value(rd_.number(r, 822, 9) / 10), r, 822);
        put(a, "UNIDADE", Value(std::string(rd_.text(r, 831, 1) == "0" ? "S" : "N")), r, 831);
        name(a, "CARTORIO", r, 832, 40);
        put(a, "I7_6", Value(rd_.number(r, 892, 4)), r, 892);
        put(a, "DATA_IMO", Value(rd_.date(r, 897)), r, 897);
        name(a, "REG_NIRF", r, 925, 8);
        name(a, "RENAVAM", r, 933, 11);
        name(a, "REG_AVI", r, 963, 30);
        name(a, "REG_BAR", r, 993, 30);
        name(a, "AGENCBAN", r, 1023, 4);
        name(a, "CONTABAN", r, 1027, 13);
        name(a, "DVBAN", r, 1040, 2);
        put(a, "CPF_CNPJ", Value(rd_.id(r, 1042, 14)), r, 1042);
        name(a, "REG_IPTU", r, 1056, 20);
        name(a, "NROBANCO", r, 1086, 3);
        put(a, "CPFDEP", Value(rd_.text(r, 1089, 1) == "D" ? rd_.cpf(r, 1090) : std::string()), r, 1090);
        a.judge(rd_.faults, r.line);
        table(4).push_back(a);
    }

    void debt(const FilingRecord& r) {
        const double before = rd_.money(r, 528), after = rd_.money(r, 541);
        if (!cur() && after == 0) return;
        Row d(5);
        const std::size_t n = table(5).size();
        put(d, "I8_0", Value(double(n * 10 + 1)), r, 14);
        put(d, "I8_1", Value(double(n + 1)), r, 14);
        put(d, "I8_5", Value(rd_.number(r, 14, 2)), r, 14);
        name(d, "I8_2", r, 16, 512);
        if (cur()) {
            put(d, "I8_3", Value(before), r, 528);
            put(d, "I8_6", Value(before), r, 528);
            put(d, "I8_4", Value(after), r, 541);
            money(d, "I8_7", r, 554);
        } else {
            for (const char* f : {"I8_3", "I8_4", "I8_6"}) put(d, f, Value(after), r, 541);
            put(d, "I8_7", Value(0.0), r, 554);
        }
        table(5).push_back(d);
    }

    void estate(const FilingRecord& r) {
        put(out_.decl, "CpfInvent", Value(rd_.cpf(r, 14)), r, 14);
        name(out_.decl, "NomInvent", r, 25, 40);
        if (cur()) put(out_.decl, "Indsobre", yes_no(rd_.text(r, 154, 1) != "0"), r, 154);
        put(out_.decl, "DecFinal", Value(std::string("N")), r, 14);
        put(out_.decl, "DecSaida", Value(std::string("N")), r, 14);
    }

    void final_estate(const FilingRecord& r) {
        put(out_.decl, "AnoObito", Value(rd_.number(r, 14, 4)), r, 14);
        put(out_.decl, "CpfInvent", Value(rd_.cpf(r, 29)), r, 29);
        name(out_.decl, "NomInvent", r, 40, 40);
        if (cur()) put(out_.decl, "Indsobre", yes_no(rd_.text(r, 168, 1) != "0"), r, 168);
        put(out_.decl, "DecFinal", Value(std::string("S")), r, 14);
        put(out_.decl, "DecSaida", Value(std::string("N")), r, 14);
    }

    void departure(const FilingRecord& r) {
        put(out_.decl, "CpfInvent", Value(rd_.cpf(r, 14)), r, 14);
        name(out_.decl, "NomInvent", r, 25, 60);
        name(out_.decl, "EndInvent", r, 85, 70);
        put(out_.decl, "DataSaida", Value(rd_.date(r, 165)), r, 165);
        put(out_.decl, "Datadecis", Value(rd_.date(r, 173)), r, 173);
        put(out_.decl, "DecFinal", Value(std::string("N")), r, 14);
        put(out_.decl, "DecSaida", Value(std::string("S")), r, 14);
    }

    void recipient(const FilingRecord& r) {
        Row d(3);
        const int number = int(rd_.number(r, 15, 5));
        put(d, "CODIDEPEN", Value(rd_.text(r, 14, 1) == "0" ? 99.0 : 98.0), r, 14);
        put(d, "NRODEPEN", Value(double(number + int(dependants_.size()))), r, 15);
        name(d, "NOMEDEPEN", r, 20, 40);
        put(d, "DATADEPEN", Value(rd_.date(r, 80)), r, 80);
        put(d, "CPFDEPEN", Value(rd_.cpf(r, 88)), r, 88);
        table(3).push_back(d);
        recipients_[50 + number] = {int(dependants_.size() + recipients_.size()) + 1, rd_.text(r, 20, 40)};
        out_.people = true;
    }

    // 45 and 47: income received cumulatively, the taxpayer's and the dependants'.
    void accumulated(const FilingRecord& r, bool dependant) {
        if (!cur()) return;
        Row i = item("A");
        const std::size_t s = dependant ? 11 : 0;
        put(i, "I1_11", yes_no(!dependant), r, 14);
        if (dependant) put(i, "I1_8", Value(rd_.cpf(r, 16)), r, 16);
        put(i, "I1_3", Value(rd_.id(r, 16 + s, 14)), r, 16 + s);
        name(i, "I1_2", r, 30 + s, 60);
        money(i, "I1_4", r, 90 + s);
        money(i, "I1_6", r, 103 + s);
        money(i, "I1_12", r, 116 + s);
        money(i, "I1_5", r, 129 + s);
        name(i, "I1_36", r, 142 + s, 2);
        put(i, "TIPOCR", Value(std::string(rd_.text(r, 150 + s, 1) == "0" ? "S" : "N")), r, 150 + s);
        // The number of months has one decimal in both records.
        put(i, "I1_21", Value(rd_.number(r, 151 + s, 4) / 10), r, 151 + s);
        money(i, "I1_20", r, 155 + s);
        money(i, "I1_17", r, 168 + s);
        table(2).push_back(i);
    }

    void heir(const FilingRecord& r) {
        if (!cur()) return;
        Row h(3);
        name(h, "NOMEDEPEN", r, 19, 41);
        put(h, "CPFHERDE", Value(rd_.id(r, 79, 14)), r, 79);
        put(h, "CODIDEPEN", Value(100.0), r, 14);
        heirs_.push_back(h);
        out_.heirs = true;
    }

    void partition(const FilingRecord& r) {
        if (!cur()) return;
        Row p(20);
        put(p, "REFEREN", Value(rd_.number(r, 14, 5)), r, 14);
        const int heir = int(rd_.number(r, 19, 5));
        if (heir < 1 || heir > int(heirs_.size())) {
            rd_.fault(r, 19, "herdeiro " + std::to_string(heir) + cp(" não relacionado (registro 58)"));
            return;
        }
        put(p, "NOMEDEPEN", heirs_[std::size_t(heir - 1)].get("NOMEDEPEN"), r, 19);
        put(p, "CPFHERDE", heirs_[std::size_t(heir - 1)].get("CPFHERDE"), r, 19);
        put(p, "PERCENT", Value(rd_.number(r, 24, 5) / 100), r, 24);
        table(20).push_back(p);
    }

    // CONV_NOVOS: the records 80 to 92.
    void CONV_NOVOS(int t, const FilingRecord& r) {
        if (t == 80 || t == 81) {
            if (!cur()) return;
            const bool dep = t == 81;
            const std::size_t s = dep ? 11 : 0;
            Row i = item(dep ? "D" : "J");
            if (dep) put(i, "I1_8", Value(rd_.cpf(r, 14)), r, 14);
            put(i, "I1_3", Value(rd_.id(r, 14 + s, 14)), r, 14 + s);
            name(i, "I1_2", r, 28 + s, 40);
            money(i, "I1_19", r, 88 + s);
            money(i, "I1_20", r, 101 + s);
            table(2).push_back(i);
            return;
        }
        if (t == 87) {
            if (!cur()) return;
            static const std::map<int, std::pair<const char*, const char*>> fields = {
                {5, {"I3_04GCPV", "I3_04GCPVC"}}, {6, {"I3_04UNIC", "I3_04UNICC"}}, {7, {"I3_04REDU", "I3_04REDUC"}}};
            const auto it = fields.find(int(rd_.number(r, 14, 4)));
            if (it != fields.end()) money(out_.decl, it->second.first, r, 18), money(out_.decl, it->second.second, r, 31);
            return;
        }
        if (t >= 90) {
            if (!cur()) return;
            Row p(6);
            if (t == 90) {
                const double code = rd_.number(r, 14, 2);
                put(p, "I6_3", Value(code == 99 ? 49.0 : code), r, 14);
                put(p, "I6_2", Value(rd_.id(r, 16, 14)), r, 16);
                name(p, "I6_1", r, 30, 50);
                money(p, "I6_4", r, 90);
                money(p, "I6_5", r, 103);
            } else {
                const std::string kind = rd_.text(r, 14, 1), uf = rd_.text(r, 15, 2), city = rd_.text(r, 17, 40);
                const std::string word = t == 91 ? "ECA" : "Idoso";
                const std::string text = kind == "E" ? word + " Estadual - " + uf : kind == "N" ? word + " Nacional "
                                       : kind == "M" ? word + " " + city + " - " + uf : std::string();
                put(p, "I6_1", Value(text), r, 14);
                money(p, "I6_4", r, 57);
                put(p, "I6_2", Value(rd_.id(r, 70, 14)), r, 70);
                put(p, "I6_3", Value(t == 91 ? 39.0 : 49.0), r, 14);
            }
            put(p, "I6_6", Value(0.0), r, 14);
            table(6).push_back(p);
            return;
        }
        // 83 to 89: an owner, a code, the payer.
        const bool taxpayer = rd_.text(r, 14, 1) == "T";
        const int code = int(rd_.number(r, 26, 4));
        const std::string payer = rd_.id(r, 30, 14);
        const auto new_item = [&] {
            Row i = item(taxpayer ? "J" : "D");
            if (!taxpayer) put(i, "I1_8", Value(rd_.cpf(r, 15)), r, 15);
            put(i, "I1_3", Value(payer), r, 30);
            name(i, "I1_2", r, 44, 60);
            return i;
        };
        // The client's item of the same payer and kind, or a new one.
        const auto item_of_payer = [&](const char* column, bool new_when_filled) -> Row& {
            for (Row& i : table(2))
                if (i.text("I1_3") == payer && i.text("I1_1") == (taxpayer ? "J" : "D") &&
                    (!new_when_filled || i.get(column).number() == 0))
                    return i;
            table(2).push_back(new_item());
            return table(2).back();
        };
        switch (t) {
            case 83: {
                if (!cur()) return;
                static const std::map<int, std::pair<const char*, const char*>> fields = {
                    {19, {"I1_26", "Meacao do divorcio"}},
                    {20, {"I1_27", "Ganho na Bolsa menos 20 mil no mes"}},
                    {21, {"I1_28", "Ganho no ouro menos 20 mil no mes"}}};
                Row i = new_item();
                const auto it = fields.find(code);
                if (it != fields.end()) {
                    money(i, it->second.first, r, 30);
                    put(i, "I1_2", Value(std::string(it->second.second)), r, 26);
                }
                table(2).push_back(i);
                return;
            }
            case 84: {
                static const std::map<int, const char*> fields = {{1, "I1_29"},  {2, "I1_24"},  {4, "I1_30"},  {9, "I1_15"},
                                                                  {10, "I1_17"}, {12, "I1_37"}, {13, "I1_16"}, {14, "I1_23"},
                                                                  {16, "I1_31"}, {17, "I1_13"}, {18, "I1_14"}};
                if (!cur() && (code == 4 || code == 14 || code == 16)) return;
                const auto it = fields.find(code);
                if (it == fields.end()) {
                    table(2).push_back(new_item());
                    return;
                }
                Row& i = item_of_payer(it->second, true);
                put(i, it->second, Value(cur() ? rd_.money(r, 104) : kPlaceholder), r, 104);
                return;
            }
            case 85: {
                Row& i = item_of_payer("I1_18", false);
                if (!cur()) {
                    put(i, "I1_18", Value(kPlaceholder), r, 104);
                    return;
                }
                money(i, "I1_18", r, 104);
                money(i, "I1_7", r, 117);
                money(i, "I1_5", r, 130);
                money(i, "I1_39", r, 143);
                money(i, "I1_6", r, 156);
                return;
            }
            case 86: case 89: {
                if (!cur()) return;
                Row i = new_item();
                money(i, t == 86 ? "I1_9" : "I1_34", r, 104);
                name(i, "I1_35", r, 117, 50);
                table(2).push_back(i);
                return;
            }
            case 88: {
                static const std::map<int, const char*> fields = {{6, "I1_38"}, {10, "I1_32"}, {11, "I1_33"}};
                const auto it = fields.find(code);
                if (it == fields.end()) {
                    table(2).push_back(new_item());
                    return;
                }
                Row& i = item_of_payer(it->second, true);
                put(i, it->second, Value(cur() ? rd_.money(r, 104) : kPlaceholder), r, 104);
                return;
            }
            default: return;
        }
    }

    void finish() {
        if (!monthly_.empty()) GRAVA_MENSAL();
        if (stock_owner_) SALVARVATU();
        if (fund_owner_) GRAVOF();
        for (const Row& v : out_.variable) v.judge(rd_.faults, 0);
        // The alimony recipients' payments point at their place in the list, with their name.
        for (Row& p : table(6)) {
            const int owner = int(p.get("I6_6").number());
            const auto it = recipients_.find(owner);
            if (owner > 50 && it != recipients_.end()) {
                p.put("I6_6", Value(double(it->second.first)), rd_.faults, 0);
                p.put("I6_1", Value(it->second.second), rd_.faults, 0);
            }
        }
        for (Row& h : heirs_) table(3).push_back(h);
        for (auto& [n, rows] : out_.tables)
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i].judge(rd_.faults, 0);
        if (out_.tables[2].empty()) out_.tables[2] = {};
    }

    Reader& rd_;
    ReadDeclaration& out_;
    bool only_monthly_ = false;
    const FilingRecord* current_ = nullptr;
    std::vector<int> dependants_;
    std::vector<std::pair<std::string, std::string>> names_;
    std::map<int, std::pair<int, std::string>> recipients_;  // 50 + number -> place, name
    std::vector<Row> heirs_;
    std::map<int, std::array<double, 12>> monthly_;  // place -> the months of the owner
    std::array<int, 12> monthly_line_{};
    std::string owner_;                               // the dependant's CPF, blank the taxpayer
    std::array<std::array<double, 12>, 15> common_{};  // record 40: the common operations' lines
    std::array<std::array<double, 12>, 14> day_trade_{};
    std::optional<std::string> stock_owner_, fund_owner_;
    std::array<double, 12> fund_result_{}, fund_paid_{};
};

Outcome not_found(Operator& op, Outcome o, const std::string& name, const std::string& what) {
    op.error(cp("O contribuinte ") + name + cp("\nnão foi localizado em nenhum das pastas logo \n") + what);
    o.why = cp("contribuinte não cadastrado");
    return o;
}

// Kind 1: the declaration.
Outcome convert_declaration(ImportEnv& env, const FilingFile& f) {
    Operator& op = env.access.op();
    Outcome o;
    const FilingRecord& id = f.records.front();
    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, f.NANOCONV == 2, f.prefilled};
    std::string why;
    if (!check_cpf(id.field(3, 11), o.cpf, why)) {
        // A client is created only from a CPF with its check digits.
        return refuse(op, f.name, o, Fault{id.line, "registro 16 CPF", why});
    }
    ReadDeclaration c;
    identification(rd, f, id, c.reg);
    DeclarationReader reader(rd, c);
    reader.read(f.records);
    // The capital-gain statements and the rural schedule the file carries after the declaration.
    GainsRead gains;
    RuralRead rural;
    Notes notes;
    CONV_GANHO(rd, f.records, o.cpf, trim(id.field(14, 53)), gains, notes);
    CONV_RURAL(rd, f.records, o.cpf, rural);
    if (!faults.empty()) return refuse(op, f.name, o, faults);

    ClientChange change(env.access);
    if (!change.begin(o.cpf, why)) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + f.name);
        o.why = why;
        return o;
    }
    if (change.registered() && f.NANOCONV == 1) {
        // A previous-year file never overwrites a client.
        o.existing = true;
        o.why = cp("contribuinte já existente");
        return o;
    }
    // The register: the file's identification over what the client had.
    Row reg = change.registered() ? change.register_row() : Row(9);
    for (std::size_t i = 0; i < c.reg.layout().size(); ++i) {
        const std::string field = c.reg.layout().field(i).name;
        if (field == "ESTATUS" && change.registered() && reg.get("ESTATUS").number() != 0) continue;
        const Value v = c.reg.get(field);
        const bool given = v.is_text() ? !trim(v.text()).empty() : v.is_number() ? v.number() != 0 : v.is_date() ? !v.date().empty() : true;
        if (given || !change.registered()) reg.put(field, v, faults, id.line);
    }
    reg.put("NOMECONTR", Value(id.field(14, 53)), faults, id.line, "registro 16 nome");
    // The declaration record, found or new.
    std::vector<Row> decls;
    if (change.registered() && !change.rows(1, decls, why)) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + f.name);
        o.why = why;
        return o;
    }
    Row decl = decls.empty() ? Row(1) : decls.front();
    if (decls.empty()) {
        decl.put("INDALERTA", Value(10.0), faults, 0);
        decl.put("SO_REC", Value(true), faults, 0);
    }
    for (std::size_t i = 0; i < c.decl.layout().size(); ++i) {
        const std::string field = c.decl.layout().field(i).name;
        const Value v = c.decl.get(field);
        const bool given = v.is_text() ? !trim(v.text()).empty() : v.is_number() ? v.number() != 0 : v.is_date() ? !v.date().empty() : false;
        if (given) decl.put(field, v, faults, 0);
    }
    if (c.monthly) {
        decl.put("CAL_AUTO", Value(1.0), faults, 0);
        decl.put("SO_REC", Value(true), faults, 0);
    }
    if (f.final_estate) decl.put("DecFinal", Value(std::string("S")), faults, 1), decl.put("DecSaida", Value(std::string("N")), faults, 1);
    if (f.exit) decl.put("DecFinal", Value(std::string("N")), faults, 1), decl.put("DecSaida", Value(std::string("S")), faults, 1);
    // Last year's dependants past their age; the assets' marks and banks; the expenses of
    // keeping the assets, unless the client has its own list of them.
    if (f.NANOCONV == 1 && c.tables.count(3)) check_dependant_ages(op, c.tables[3], c.tables[6]);
    if (c.tables.count(4) && !c.tables[4].empty()) {
        finish_assets(env.access, c.tables[4]);
        std::vector<Row> costs;
        if (change.registered() && !change.rows(10, costs, why)) {
            o.why = why;
            return o;
        }
        if (costs.empty()) {
            const double monthly = estimate_living_costs(env.access, c.tables[4], o.cpf, costs);
            decl.put("DESPNAO", Value(ROUND(12 * monthly, 2)), faults, 0);
            if (!costs.empty()) c.tables[10] = costs;
        }
    }
    reg.judge(faults, id.line);
    decl.judge(faults, 0);
    if (!faults.empty()) return refuse(op, f.name, o, faults);

    // Table 3 holds the dependants and recipients (records 25, 35) and the heirs (58): each
    // group replaced only when the file gives it.
    std::vector<Row> people;
    if (c.tables.count(3) && change.registered() && !change.rows(3, people, why)) {
        o.why = why;
        return o;
    }
    if (c.tables.count(3)) {
        std::vector<Row> given = c.tables[3], out;
        for (const Row& r : people) {
            const bool heir = r.get("CODIDEPEN").number() == 100;
            if ((heir && !c.heirs) || (!heir && !c.people)) out.push_back(r);
        }
        out.insert(out.end(), given.begin(), given.end());
        c.tables[3] = out;
    }
    // Table 7 holds the variable income and the capital gains: each replaced only when the file
    // gives it.
    if (c.stocks || c.funds || gains.given) {
        std::vector<Row> held, kept;
        if (change.registered() && !change.rows(7, held, why)) {
            o.why = why;
            return o;
        }
        for (const Row& r : held) {
            const bool variable = r.get("TIPO_BEM").number() == 4, fund = r.text("DAY_TRADE") == "3";
            if (variable ? (fund && !c.funds) || (!fund && !c.stocks) : !replaced_sale(r, gains)) kept.push_back(r);
        }
        kept.insert(kept.end(), c.variable.begin(), c.variable.end());
        kept.insert(kept.end(), gains.sales.begin(), gains.sales.end());
        change.replace(7, kept);
        o.records += int(gains.sales.size() + gains.lots.size());
    }
    if (!write_gains_rural(change, gains, rural, reg, faults, notes, why)) {
        o.why = why;
        return o;
    }
    if (!faults.empty()) return refuse(op, f.name, o, faults);
    change.write_register(reg);
    change.replace(1, {decl});
    for (const auto& [n, rows] : c.tables) {
        if (n != 2 && rows.empty()) continue;  // a table the file does not give keeps its rows
        change.replace(n, rows);
        o.records += int(rows.size());
    }
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    tell_notes(op, f.name, notes);
    return o;
}


// The receipts written into the client's register of `access`'s data folder (and the notes
// into its warnings); false with `found` false when the client is not registered there.
bool store_receipts(store::Access& access, const FilingFile& f, const std::string& cpf, const ReceiptFile& receipt, bool& found,
                    std::string& why) {
    ClientChange change(access);
    found = false;
    if (!change.begin(cpf, why)) return false;
    if (!change.registered()) return false;
    found = true;
    Row reg = change.register_row();
    Faults faults;
    const std::string own = receipt_with_check_digits(fixed_field(f.header.text, 165, 10));
    if (f.NANOCONV == 1) {
        reg.put("RECIBOANT", Value(own), faults, 1, "recibo");
    } else {
        reg.put("RECIBOATU", Value(own), faults, 1, "recibo");
        reg.put("RECIBOANT", Value(receipt_with_check_digits(fixed_field(f.header.text, 204, 10))), faults, 1, "recibo");
        reg.put("NRORECIBO", Value(f.rectifying ? receipt_with_check_digits(fixed_field(f.header.text, 124, 10)) : std::string()),
                faults, 1, "recibo");
        if (!receipt.delivered.empty()) reg.put("DENTREGA", Value(receipt.delivered), faults, 0, "RC");
        if (receipt.rectifications >= 0) {
            reg.put("NRETIF", Value(double(receipt.rectifications)), faults, 0, "VC");
            reg.put("RETIFICA", Value(std::string(receipt.rectifications > 0 ? "S" : " ")), faults, 0, "VC");
        }
        if (!receipt.notes.empty()) {
            std::vector<Row> notes;
            if (!change.rows(11, notes, why)) return false;
            for (const std::string& text : receipt.notes) {
                // A note the client has already is not repeated by a second reading.
                if (std::any_of(notes.begin(), notes.end(), [&](const Row& r) { return r.text("OBSERV") == trim(text.substr(0, 75)); })) continue;
                Row n(11);
                n.put("OBSERV", Value(text.substr(0, 75)), faults, 0);
                n.put("CODERR", Value(0.0), faults, 0);
                notes.push_back(n);
            }
            change.replace(11, notes);
        }
    }
    if (!faults.empty()) {
        why = faults.front().why;
        return false;
    }
    change.write_register(reg);
    if (!change.commit()) {
        why = cp("a gravação não foi concluída");
        return false;
    }
    return true;
}

// Kind 3: the receipt numbers of a client registered in the data folder or in another folder
// of the folder list; a file of the current exercise also gives its receipt file (".REC"
// beside it): the delivery date, the rectifications and the notes of fines, pending matters
// and messages.
Outcome convert_receipts(ImportEnv& env, const FilingFile& f, const std::string& path) {
    Operator& op = env.access.op();
    Outcome o;
    const FilingRecord& id = f.records.front();
    std::string why;
    if (!check_cpf(id.field(3, 11), o.cpf, why)) return refuse(op, f.name, o, Fault{id.line, "registro 16 CPF", why});
    ReceiptFile receipt;
    const std::string rec = f.NANOCONV == 2 ? store::find_file(path.substr(0, path.size() - 3) + "REC") : std::string();
    if (!rec.empty() && !read_receipt_file(rec, 2, receipt)) return refuse(op, f.name, o, Fault{0, file_name(rec), "Erro de leitura"});
    bool found = false;
    o.imported = store_receipts(env.access, f, o.cpf, receipt, found, why);
    for (std::size_t i = 0; !o.imported && !found && why.empty() && i < env.other_folders.size(); ++i) {
        if (env.other_folders[i] == env.access.settings.data_folder) continue;
        store::Access other(op);
        other.settings = env.access.settings;
        other.settings.data_folder = env.other_folders[i];
        o.imported = store_receipts(other, f, o.cpf, receipt, found, why);
        other.close_all();
    }
    if (o.imported) {
        o.records = int(receipt.notes.size());
        return o;
    }
    if (!found && why.empty()) return not_found(op, o, trim(id.field(14, 53)), cp("não é possível gravar o número do recibo."));
    op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + f.name);
    o.why = why;
    return o;
}

Outcome replace_monthly_items(ImportEnv& env, Outcome o, const std::string& file, const std::string& name,
                              const std::vector<Row>& given, const std::vector<std::pair<const char*, std::string>>& reg_fields,
                              bool create);

// Kind 8: the months of income from individuals of a current-year declaration (records 22
// and 49) replace the client's income from individuals, cash book, abroad, social security and
// tax paid items; the client is created when missing.
Outcome convert_individuals(ImportEnv& env, const FilingFile& f) {
    Operator& op = env.access.op();
    Outcome o;
    const FilingRecord& id = f.records.front();
    std::string why;
    if (f.NANOCONV != 2) {
        op.message(cp("Essa opção é valida só para o ANO ") + std::to_string(year::NANOANTER));
        o.why = cp("declaração de outro ano");
        return o;
    }
    if (!check_cpf(id.field(3, 11), o.cpf, why)) return refuse(op, f.name, o, Fault{id.line, "registro 16 CPF", why});
    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, true};
    ReadDeclaration c;
    DeclarationReader reader(rd, c, true);
    reader.read(f.records);
    if (!faults.empty()) return refuse(op, f.name, o, faults);
    if (!reader.found_individuals) {
        op.message(cp("Esse contribuinte não tem Rendimento de Pessoa Física"));
        o.why = cp("sem rendimento de pessoa física");
        return o;
    }
    return replace_monthly_items(env, o, f.name, id.field(14, 53), c.tables[2], {}, true);
}

// The client's items of income from individuals, cash book, abroad, social security and tax
// paid replaced by `given`; the declaration record computes the Carnê-Leão from the months.
// The register gets `reg_fields` when given.
Outcome replace_monthly_items(ImportEnv& env, Outcome o, const std::string& file, const std::string& name,
                              const std::vector<Row>& given, const std::vector<std::pair<const char*, std::string>>& reg_fields,
                              bool create) {
    Operator& op = env.access.op();
    std::string why;
    store::Access other(op);
    ClientChange change(create ? env.access : client_folder(env, o.cpf, other));
    std::vector<Row> items, decls;
    if (!change.begin(o.cpf, why) || (change.registered() && (!change.rows(2, items, why) || !change.rows(1, decls, why)))) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + file);
        o.why = why;
        return o;
    }
    if (!change.registered() && !create) return not_found(op, o, name, cp("não é possível gravar o livro caixa."));
    Faults faults;
    Row reg = change.registered() ? change.register_row() : Row(9);
    if (!change.registered()) {
        reg.put("NOMECONTR", Value(name), faults, 0, "nome");
        reg.put("ESTATUS", Value(1.0), faults, 0);
    }
    for (const auto& [field, value] : reg_fields) reg.put(field, Value(value), faults, 1, field);
    Row decl = decls.empty() ? Row(1) : decls.front();
    if (decls.empty()) decl.put("INDALERTA", Value(10.0), faults, 0);
    decl.put("CAL_AUTO", Value(1.0), faults, 0);
    decl.put("SO_REC", Value(true), faults, 0);
    std::vector<Row> kept;
    for (const Row& i : items) {
        const std::string kind = i.text("I1_1");
        if (kind != "F" && kind != "L" && kind != "E" && kind != "P" && kind != "I") kept.push_back(i);
    }
    kept.insert(kept.end(), given.begin(), given.end());
    if (!faults.empty()) return refuse(op, file, o, faults);
    change.write_register(reg);
    change.replace(1, {decl});
    change.replace(2, kept);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = int(given.size());
    return o;
}

// Kind 10: the Carnê-Leão program's export file of the base year, for a registered client.
Outcome convert_carne_leao(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    Outcome o;
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return refuse(op, name, o, fault);
    std::vector<FilingRecord> records;
    for (std::size_t i = 0; i < text.lines.size(); ++i)
        if (!trim(text.lines[i]).empty()) records.push_back({int(i) + 1, text.lines[i]});
    // The record "01": the first line, or the one after it.
    std::size_t first = records.size() > 1 && records[0].type() != "01" ? 1 : 0;
    if (records.empty() || records[first].type() != "01")
        return refuse(op, name, o, Fault{records.empty() ? 0 : records[first].line, "", cp("falta o registro 01 do Carnê-Leão")});
    const FilingRecord& head = records[first];
    std::string why;
    if (!check_cpf(head.field(21, 11), o.cpf, why)) return refuse(op, name, o, Fault{head.line, cp("registro 01 posição 21"), why});
    const std::string year = fixed_field(records[0].text, 11, 4);
    if (year != std::to_string(year::NANOANTER))
        return refuse(op, name, o, Fault{records[0].line, "ano", cp("arquivo do ano ") + trim(year) + cp(", não de ") + std::to_string(year::NANOANTER)});
    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, true};
    ReadDeclaration c;
    DeclarationReader reader(rd, c, true);
    reader.CONV_LEAO(std::vector<FilingRecord>(records.begin() + std::ptrdiff_t(first) + 1, records.end()));
    if (!faults.empty()) return refuse(op, name, o, faults);
    return replace_monthly_items(env, o, name, head.field(32, 53), c.tables[2],
                                 {{"CDPRO", head.field(92, 3)}, {"REGPROF", head.field(96, 17)}, {"CODAT", "11"}}, false);
}

// The document number of a rural cash-book entry's description: from its "NF -", "NF-" or
// "NF " on, up to the first "-" after the mark's fourth character; empty without a mark.
std::string invoice_of(const std::string& description) {
    for (const char* mark : {"NF -", "NF-", "NF "}) {
        const std::size_t at = description.find(mark);
        if (at == std::string::npos) continue;
        const std::string rest = description.substr(at);
        const std::size_t dash = rest.find('-', 4);
        return trim(rest.substr(0, dash == std::string::npos ? rest.size() : dash));
    }
    return {};
}

// Kind 11 (LCXRURAL): the export or backup file of the authority's rural cash-book program of
// the base year, for a registered client: its entries replace the client's cash-book entries
// in Brazil, its months and totals fill the Brazil result record, and its properties are
// taken when the client has none.
Outcome convert_cash_book(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    Outcome o;
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return refuse(op, name, o, fault);
    std::vector<FilingRecord> records;
    for (std::size_t i = 0; i < text.lines.size(); ++i)
        if (!trim(text.lines[i]).empty()) records.push_back({int(i) + 1, text.lines[i]});
    if (records.size() < 2) return refuse(op, name, o, Fault{0, "", "arquivo vazio"});
    const FilingRecord& header = records[0];
    const bool exported = UPPER(header.text.substr(0, 8)) == "IRARURAL";
    const std::string year = exported ? header.field(11, 4) : header.field(74, 4);
    if (year != std::to_string(year::NANOANTER))
        return refuse(op, name, o, Fault{header.line, "ano", cp("arquivo do ano ") + year + cp(", não de ") + std::to_string(year::NANOANTER)});
    const auto first = std::find_if(records.begin(), records.end(), [](const FilingRecord& r) { return r.type() == "01"; });
    std::string why;
    if (first == records.end()) return refuse(op, name, o, Fault{header.line + 1, "", cp("falta o registro 01 do livro caixa")});
    if (!check_cpf(first->field(3, 11), o.cpf, why)) return refuse(op, name, o, Fault{first->line, cp("registro 01 posição 3"), why});

    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, true};
    std::vector<Row> entries, properties;
    std::map<int, std::pair<double, double>> months;
    double i509 = 0, i510 = 0;
    for (const FilingRecord& r : records) {
        const std::string type = r.type();
        if (type == "03") {
            const std::string kind = rd.text(r, 12, 1);
            if (kind != "1" && kind != "2") continue;  // neither a receipt nor an expense
            Row e(19);
            const Date when = rd.date(r, 4);
            if (!when.empty() && when.year() != year::NANOANTER) rd.fault(r, 4, cp("data fora de ") + std::to_string(year::NANOANTER));
            const std::string description = rd.text(r, 20, 41);
            const std::string invoice = invoice_of(description);
            rd.put(e, "ATV_BRASIL", Value(std::string("S")), r, 12);
            rd.put(e, "DT_LC", Value(when), r, 4);
            rd.put(e, "DESCR", Value(description), r, 20);
            rd.put(e, "VALOR", Value(rd.money(r, 275)), r, 275);
            rd.put(e, "TIPOCR", Value(std::string(kind == "1" ? "C" : "D")), r, 12);
            rd.put(e, "TIPODOC", Value(invoice.empty() ? 0.0 : 1.0), r, 20);
            rd.put(e, "NUM_DOC", Value(invoice), r, 20);
            e.judge(faults, r.line);
            entries.push_back(e);
        } else if (type == "04") {
            const char letter = char(std::toupper(static_cast<unsigned char>(fixed_field(r.text, 3, 1)[0])));
            if (letter < 'A' || letter > 'L') {
                rd.fault(r, 3, cp("mês \"") + std::string(1, letter) + cp("\" inexistente"));
                continue;
            }
            months[letter - 'A' + 1] = {rd.money(r, 4), rd.money(r, 17)};
            i509 += rd.money(r, exported ? 56 : 43);
            i510 += rd.money(r, exported ? 43 : 30);
        } else if (type == "07") {
            Row p(16);
            rd.put(p, "ATV_BRASIL", Value(std::string("S")), r, 3);
            rd.put(p, "I2R_00", Value(double(properties.size() + 1)), r, 3);
            rd.put(p, "INSCR_ES", Value(rd.text(r, 3, 14)), r, 3);
            rd.put(p, "I2R_03", Value(rd.text(r, 23, 8)), r, 23);
            rd.put(p, "I2R_01", Value(rd.text(r, 31, 60)), r, 31);
            const std::string uf = UPPER(rd.text(r, 91, 2));
            if (!uf.empty() && !check_state(uf, why)) rd.fault(r, 91, why);
            rd.put(p, "UF_IMR", Value(uf), r, 91);
            properties.push_back(p);
        }
    }
    if (!faults.empty()) return refuse(op, name, o, faults);

    store::Access other(op);
    ClientChange change(client_folder(env, o.cpf, other));
    std::vector<Row> results, old_entries, old_properties;
    if (!change.begin(o.cpf, why) || (change.registered() && (!change.rows(15, results, why) || !change.rows(19, old_entries, why) ||
                                                              !change.rows(16, old_properties, why)))) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + name);
        o.why = why;
        return o;
    }
    if (!change.registered()) return not_found(op, o, first->field(14, 53), cp("não é possível gravar o livro caixa."));
    Row reg = change.register_row();
    reg.put("TEMRURAL", Value(std::string("S")), faults, 0);
    reg.put("ATV_BRASIL", Value(std::string("S")), faults, 0);
    Row* brazil = nullptr;
    for (Row& r : results)
        if (r.text("ATV_BRASIL") != "N") brazil = &r;
    if (!brazil) {
        results.emplace_back(15);
        brazil = &results.back();
    }
    brazil->put("ATV_BRASIL", Value(std::string("S")), faults, 0);
    brazil->put("TIPO_LANCA", Value(exported ? 1.0 : 2.0), faults, 0);
    for (const auto& [m, v] : months) {
        brazil->put("I3_" + STRZERO(m, 2) + "OR", Value(v.first), faults, 0);
        brazil->put("I3_" + STRZERO(m, 2) + "OD", Value(v.second), faults, 0);
    }
    if (!months.empty()) {
        brazil->put("I5_09", Value(ROUND(i509, 2)), faults, 0);
        brazil->put("I5_10", Value(ROUND(i510, 2)), faults, 0);
    }
    // The entries abroad stay; those in Brazil are the book's.
    std::vector<Row> kept;
    for (const Row& e : old_entries)
        if (e.text("ATV_BRASIL") == "N") kept.push_back(e);
    kept.insert(kept.end(), entries.begin(), entries.end());
    if (!faults.empty()) return refuse(op, name, o, faults);
    change.write_register(reg);
    change.replace(15, results);
    change.replace(19, kept);
    if (old_properties.empty() && !properties.empty()) change.replace(16, properties);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = int(entries.size());
    return o;
}

}  // namespace

Outcome FAZCONV(ImportEnv& env, int kind, const std::string& path) {
    Operator& op = env.access.op();
    if (kind == kConvCarneLeao) return convert_carne_leao(env, path);
    if (kind == kConvCashBook) return convert_cash_book(env, path);
    FilingFile f;
    Fault fault;
    Outcome o;
    if (!read_filing_file(path, f, fault, kind == kConvPrefilled)) {
        if (f.name.empty()) f.name = file_name(path);
        return refuse(op, file_name(path), o, fault);
    }
    switch (kind) {
        case kConvDeclaration:
        case kConvPrefilled: return convert_declaration(env, f);
        case kConvReceipts: return convert_receipts(env, f, path);
        case kConvIndividuals: return convert_individuals(env, f);
        case kConvGains: return convert_gains(env, f);
        case kConvRural: return convert_rural(env, f);
        default:
            op.message(cp("Importação não disponível nesta versão."));
            o.why = cp("não disponível");
            return o;
    }
}

std::vector<FoundDeclaration> LEIA_DISCO(const std::string& folder, int* total, int kind) {
    std::vector<FoundDeclaration> out;
    std::vector<std::string> files;
    for (const char* ext : {".DBK", ".DEC", ".BAK"}) {
        std::vector<std::string> found = store::folder_entries(folder, [ext](const std::string& n) { return UPPER(n).ends_with(ext); });
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    if (total) *total = int(files.size());
    std::map<std::string, int> years;
    for (const std::string& path : files) {
        ForeignText text;
        Fault fault;
        if (!read_foreign_text(path, text, fault) || text.lines.size() < 2) continue;
        const std::string& header = text.lines[0];
        if (kind == kConvCarneLeao) {
            // The Carnê-Leão program's export files of the base year, with their record "01".
            if (UPPER(fixed_field(file_name(path), 28, 16)) != "EXPORTA-IRPF" + std::to_string(year::NANOATUAL)) continue;
            if (fixed_field(header, 11, 4) != std::to_string(year::NANOANTER)) continue;
            const std::string& head = fixed_field(header, 1, 2) == "01" ? header : text.lines[1];
            if (fixed_field(head, 1, 2) != "01") continue;
            out.push_back({file_name(path), fixed_field(head, 21, 11), trim(fixed_field(head, 32, 53)), "Cleao" + std::string(year::CANOANTER), false});
            continue;
        }
        if (kind == kConvCashBook) {
            // The rural cash-book program's export ("EXPORTA-IRPF" + this year at the name's
            // 30th character) or backup ("COPIA-SEG") files of the base year.
            const std::string n = UPPER(file_name(path));
            const bool exported = fixed_field(n, 30, 16) == "EXPORTA-IRPF" + std::to_string(year::NANOATUAL);
            if (!exported && fixed_field(n, 30, 9) != "COPIA-SEG") continue;
            if (fixed_field(header, exported ? 11 : 74, 4) != std::to_string(year::NANOANTER)) continue;
            const auto head = std::find_if(text.lines.begin(), text.lines.end(), [](const std::string& l) { return fixed_field(l, 1, 2) == "01"; });
            if (head == text.lines.end()) continue;
            out.push_back({file_name(path), fixed_field(*head, 3, 11), trim(fixed_field(*head, 14, 53)),
                           std::string(exported ? "RURAL-EX" : "RURAL-BK") + std::string(year::CANOANTER), false});
            continue;
        }
        // The pre-filled declaration: "IRPF-PP-" + the base year at the name's 13th character,
        // its own header (the key at 1-11, the exercise at 20-23) and one more line before "16".
        const bool prefilled = kind == kConvPrefilled;
        if (prefilled && UPPER(fixed_field(file_name(path), 13, 12)) != "IRPF-PP-20" + std::string(year::CANOANTER)) continue;
        const std::string year = fixed_field(header, prefilled ? 20 : 9, 4);
        if (year != std::to_string(year::NANOATUAL) && year != std::to_string(year::NANOANTER)) continue;
        if (trim(fixed_field(header, 1, prefilled ? 11 : 8)).empty()) continue;
        if (text.lines.size() < (prefilled ? 3u : 2u)) continue;
        const std::string& id = text.lines[prefilled ? 2 : 1];
        if (fixed_field(id, 1, 2) != "16") continue;
        FoundDeclaration d;
        d.file = file_name(path);
        d.cpf = fixed_field(id, 3, 11);
        d.name = trim(fixed_field(id, 14, 53));
        const std::string code = prefilled ? std::string() : fixed_field(header, 17, 4);
        const std::string word = prefilled ? "Pre" : code == "3021" || code == "2421" ? "Final" : code == "3020" || code == "2420" ? "Saida" : fixed_field(header, 1, 5);
        d.origin = word + (prefilled ? fixed_field(d.file, 18, 2) : fixed_field(d.file, 30, 5)) + year.substr(2);
        const std::string flag = fixed_field(id, 389, 1);
        d.rectifying = flag == "S" || flag == "1";
        out.push_back(d);
        years[d.file] = std::stoi(year);
    }
    // A rectifying declaration hides the original of the same CPF and year.
    std::vector<DeclarationKey> keys;
    for (const FoundDeclaration& d : out) keys.push_back({d.cpf, years[d.file], d.rectifying});
    const std::vector<bool> hidden = hidden_by_rectifying(keys);
    std::vector<FoundDeclaration> shown;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!hidden[i]) shown.push_back(out[i]);
    return shown;
}

}  // namespace tarvo::import
