// CONV_GANHO and CONV_RURAL: the capital-gain and rural records of a declaration file of the
// filing program, and the capital-gain and rural-only imports of such files.
#include "import/filing_gains.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "core/cp850.h"
#include "core/ids.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "import/foreign_text.h"

namespace tarvo::import {
namespace {

int type_of(const FilingRecord& r) {
    const std::string t = r.type();
    return t.find_first_not_of("0123456789") == std::string::npos ? std::stoi(t) : -1;
}

// "S" when the character at `first` is "1", else "N".
Value one_is_yes(Reader& rd, const FilingRecord& r, std::size_t first) { return yes_no(rd.text(r, first, 1) == "1"); }

// The texts of the operation codes of a real-property sale (record 61); code 13, an advance of
// the inheritance, is not taken over.
const char* property_operation(int code) {
    static const char* texts[] = {"",
                                  "Venda",
                                  "Permuta com Recebime.de Torna",
                                  "Desapropriacao",
                                  "Dacao em pagamento",
                                  "Outras Doacoes",
                                  "Procuracao em Causa Propria",
                                  "Promessa de Compra e Venda",
                                  "Cessao de direitos/Creditos",
                                  "Venda",
                                  "Outros",
                                  "Dissolucao Sociedade Conjugal",
                                  "Transmisao Causa Mortis"};
    return code >= 1 && code <= 12 ? texts[code] : nullptr;
}

// The nature (CODNATUR) and its text of an operation code of other goods and rights (record 62).
std::optional<std::pair<int, const char*>> goods_operation(int code) {
    switch (code) {
        case 1:
        case 2: return std::pair{1, "Venda"};
        case 3: return std::pair{2, "Desapropriacao"};
        case 4: return std::pair{3, "Dacao em pagamento"};
        case 5: return std::pair{5, "Outras Doacoes"};
        case 6: return std::pair{6, "Procuracao em Causa Propria"};
        case 7: return std::pair{7, "Promessa de Compra e Venda"};
        case 8: return std::pair{8, "Cessao de Direitos/Credito"};
        case 9: return std::pair{12, "Resgate Aplicacao Financeira"};
        case 10: return std::pair{10, "Outros"};
        case 11: return std::pair{9, "Dissolucao Sociedade Conjugal"};
        case 12:
        case 17: return std::pair{11, "Transmissão causa mortis"};
        case 13: return std::pair{13, "Credito de Juros de Aplicacao"};
        case 14: return std::pair{14, "Alienacao de Acoes em Bolsa"};
        case 15: return std::pair{15, "Alienacao de Acoes em Balcao"};
        case 16: return std::pair{16, ""};
        default: return std::nullopt;
    }
}

// The holding kinds of an equity sale (record 63): TIPOPART, CODNATUR and the text.
struct Holding {
    char letter;
    int part, nature;
    const char* text;
};
constexpr Holding kHoldings[] = {{'A', 1, 1, "Acoes"},
                                 {'Q', 3, 2, "Quotas"},
                                 {'F', 3, 3, "FII (Fundo Inves.Imobiliario)"},
                                 {'P', 4, 4, "Fundos de Inves.Participacoes"},
                                 {'C', 1, 5, "FI.Cotas de Inv.Fundos Partic"},
                                 {'E', 1, 6, "FInves em Empresas Emergentes"},
                                 {'O', 1, 7, "Outros"}};

class GainsReader {
public:
    GainsReader(Reader& rd, const std::string& cpf, const std::string& name, GainsRead& out, Notes& notes)
        : rd_(rd), cpf_(cpf), name_(name), out_(out), notes_(notes) {}

    void read(const std::vector<FilingRecord>& records) {
        for (const FilingRecord& r : records) {
            const int t = type_of(r);
            if (t < 60 || t > 75) continue;
            out_.given = true;
            r_ = &r;
            switch (t) {
                case 61: property(r); break;
                case 62: goods(r); break;
                case 63: holding(r); break;
                case 64: foreign(r); break;
                case 65: buyer(r); break;
                case 66: lot(r); break;
                case 70: case 71: case 72: month(r, t); break;
                case 73: shares(r); break;
                case 74: other_operation(r); break;
                default: break;  // 60, 67, 68, 69 and 75: totals the computation makes again
            }
        }
        close_shares();
        cost_lots();
        for (std::size_t i = 0; i < out_.sales.size(); ++i) out_.sales[i].judge(rd_.faults, sale_lines_[i]);
        for (std::size_t i = 0; i < out_.lots.size(); ++i) out_.lots[i].judge(rd_.faults, lot_lines_[i]);
    }

private:
    bool cur() const { return rd_.current; }
    void put(Row& row, const char* field, const Value& v, std::size_t first) { rd_.put(row, field, v, *r_, first); }
    void money(Row& row, const char* field, std::size_t first) { put(row, field, Value(rd_.money(*r_, first)), first); }
    void text(Row& row, const char* field, std::size_t first, std::size_t count) { put(row, field, Value(rd_.text(*r_, first, count)), first); }
    void date(Row& row, const char* field, std::size_t first) { put(row, field, Value(rd_.date(*r_, first)), first); }
    double scaled(std::size_t first, std::size_t count, double by) { return rd_.number(*r_, first, count) / by; }

    // A sale of the records 61 to 63: carried or passed over. In a previous-year file only a
    // sale still being received in instalments is carried.
    Row* begin_sale(const FilingRecord& r, int kind, std::size_t flag_at, std::size_t last_at) {
        const std::string ref = rd_.text(r, 34, 3);
        if (!cur()) {
            const std::string flag = rd_.text(r, flag_at, 1);
            const Date last = rd_.date(r, last_at);
            if (flag.empty() || flag == "0" || !last.empty()) {
                passed_.insert(ref);
                return nullptr;
            }
        }
        refs_.push_back(ref);
        Row s(7);
        put(s, "CPF", Value(cpf_), 3);
        put(s, "TIPO_BEM", Value(double(kind)), 1);
        put(s, "BEM_NRO", Value(double(refs_.size())), 34);
        put(s, "NRO_ITEM", Value(0.0), 34);
        put(s, "REFIRPF", Value(ref), 34);
        out_.sales.push_back(s);
        sale_lines_.push_back(r.line);
        rows_[int(refs_.size())] = out_.sales.size() - 1;
        return &out_.sales.back();
    }

    // What every sale gets: the sale date judged in its year, the sale before the year, the
    // taxable percentage.
    void finish_sale(Row& s, std::size_t sale_at, double before, double gain) {
        const Date sold = s.get("DATA_ALI").date();
        const int last_year = cur() ? year::NANOANTER : year::NANOANTES;
        const std::string typed = rd_.text(*r_, sale_at, 8);
        if (sold.empty() && typed.find_first_not_of('0') == std::string::npos) rd_.fault(*r_, sale_at, cp("data da alienação em branco"));
        else if (sold.year() > last_year)
            rd_.fault(*r_, sale_at, cp("data da alienação ") + DTOC(sold) + cp(" depois do ano-calendário ") + std::to_string(last_year));
        const double sale = s.get("VAL_ALI").number(), brokerage = s.get("VAL_CORR").number();
        if (!sold.empty() && sold.year() < year::NANOANTER) {
            put(s, "VENDAANT", Value(std::string("S")), sale_at);
            put(s, "VAL_ANTE", Value(sale), sale_at);
            put(s, "VAL_DIFE", Value(ROUND(sale - before, 2)), sale_at);
        } else {
            put(s, "VENDAANT", Value(std::string("N")), sale_at);
            put(s, "VAL_ANTE", Value(0.0), sale_at);
            put(s, "VAL_DIFE", Value(0.0), sale_at);
        }
        if (s.get("VAL_DIFE").number() < 0) rd_.fault(*r_, sale_at, cp("valor recebido antes do ano maior que o da alienação"));
        put(s, "PER_TRI", Value(ROUND(safe_div(gain, sale - brokerage) * 100, 6)), sale_at);
    }

    // Record 61: a real property.
    void property(const FilingRecord& r) {
        if (rd_.text(r, 37, 1) == "0") return;
        const int code = int(rd_.number(r, 450, 2));
        if (code == 13) {
            // An advance of the inheritance is no sale this program takes over.
            notes_.push_back({r.line, "registro 61 " + cp("posição 450"),
                              cp("doação em adiantamento da legítima não é importada; a venda foi deixada de fora")});
            passed_.insert(rd_.text(r, 34, 3));
            return;
        }
        if (!property_operation(code)) {
            rd_.fault(r, 450, cp("natureza da operação ") + rd_.text(r, 450, 2) + cp(" inexistente"));
            return;
        }
        Row* s = begin_sale(r, 1, 555, 873);
        if (!s) return;
        put(*s, "CPFALIEN", Value(rd_.cpf(r, 14)), 14);
        text(*s, "ESPC_BEM", 38, 152);
        text(*s, "RUAIMO", 190, 15);
        text(*s, "ENDEIMO", 205, 30);
        text(*s, "NUMIMO", 245, 6);
        text(*s, "COMPIMO", 251, 20);
        text(*s, "BAIRIMO", 272, 20);
        text(*s, "CEPIMO", 292, 8);
        text(*s, "MUNICIMO", 305, 30);
        const std::string uf = UPPER(rd_.text(r, 345, 2));
        std::string why;
        if (!uf.empty() && !check_state(uf, why)) rd_.fault(r, 345, why);
        put(*s, "UFIMO", Value(uf), 345);
        date(*s, "DATA_ADQ", 410);
        money(*s, "CUS_ATUAL", 418);
        put(*s, "PARCOMPRA", one_is_yes(rd_, r, 431), 431);
        put(*s, "PEQ_VALOR", one_is_yes(rd_, r, 432), 432);
        put(*s, "UNIC_IMOV", yes_no(rd_.text(r, 433, 1) != "1"), 433);
        put(*s, "OUTRAVEN", one_is_yes(rd_, r, 434), 434);
        put(*s, "USA_ART31", one_is_yes(rd_, r, 435), 435);
        const double applied = rd_.money(r, 437);
        put(*s, "VAL_PARTE", Value(applied), 437);
        put(*s, "USU_440", yes_no(applied <= 0), 437);
        put(*s, "NATUOPER", Value(std::string(property_operation(code))), 450);
        date(*s, "DATA_ALI", 523);
        const bool instalments = rd_.text(r, 555, 1) == "1";
        put(*s, "VEN_PRAZO", yes_no(instalments), 555);
        money(*s, "VAL_ALI", 556);
        money(*s, "VAL_CORR", 569);
        money(*s, "GANHOAN", 596);
        const double in_year = rd_.money(r, 696);
        const double before = rd_.money(r, 609) + (cur() ? 0 : in_year);
        put(*s, "CORR_ANTE", Value(rd_.money(r, 622) + (cur() ? 0 : rd_.money(r, 709))), 622);
        const double gain = rd_.money(r, 648);
        put(*s, instalments ? "GAN_TRIP" : "GAN_TRIV", Value(gain), 648);
        put(*s, "PERIMP", Value(scaled(661, 9, 1e6)), 661);
        if (cur()) put(*s, "VAL_RECOL", Value(in_year), 696);
        money(*s, "VAL_IMPOSV", 774);
        put(*s, "VAL_IMPOSP", Value(cur() ? rd_.money(r, 800) : 0.0), 800);
        put(*s, "IMPPAGO", Value(cur() ? rd_.money(r, 826) : 0.0), 826);
        put(*s, "VAL_NAOTRI", Value(cur() ? rd_.money(r, 839) : 0.0), 839);
        put(*s, "VAL_TRIBU", Value(cur() ? rd_.money(r, 852) : 0.0), 852);
        date(*s, "DATA_PAR", 873);
        finish_sale(*s, 523, before, gain);
    }

    // Record 62: other goods and rights.
    void goods(const FilingRecord& r) {
        int code = int(rd_.number(r, 213, 2));
        const std::string description = UPPER(rd_.text(r, 38, 152));
        if (code == 0) {
            code = 11;
            if (description.find("JUROS") != std::string::npos) code = 13;
            else if (description.find("BOLSA") != std::string::npos) code = 14;
            else if (description.find("BALCAO") != std::string::npos) code = 15;
        }
        const auto nature = goods_operation(code);
        if (!nature) {
            rd_.fault(r, 213, cp("natureza da operação ") + rd_.text(r, 213, 2) + cp(" inexistente"));
            return;
        }
        Row* s = begin_sale(r, 2, 318, 623);
        if (!s) return;
        put(*s, "CPFALIEN", Value(rd_.cpf(r, 14)), 14);
        put(*s, "BEMBRASIL", one_is_yes(rd_, r, 37), 37);
        text(*s, "ESPC_BEM", 38, 152);
        put(*s, "SUJREG", one_is_yes(rd_, r, 190), 190);
        date(*s, "DATA_ADQ", 191);
        money(*s, "CUS_ATUAL", 199);
        put(*s, "PEQ_VALOR", one_is_yes(rd_, r, 212), 212);
        put(*s, "CODNATUR", Value(double(nature->first)), 213);
        put(*s, "NATUOPER", Value(cp(nature->second)), 213);
        date(*s, "DATA_ALI", 286);
        put(*s, "VEN_PRAZO", one_is_yes(rd_, r, 318), 318);
        money(*s, "VAL_ALI", 319);
        money(*s, "VAL_CORR", 332);
        const double gain = rd_.money(r, 398);
        put(*s, "GANHOAN", Value(rd_.money(r, 346) + (cur() ? 0 : gain)), 346);
        const double before = rd_.money(r, 359) + (cur() ? 0 : rd_.money(r, 446));
        put(*s, "CORR_ANTE", Value(rd_.money(r, 372) + (cur() ? 0 : rd_.money(r, 459))), 372);
        put(*s, "GAN_TRIV", Value(gain), 398);
        put(*s, "PERIMP", Value(scaled(411, 9, 1e6)), 411);
        money(*s, "VAL_IMPOSV", 420);
        put(*s, "IMPPAGO", Value(cur() ? rd_.money(r, 433) : 0.0), 433);
        put(*s, "VAL_TRIBU", Value(cur() ? rd_.money(r, 602) : 0.0), 602);
        date(*s, "DATA_PAR", 623);
        if (code == 9 || code == 13 || code == 14) {
            // A redemption, interest credited or shares sold on the exchange: the buyer is the
            // client himself.
            put(*s, "CPFADQ", Value(trim(CONTAPONTO(cpf_))), 14);
            put(*s, "NOME_ADQ", Value(name_), 14);
            put(*s, "DATA_ADQ", s->get("DATA_ALI"), 286);
        }
        finish_sale(*s, 286, before, gain);
    }

    // Record 63: an equity holding.
    void holding(const FilingRecord& r) {
        const std::string letter = UPPER(rd_.text(r, 321, 1));
        const auto h = std::find_if(std::begin(kHoldings), std::end(kHoldings), [&](const Holding& k) { return letter.size() == 1 && k.letter == letter[0]; });
        if (h == std::end(kHoldings)) {
            rd_.fault(r, 321, cp("espécie de participação \"") + rd_.text(r, 321, 1) + cp("\" inexistente"));
            return;
        }
        Row* s = begin_sale(r, 3, 445, 855);
        if (!s) return;
        put(*s, "CPFALIEN", Value(rd_.cpf(r, 3)), 3);
        text(*s, "ESPC_BEM", 37, 152);
        const std::string cnpj = rd_.text(r, 189, 14);
        std::string digits, why;
        if (!cnpj.empty() && cnpj.find_first_not_of('0') != std::string::npos && !check_cpf_cnpj(cnpj, digits, why)) rd_.fault(r, 189, why);
        put(*s, "CGC_SOCIE", Value(digits.empty() ? std::string() : digits), 189);
        text(*s, "CID_SOCIE", 207, 30);
        const std::string uf = UPPER(rd_.text(r, 247, 2));
        if (!uf.empty() && !check_state(uf, why)) rd_.fault(r, 247, why);
        put(*s, "EST_SOCIE", Value(uf), 247);
        const std::string op = rd_.text(r, 249, 2);
        put(*s, "COD_OPER", Value(op == "11" ? 4.0 : op == "12" ? 2.0 : op == "13" ? 3.0 : 1.0), 249);
        put(*s, "TIPOPART", Value(double(h->part)), 321);
        put(*s, "CODNATUR", Value(double(h->nature)), 321);
        put(*s, "NATUOPER", Value(std::string(h->text)), 321);
        date(*s, "DATA_ALI", 413);
        put(*s, "VEN_PRAZO", one_is_yes(rd_, r, 445), 445);
        money(*s, "VAL_ALI", 446);
        money(*s, "VAL_CORR", 459);
        put(*s, "PEQ_VALOR", one_is_yes(rd_, r, 472), 472);
        const double in_year_gain = rd_.money(r, 591);
        put(*s, "GANHOAN", Value(rd_.money(r, 474) + (cur() ? 0 : in_year_gain)), 474);
        money(*s, "CUS_ATUAL", 526);
        const double gain = rd_.money(r, 539);
        put(*s, "GAN_TRIV", Value(gain), 539);
        const double received = rd_.money(r, 665);
        const double before = rd_.money(r, 552) + (cur() ? 0 : received);
        money(*s, "CORR_ANTE", 565);
        put(*s, "GAN_TRIP", Value(cur() ? in_year_gain : 0.0), 591);
        put(*s, "PERIMP", Value(scaled(604, 9, 1e6)), 604);
        money(*s, "VAL_IMPOSV", 613);
        put(*s, "VAL_IMPOSP", Value(cur() ? rd_.money(r, 613) : 0.0), 613);
        put(*s, "LEI_11083", Value(cur() ? rd_.money(r, 626) : 0.0), 626);
        put(*s, "IMPPAGO", Value(cur() ? rd_.money(r, 652) : 0.0), 652);
        put(*s, "VAL_RECOL", Value(cur() ? received : 0.0), 665);
        money(*s, "IMP_DIFE", 782);
        date(*s, "DATA_PAR", 855);
        finish_sale(*s, 413, before, gain);
    }

    // The sale a later record names by its reference: its number (place in the sale list),
    // or 0 when the file does not give it (told, unless it is a sale passed over).
    int sale_of(const FilingRecord& r) {
        const std::string ref = rd_.text(r, 34, 3);
        const auto it = std::find(refs_.begin(), refs_.end(), ref);
        if (it != refs_.end()) return int(it - refs_.begin()) + 1;
        if (!passed_.count(ref))
            notes_.push_back({r.line, "registro " + r.type() + cp(" posição 34"),
                              cp("venda ") + ref + cp(" inexistente no arquivo; registro deixado de fora")});
        return 0;
    }
    Row* sale_row(int number) {
        const auto it = rows_.find(number);
        return it == rows_.end() ? nullptr : &out_.sales[it->second];
    }

    // Record 64: a sale in foreign currency.
    void foreign(const FilingRecord& r) {
        if (rd_.text(r, 37, 1) != "2") return;
        Row* s = sale_row(sale_of(r));
        if (!s) return;
        put(*s, "DOLARVEN", Value(scaled(44, 7, 1e4)), 44);
        money(*s, "VALALIUS", 51);
        money(*s, "VAL_CORR", 116);
        money(*s, "VAL_TRIBU", 142);
        put(*s, "DOLARAQU", Value(scaled(222, 7, 1e4)), 222);
        money(*s, "AQUI_BR", 242);
        money(*s, "AQUI_US", 260);
        const std::string country = rd_.text(r, 278, 3);
        if (!country.empty() && country != "000" && !rd_.codes.country(country)) rd_.fault(r, 278, cp("país ") + country + cp(" inexistente na tabela"));
        put(*s, "CODEXTE", Value(country), 278);
        money(*s, "IMP_PAGEX", 341);
    }

    // Record 65: a buyer, appended to the sale's list of buyers.
    void buyer(const FilingRecord& r) {
        Row* s = sale_row(sale_of(r));
        if (!s) return;
        std::string id = trim(rd_.id(r, 38, 14)), name = rd_.text(r, 52, 53);
        if (rd_.text(r, 38, 14).empty()) {
            id = trim(CONTAPONTO(cpf_));
            name = name_;
        }
        put(*s, "CPFNOME", Value(s->text("CPFNOME") + id + "," + name + ","), 38);
        put(*s, "MAISDE1", Value(std::string("S")), 38);
    }

    // Record 66: a cost lot of a sale.
    void lot(const FilingRecord& r) {
        const int n = sale_of(r);
        if (!n) return;
        Row l(8);
        put(l, "CPF", Value(cpf_), 3);
        put(l, "BEM_NRO", Value(double(n)), 34);
        date(l, "DATA_CUST", 37);
        money(l, "VALOR_CUST", 45);
        put(l, "PER_CUST", Value(scaled(58, 9, 1e6)), 58);
        money(l, "CUST_UNI", 67);
        put(l, "PER_RED", Value(rd_.number(r, 80, 3)), 80);
        put(l, "PER_RED1", Value(scaled(89, 9, 1e8)), 89);
        put(l, "PER_RED2", Value(scaled(98, 9, 1e8)), 98);
        out_.lots.push_back(l);
        lot_lines_.push_back(r_->line);
    }

    // Records 70 (foreign currency), 71 (real property) and 72 (other goods): one month of
    // instalments of a sale of the current year.
    void month(const FilingRecord& r, int t) {
        if (!cur()) return;
        if (t == 70 && rd_.text(r, 37, 1) != "2") return;
        if (t == 72 && rd_.text(r, 38, 1) == "5") return;
        Row* s = sale_row(sale_of(r));
        if (!s) return;
        const std::size_t at = t == 70 ? 38 : t == 71 ? 39 : 40;
        const int day = int(rd_.number(r, at, 2)), m = int(rd_.number(r, at + 2, 2));
        if (m < 1 || m > 12 || day < 1 || day > days_in_month(m, year::NANOANTER)) {
            rd_.fault(r, at, cp("data da parcela ") + rd_.text(r, at, 2) + "/" + rd_.text(r, at + 2, 2) + cp(" inexistente em ") +
                                 std::to_string(year::NANOANTER));
            return;
        }
        const std::string mm = STRZERO(m, 2);
        const auto field = [&](const char* name) { return std::string(name) + mm; };
        const auto amount = [&](const char* name, std::size_t first) { put(*s, field(name).c_str(), Value(rd_.money(r, first)), first); };
        put(*s, field("DIA_REC").c_str(), Value(double(day)), at);
        if (t == 70) {
            amount("REC_USA", 46), amount("VAL_COR", 59), amount("VAL_TRI", 98), amount("IMP_DEV", 111), amount("IMP_LEI", 124);
            amount("IMP_PAG", 150);
        } else if (t == 71) {
            amount("REC_MES", 60), amount("VAL_COR", 73), amount("VAL_A31", 278), amount("VAL_TRI", 335), amount("IMP_DEV", 370);
            amount("IMP_PAG", 409);
        } else {
            amount("VAL_COR", 74), amount("IMP_LEI", 174), amount("IMP_PAG", 200);
            if (rd_.text(r, 38, 1) == "3") {
                amount("REC_USA", 61);
                put(*s, field("VAL_USA").c_str(), Value(scaled(213, 13, 1e4)), 213);
                put(*s, field("REC_MES").c_str(), Value(0.0), 61);
            } else {
                amount("REC_MES", 61);
                put(*s, field("REC_USA").c_str(), Value(0.0), 61);
                put(*s, field("VAL_USA").c_str(), Value(0.0), 213);
            }
        }
    }

    // Record 73: a movement of the shares of an equity sale, with the running balance of the
    // sale's shares; a positive balance closes its sale when the next sale's movements begin
    // and after the last.
    void shares(const FilingRecord& r) {
        const int n = sale_of(r);
        if (!n) return;
        if (share_sale_ && *share_sale_ != n) close_shares();
        share_sale_ = n;
        Row* s = sale_row(n);
        if (!s) return;
        const int kind = int(rd_.number(r, 41, 1));
        static const char* lots[] = {"", "Acao P.Nominativa", "Acao O.Nominativa", "Quotas           ", "Outros          "};
        // The quantity and the weighted average cost as the published layout places them.
        const double moved = scaled(102, 11, 100), average = scaled(113, 17, 1e6);
        if (moved != std::floor(moved)) rd_.fault(r, 102, cp("quantidade de ações não inteira"));
        balance_ += moved;
        put(*s, "MOV_ACAO", Value(balance_), 102);
        put(*s, "CM_PONDER", Value(average), 113);
        Row l(8);
        put(l, "CPF", Value(cpf_), 3);
        put(l, "BEM_NRO", Value(double(n)), 34);
        put(l, "TIPO_OPER", Value(2.0), 41);
        put(l, "TIPO_ACAO", Value(double(kind)), 41);
        put(l, "MOV_ACAO", Value(moved), 102);
        put(l, "SALDO_ACAO", Value(balance_), 102);
        put(l, "CM_PONDER", Value(average), 113);
        money(l, "VALOR_CUST", 130);
        put(l, "DATA_CUST", s->get("DATA_ALI"), 34);
        put(l, "LOTE", Value(std::string(kind >= 1 && kind <= 4 ? lots[kind] : "")), 41);
        out_.lots.push_back(l);
        lot_lines_.push_back(r_->line);
        last_movement_ = out_.lots.size() - 1;
    }
    void close_shares() {
        if (share_sale_ && balance_ > 0) {
            Row l = out_.lots[last_movement_];
            Faults& f = rd_.faults;
            l.put("TIPO_OPER", Value(3.0), f, 0);
            l.put("MOV_ACAO", Value(balance_), f, 0);
            l.put("SALDO_ACAO", Value(0.0), f, 0);
            l.put("VALOR_CUST", Value(0.0), f, 0);
            out_.lots.push_back(l);
            lot_lines_.push_back(lot_lines_[last_movement_]);
        }
        share_sale_.reset();
        balance_ = 0;
    }

    // A sale of real property or other goods whose file gives no cost lot (record 66) gets the
    // one lot the gain form gives it, its whole cost at its acquisition date: the computation
    // takes a sale's cost from its lots, and computes again only the sales that have them.
    void cost_lots() {
        for (std::size_t i = 0; i < out_.sales.size(); ++i) {
            const Row& s = out_.sales[i];
            const double kind = s.get("TIPO_BEM").number(), number = s.get("BEM_NRO").number();
            if (kind != 1 && kind != 2) continue;
            if (std::any_of(out_.lots.begin(), out_.lots.end(), [&](const Row& l) { return l.get("BEM_NRO").number() == number; })) continue;
            Row l(8);
            Faults& f = rd_.faults;
            l.put("CPF", Value(cpf_), f, sale_lines_[i]);
            l.put("BEM_NRO", Value(number), f, sale_lines_[i]);
            l.put("VALOR_CUST", s.get("CUS_ATUAL"), f, sale_lines_[i]);
            l.put("DATA_CUST", s.get("DATA_ADQ"), f, sale_lines_[i]);
            out_.lots.push_back(l);
            lot_lines_.push_back(sale_lines_[i]);
        }
    }

    // Record 74: an operation with foreign currency in cash; a name different from the last
    // one's opens a new sale. A file of the previous exercise gives last year's operations,
    // taxed there: they are not carried.
    void other_operation(const FilingRecord& r) {
        if (!cur()) return;
        const std::string name = rd_.text(r, 44, 40);
        if (refs_.empty() || !last_name_ || *last_name_ != name) {
            refs_.push_back(rd_.text(r, 33, 4));
            last_name_ = name;
        }
        const int n = int(refs_.size());
        const int op = int(rd_.number(r, 84, 1));
        Row l(8);
        put(l, "CPF", Value(cpf_), 3);
        put(l, "BEM_NRO", Value(double(n)), 44);
        date(l, "DATA_CUST", 174);
        put(l, "CM_PONDER", Value(scaled(210, 15, 1e6)), 210);
        put(l, "SALDO_ACAO", Value(rd_.number(r, 264, 13)), 264);
        put(l, "TIPO_OPER", Value(double(op)), 84);
        text(l, "LOTE", 85, 6);
        if (op == 3) {
            put(l, "MOV_ACAO", Value(rd_.number(r, 195, 13)), 195);
            Row s(7);
            put(s, "CPF", Value(cpf_), 3);
            put(s, "TIPO_BEM", Value(5.0), 84);
            put(s, "CPFALIEN", Value(rd_.cpf(r, 14)), 14);
            put(s, "BEM_NRO", Value(double(n)), 44);
            put(s, "NRO_ITEM", Value(0.0), 44);
            put(s, "CPFADQ", Value(trim(rd_.id(r, 160, 14))), 160);
            text(s, "NOME_ADQ", 100, 60);
            put(s, "NATUOPER", Value(name), 44);
            put(s, "ESPC_BEM", Value(name), 44);
            money(s, "VAL_ALI", 182);
            money(s, "CUS_ATUAL", 225);
            out_.sales.push_back(s);
            sale_lines_.push_back(r.line);
            rows_[n] = out_.sales.size() - 1;
        } else if (op == 1) {
            put(l, "MOV_ACAO", Value(rd_.number(r, 264, 13)), 264);
            money(l, "VALOR_CUST", 251);
        } else {
            put(l, "MOV_ACAO", Value(rd_.number(r, 195, 13)), 195);
            money(l, "VALOR_CUST", 182);
        }
        out_.lots.push_back(l);
        lot_lines_.push_back(r_->line);
    }

    Reader& rd_;
    const std::string& cpf_;
    const std::string& name_;
    GainsRead& out_;
    Notes& notes_;
    const FilingRecord* r_ = nullptr;
    std::vector<std::string> refs_;    // the sale list: each sale's reference, by its number
    std::set<std::string> passed_;     // the references of the sales passed over
    std::map<int, std::size_t> rows_;  // sale number -> its row
    std::vector<int> sale_lines_, lot_lines_;  // the lines of the sales and lots
    std::optional<int> share_sale_;    // the sale whose share movements are being read
    double balance_ = 0;
    std::size_t last_movement_ = 0;
    std::optional<std::string> last_name_;
};

class RuralReader {
public:
    RuralReader(Reader& rd, const std::string& cpf, RuralRead& out) : rd_(rd), cpf_(cpf), out_(out) {}

    void read(const std::vector<FilingRecord>& records) {
        out_.current = rd_.current;
        for (const FilingRecord& r : records) {
            const int t = type_of(r);
            if (t < 50 || t > 56) continue;
            out_.given = true;
            r_ = &r;
            switch (t) {
                case 50: property(r); break;
                case 51: month(r); break;
                case 52: result(r); break;
                case 53: herd(r); break;
                case 54: asset(r); break;
                case 55: debt(r); break;
                case 56: country(r); break;
                default: break;
            }
        }
        for (const auto& [place, row] : scratch_) row.judge(rd_.faults, 0);
        for (const Row& p : out_.properties) p.judge(rd_.faults, 0);
        for (const Row& a : out_.assets) a.judge(rd_.faults, 0);
        for (const Row& d : out_.debts) d.judge(rd_.faults, 0);
    }

private:
    std::string place(const FilingRecord& r) { return rd_.text(r, 14, 1) == "0" ? "S" : "N"; }
    void put(Row& row, const char* field, const Value& v, std::size_t first) { rd_.put(row, field, v, *r_, first); }
    // A value of the result row of `where` (table 15), judged on a scratch row.
    void result_value(const std::string& where, const std::string& field, const Value& v, std::size_t first) {
        auto it = scratch_.find(where);
        if (it == scratch_.end()) it = scratch_.emplace(where, Row(15)).first;
        put(it->second, field.c_str(), v, first);
        out_.results[where].push_back({field, v});
    }

    // Record 50: a property, numbered in its place.
    void property(const FilingRecord& r) {
        out_.has_properties = true;
        const std::string where = place(r);
        Row p(16);
        put(p, "CPF", Value(cpf_), 3);
        put(p, "ATV_BRASIL", Value(where), 14);
        put(p, "I2R_00", Value(double(++properties_[where])), 14);
        put(p, "I2R_03", Value(rd_.text(r, 15, 8)), 15);
        put(p, "I2R_01", Value(rd_.text(r, 23, 60)), 23);
        put(p, "I2R_06", Value(rd_.text(r, 83, 55)), 83);
        put(p, "I2R_02", Value(rd_.number(r, 138, 10) / 10), 138);
        const double share = rd_.number(r, 148, 5) / 100;
        if (share > 100) rd_.fault(r, 148, cp("participação acima de 100%"));
        put(p, "I2R_04", Value(share), 148);
        put(p, "I2R_05", Value(rd_.number(r, 153, 1)), 153);
        put(p, "I2R_07", Value(rd_.number(r, 154, 2)), 154);
        if (where == "N") out_.abroad = true;
        out_.properties.push_back(p);
    }

    // Record 51: a month's revenue and expenses in Brazil (current year).
    void month(const FilingRecord& r) {
        if (!rd_.current) return;
        const int m = int(rd_.number(r, 15, 2));
        if (m < 1 || m > 12) {
            rd_.fault(r, 15, cp("mês ") + rd_.text(r, 15, 2) + cp(" inexistente"));
            return;
        }
        result_value("S", "SO_TOTAL", Value(true), 15);
        result_value("S", "I3_" + STRZERO(m, 2) + "OD", Value(rd_.money(r, 17)), 17);
        result_value("S", "I3_" + STRZERO(m, 2) + "OR", Value(rd_.money(r, 30)), 30);
    }

    // Record 52: the results.
    void result(const FilingRecord& r) {
        const std::string where = place(r);
        if (rd_.current) {
            result_value(where, "I4R_04", Value(rd_.money(r, 54)), 54);
            result_value(where, "I5_09", Value(rd_.money(r, 119)), 119);
            result_value(where, "I5_10", Value(rd_.money(r, 132)), 132);
        } else {
            result_value(where, "I4R_04", Value(rd_.money(r, 106)), 106);
            result_value(where, "I5_09", Value(0.0), 119);
            result_value(where, "I5_10", Value(rd_.money(r, 119)), 119);
        }
        result_value(where, where == "S" ? "OPT_20" : "OPT_20E", one_is_yes(rd_, r, 171), 171);
    }

    // Record 53: the herd of one kind; a previous-year file gives its closing stock as the
    // opening one.
    void herd(const FilingRecord& r) {
        static const char* letters[] = {"", "B", "S", "C", "A", "V1"};
        const int kind = int(rd_.number(r, 15, 1));
        if (kind < 1 || kind > 5) {
            rd_.fault(r, 15, cp("espécie do rebanho ") + rd_.text(r, 15, 1) + cp(" inexistente"));
            return;
        }
        const std::string where = place(r), letter = letters[kind];
        double v[5];
        for (int i = 0; i < 5; ++i) {
            v[i] = rd_.number(r, 16 + 10 * std::size_t(i), 10) / 100;
            if (v[i] != std::floor(v[i])) rd_.fault(r, 16 + 10 * std::size_t(i), cp("quantidade de cabeças não inteira"));
        }
        if (rd_.current) {
            for (int i = 0; i < 5; ++i) result_value(where, "I7_" + std::to_string(i + 1) + letter, Value(v[i]), 16 + 10 * std::size_t(i));
        } else {
            const double stock = v[0] + v[1] + v[2] - v[3] - v[4];
            if (stock < 0) rd_.fault(r, 46, cp("perdas e vendas maiores que o rebanho"));
            result_value(where, "I7_1" + letter, Value(std::max(stock, 0.0)), 16);
        }
        if (kind == 5) result_value(where, "I7_V1", Value(std::string("OUTROS")), 15);
    }

    // Record 54: a rural asset.
    void asset(const FilingRecord& r) {
        out_.has_assets = true;
        const std::string where = place(r);
        Row a(17);
        const int item = int(out_.assets.size()) + 1;
        put(a, "CPF", Value(cpf_), 3);
        put(a, "ATV_BRASIL", Value(where), 14);
        const std::string country = rd_.text(r, 15, 3);
        if (!country.empty() && country != "000" && !rd_.codes.country(country)) rd_.fault(r, 15, cp("país ") + country + cp(" inexistente na tabela"));
        put(a, "I8R_3", Value(country), 15);
        put(a, "CODIGO", Value(rd_.number(r, 18, 2)), 18);
        put(a, "I8R_1", Value(rd_.text(r, 20, 512)), 20);
        if (rd_.current) put(a, "I8R_2", Value(rd_.money(r, 532)), 532);
        put(a, "I8R_0", Value(double(10 * item)), 14);
        put(a, "ITEM", Value(double(item)), 14);
        out_.assets.push_back(a);
    }

    // Record 55: a rural debt; a previous-year file carries the debts still owed at its end.
    void debt(const FilingRecord& r) {
        out_.has_debts = true;
        const std::string where = place(r);
        const double first = rd_.money(r, 527), second = rd_.money(r, 540);
        if (!rd_.current && second == 0) return;
        Row d(18);
        const int item = int(out_.debts.size()) + 1;
        put(d, "CPF", Value(cpf_), 3);
        put(d, "ATV_BRASIL", Value(where), 14);
        put(d, "I9R_1", Value(rd_.text(r, 15, 512)), 15);
        put(d, "I9R_2", Value(rd_.current ? first : second), 527);
        put(d, "I9R_3", Value(rd_.current ? second : 0.0), 540);
        put(d, "I9R_0", Value(double(10 * ++debts_[where])), 14);
        put(d, "ITEM", Value(double(item)), 14);
        out_.debts.push_back(d);
    }

    // Record 56: the result abroad of one country.
    void country(const FilingRecord& r) {
        const std::string code = rd_.text(r, 14, 3);
        if (!code.empty() && code != "000" && !rd_.codes.country(code)) rd_.fault(r, 14, cp("país ") + code + cp(" inexistente na tabela"));
        const double revenue = rd_.money(r, 17), expenses = rd_.money(r, 30), reais = rd_.money(r, 43), dollars = rd_.money(r, 56);
        // The rate of the dollar of the result; the 20 % limits are the computation's. A result in
        // dollars of 0 gives a rate of 0, which the form refuses for a property with revenue.
        const double rate = ROUND(safe_div(reais, dollars), 2);
        std::vector<std::pair<std::string, Value>> v = {{"CODPAIS", Value(code)}, {"RECEXT", Value(revenue)}, {"DESEXT", Value(expenses)},
                                                        {"RESUS", Value(dollars)}, {"VALUSE", Value(rate)}};
        Row scratch(16);
        put(scratch, "ATV_BRASIL", Value(std::string("N")), 14);
        for (const auto& [field, value] : v) put(scratch, field.c_str(), value, 14);
        scratch.judge(rd_.faults, r.line);
        out_.countries.push_back(v);
        out_.country_lines.push_back(r.line);
    }

    Reader& rd_;
    const std::string& cpf_;
    RuralRead& out_;
    const FilingRecord* r_ = nullptr;
    std::map<std::string, Row> scratch_;
    std::map<std::string, int> properties_, debts_;
};

bool is_gain_kind(double kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

}  // namespace

void CONV_GANHO(Reader& rd, const std::vector<FilingRecord>& records, const std::string& cpf, const std::string& name,
                GainsRead& out, Notes& notes) {
    GainsReader reader(rd, cpf, name, out, notes);
    reader.read(records);
}

void CONV_RURAL(Reader& rd, const std::vector<FilingRecord>& records, const std::string& cpf, RuralRead& out) {
    RuralReader reader(rd, cpf, out);
    reader.read(records);
}

bool replaced_sale(const Row& row, const GainsRead& gains) { return gains.given && is_gain_kind(row.get("TIPO_BEM").number()); }

bool write_gains_rural(ClientChange& change, const GainsRead& gains, const RuralRead& rural, Row& reg, Faults& faults, Notes& notes,
                       std::string& why) {
    const bool registered = change.registered();
    if (gains.given) {
        // The cost lots of the sales replaced (the variable income's lots stay).
        std::vector<Row> lots, kept;
        if (registered && !change.rows(8, lots, why)) return false;
        for (const Row& l : lots)
            if (l.get("RVAR_NRO").number() != 0) kept.push_back(l);
        kept.insert(kept.end(), gains.lots.begin(), gains.lots.end());
        change.replace(8, kept);
    }
    if (!rural.given) return true;
    // Table 15: a current-year file's results replace the client's; a previous-year file's
    // complete the client's rows of the same place.
    std::vector<Row> results;
    if (registered && !rural.current && !change.rows(15, results, why)) return false;
    for (const auto& [where, values] : rural.results) {
        auto it = std::find_if(results.begin(), results.end(), [&](const Row& r) { return r.text("ATV_BRASIL") == where; });
        if (it == results.end()) {
            Row r(15);
            r.put("CPF", Value(change.cpf()), faults, 0);
            r.put("ATV_BRASIL", Value(where), faults, 0);
            results.push_back(r);
            it = results.end() - 1;
        }
        for (const auto& [field, value] : values) it->put(field, value, faults, 0);
    }
    change.replace(15, results);
    // Table 16: the file's properties, or the client's when the file gives none; record 56's
    // results go to the first property abroad without a country.
    std::vector<Row> properties = rural.properties;
    if (!rural.has_properties && registered && !rural.countries.empty() && !change.rows(16, properties, why)) return false;
    for (std::size_t i = 0; i < rural.countries.size(); ++i) {
        auto it = std::find_if(properties.begin(), properties.end(),
                               [](const Row& p) { return p.text("ATV_BRASIL") == "N" && p.text("CODPAIS").empty(); });
        if (it == properties.end()) {
            notes.push_back({rural.country_lines[i], "registro 56",
                             cp("resultado no exterior sem imóvel no exterior que o receba; registro deixado de fora")});
            continue;
        }
        for (const auto& [field, value] : rural.countries[i]) it->put(field, value, faults, rural.country_lines[i]);
    }
    if (rural.has_properties || !rural.countries.empty()) change.replace(16, properties);
    if (rural.has_assets) change.replace(17, rural.assets);
    if (rural.has_debts) change.replace(18, rural.debts);
    reg.put("TEMRURAL", Value(std::string("S")), faults, 0);
    reg.put("ATV_BRASIL", Value(std::string("S")), faults, 0);
    if (rural.abroad) reg.put("RUX_EXTER", Value(std::string("S")), faults, 0);
    return true;
}

namespace {

// Kinds 2 and 4 into one client of `access`'s data folder: the sales (table 7) and what
// write_gains_rural writes. A client not registered there is created only when `create`
// (with its declaration record); otherwise `found` is false and nothing is written.
bool store_gains_rural(store::Access& access, const GainsRead& gains, const RuralRead& rural, const std::string& cpf,
                       const std::string& name, bool create, bool& found, Notes& notes, int& records, std::string& why) {
    ClientChange change(access);
    found = false;
    if (!change.begin(cpf, why)) return false;
    if (!change.registered() && !create) return false;
    found = true;
    Faults faults;
    Row reg = change.registered() ? change.register_row() : Row(9);
    if (!change.registered()) {
        reg.put("CPF", Value(cpf), faults, 0);
        reg.put("NOMECONTR", Value(name), faults, 0);
        reg.put("ESTATUS", Value(1.0), faults, 0);
        reg.put("TEMRURAL", Value(std::string("N")), faults, 0);
        Row decl(1);
        decl.put("CPF", Value(cpf), faults, 0);
        decl.put("INDALERTA", Value(10.0), faults, 0);
        decl.put("SO_REC", Value(true), faults, 0);
        change.replace(1, {decl});
    }
    if (gains.given) {
        std::vector<Row> sales, kept;
        if (change.registered() && !change.rows(7, sales, why)) return false;
        for (const Row& r : sales)
            if (!replaced_sale(r, gains)) kept.push_back(r);
        kept.insert(kept.end(), gains.sales.begin(), gains.sales.end());
        change.replace(7, kept);
        records += int(gains.sales.size() + gains.lots.size());
    }
    if (!write_gains_rural(change, gains, rural, reg, faults, notes, why)) return false;
    records += int(rural.properties.size() + rural.assets.size() + rural.debts.size() + rural.results.size());
    if (!faults.empty()) {
        why = fault_text(std::string(), faults.front());
        return false;
    }
    change.write_register(reg);
    if (!change.commit()) {
        why = cp("a gravação não foi concluída");
        return false;
    }
    return true;
}

// Reads the file's identification: the client's CPF with its check digits and name.
bool client_of(const FilingFile& f, Outcome& o, std::string& name, Fault& fault) {
    const FilingRecord& id = f.records.front();
    std::string why;
    name = trim(id.field(14, 53));
    if (check_cpf(id.field(3, 11), o.cpf, why)) return true;
    fault = {id.line, "registro 16 CPF", why};
    return false;
}

Outcome told(Operator& op, const FilingFile& f, Outcome o, bool stored, const std::string& why, const Notes& notes) {
    if (stored) {
        o.imported = true;
        tell_notes(op, f.name, notes);
        return o;
    }
    op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + f.name);
    o.why = why;
    return o;
}

}  // namespace

Outcome convert_gains(ImportEnv& env, const FilingFile& f) {
    Operator& op = env.access.op();
    Outcome o;
    std::string name, why;
    Fault fault;
    if (!client_of(f, o, name, fault)) return refuse(op, f.name, o, fault);
    if (f.NANOCONV != 2) {
        // Last year's sales still being received come with the conversion of last year's
        // declaration, which creates the client.
        op.message(cp("O ganho de capital é importado só da declaração de ") + std::to_string(year::NANOATUAL) +
                   cp(";\na de ") + std::to_string(year::NANOANTER) + cp(" é convertida pela opção Receita ") +
                   std::to_string(year::NANOANTER) + cp(" ou ") + std::to_string(year::NANOATUAL) + ".");
        o.why = cp("declaração de outro ano");
        return o;
    }
    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, true, f.prefilled};
    GainsRead gains;
    Notes notes;
    CONV_GANHO(rd, f.records, o.cpf, name, gains, notes);
    if (!gains.given) {
        op.message(cp("Esse contribuinte não tem ganho de capital"));
        o.why = cp("sem ganho de capital");
        return o;
    }
    if (!faults.empty()) return refuse(op, f.name, o, faults);
    const RuralRead none;
    bool found = false;
    const bool here = store_gains_rural(env.access, gains, none, o.cpf, name, false, found, notes, o.records, why);
    if (here || found || !why.empty()) return told(op, f, o, here, why, notes);
    // A client of another folder of the folder list is imported where it is.
    for (const std::string& folder : env.other_folders) {
        if (folder == env.access.settings.data_folder) continue;
        store::Access other(op);
        other.settings = env.access.settings;
        other.settings.data_folder = folder;
        const bool stored = store_gains_rural(other, gains, none, o.cpf, name, false, found, notes, o.records, why);
        other.close_all();
        if (found || !why.empty()) return told(op, f, o, stored, why, notes);
    }
    if (op.ask_yes_no(cp("O contribuinte não foi localizado em nenhum das pastas \nindicadas. Cria assim mesmo com um cadastro incompleto?   "), 'N') !=
        'S') {
        o.why = cp("contribuinte não cadastrado");
        return o;
    }
    const bool stored = store_gains_rural(env.access, gains, none, o.cpf, name, true, found, notes, o.records, why);
    return told(op, f, o, stored, why, notes);
}

Outcome convert_rural(ImportEnv& env, const FilingFile& f) {
    Operator& op = env.access.op();
    Outcome o;
    std::string name, why;
    Fault fault;
    if (!client_of(f, o, name, fault)) return refuse(op, f.name, o, fault);
    Faults faults;
    CodeTables codes(env.access);
    Reader rd{faults, codes, f.NANOCONV == 2, f.prefilled};
    RuralRead rural;
    CONV_RURAL(rd, f.records, o.cpf, rural);
    if (!rural.given) {
        op.message(cp("Esse contribuinte não tem Atividade Rural"));
        o.why = cp("sem atividade rural");
        return o;
    }
    if (!faults.empty()) return refuse(op, f.name, o, faults);
    const GainsRead none;
    Notes notes;
    bool found = false;
    const bool stored = store_gains_rural(env.access, none, rural, o.cpf, name, true, found, notes, o.records, why);
    return told(op, f, o, stored, why, notes);
}

void tell_notes(Operator& op, const std::string& file, const Notes& notes) {
    if (notes.empty()) return;
    std::string text;
    for (const Fault& n : notes) text += (text.empty() ? "" : "\n") + fault_text(file, n);
    op.message(text);
}

}  // namespace tarvo::import
