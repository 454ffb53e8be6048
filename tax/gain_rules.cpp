#include "tax/gain_rules.h"

#include <algorithm>
#include <cctype>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "tax/gain_breakdown.h"
#include "tax/gain_receipts.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::flag;
namespace {

void rule_message(const GainEnv& e, const std::string& text) {
    if (e.op) e.op->message(text);
}

void rule_error(const GainEnv& e, const std::string& text) {
    if (e.op) e.op->error(text);
}

// A yes/no/cancel question: 'S', 'N', or 'I' when cancelled (or nobody can be asked).
char rule_question(const GainEnv& e, const std::string& text) {
    return e.op ? e.op->ask_yes_no_cancel(text, 'I') : 'I';
}

// The same day some years later (29 February: 1 March).
Date years_later(Date d, int years) {
    const Date same = Date::from_dmy(d.day(), d.month(), d.year() + years);
    return same.empty() ? Date::from_dmy(1, 3, d.year() + years) : same;
}

// A CPF written with its dots and hyphen.
std::string punctuated_cpf(const std::string& cpf) {
    const std::string c = trim(cpf);
    if (c.size() != 11) return c;
    return c.substr(0, 3) + "." + c.substr(3, 3) + "." + c.substr(6, 3) + "-" + c.substr(9, 2);
}

bool sold_by_declarant(const GainEnv& e, const Gain& g) {
    const std::string seller = trim(g.r.CPFALIEN);
    return seller.empty() || seller == trim(e.declarant);
}

void clear_reinvestment(Gain& g) {
    g.r.VAL_PARTE = 0;
    g.r.PERART31 = 0;
}

// The five-year question of the single-property exemption; false when cancelled.
bool five_year_question(const GainEnv& e, Gain& g, const std::string& suffix) {
    if (flag(g.r.UNIC_IMOV) != 'S' || flag(g.r.OUTRAVEN) != 'S') return true;
    const char answer = rule_question(e, cp("Nos últimos 5 anos foi efetuada outra alienação\n") +
                                             cp("de imóvel a qualquer título, tributada ou não?") + suffix);
    if (answer == 'I') return false;
    g.r.OUTRAVEN = std::string(1, answer);
    g.r.USU_440 = std::string(1, answer);
    g.r.PEQ_VALOR = "N";
    return true;
}

bool is_yes_no(std::string_view value) {
    const char c = flag(value);
    return c == 'S' || c == 'N';
}

}  // namespace

bool VER_UNIC(const GainEnv& e, Gain& g, std::string_view value) {
    if (!is_yes_no(value)) return false;
    auto& r = g.r;
    r.UNIC_IMOV = std::string(1, flag(value));
    const bool in_range = r.VAL_ALI > PEQUENO_VALOR && to_cents(r.VAL_ALI) <= to_cents(UNICO_IMOVEL);
    if (flag(value) == 'S' && in_range) {
        r.USU_440 = "N";
        if (g.IMOVEIS > 1)
            rule_error(e, cp("Consta na Declaração de Bens a existência de ") + STRZERO(g.IMOVEIS, 2) + cp(" imóveis\n") +
                              cp("portanto não deveria ser utilizada essa opcão para o ganho de capital."));
    } else {
        r.USU_440 = "S";
    }
    return true;
}

bool CHECK_VAL(const GainEnv& e, Gain& g, double value) {
    Gain w = g;
    auto& r = w.r;
    if (w.abroad()) {
        r.VALALIUS = value;
        r.VAL_ALI = abroad_sale_in_reais(r);
        if (int(r.CODNATUR) == 13) {
            r.PEQ_VALOR = "N";
            g = std::move(w);
            return true;
        }
    } else {
        r.VAL_ALI = value;
    }
    const double limit = w.small_value_limit();
    if (to_cents(r.VAL_ALI) > to_cents(limit)) r.PEQ_VALOR = "N";
    const bool asked = flag(r.PEQ_VALOR) != 'S' && to_cents(r.VAL_ALI) <= to_cents(limit) && w.kind() != GAIN_CURRENCY;
    if (asked) {
        const int month = r.DATA_ALI.empty() ? 0 : r.DATA_ALI.month();
        const char answer = rule_question(
            e, cp("O valor do conjunto dos bens ou direitos da mesma natureza,\nalienados em ") + STRZERO(month, 2) +
                   "/" + std::to_string(year::NANOANTER) + cp(", é superior a ") + " R$ " + gain_money(limit) + "?");
        if (answer == 'I') return false;
        r.OUTRAVEN = std::string(1, answer);
        r.PEQ_VALOR = answer == 'N' ? "S" : "N";
        if (w.kind() == GAIN_PROPERTY) {
            r.USU_440 = "S";
            if (w.small_value()) {
                clear_reinvestment(w);
                w.ROTULO = "Red. Bem Peq. Valor";
            }
        }
    } else if (w.kind() == GAIN_PROPERTY) {
        if (!AVISO_440(e, w)) return false;
    }
    g = std::move(w);
    return true;
}

bool AVISO_440(const GainEnv& e, Gain& g) {
    if (g.kind() != GAIN_PROPERTY) return true;
    Gain w = g;
    auto& r = w.r;
    const bool up_to_limit = to_cents(r.VAL_ALI) <= to_cents(UNICO_IMOVEL);
    if (sold_by_declarant(e, w)) {
        if (up_to_limit && flag(r.UNIC_IMOV) == 'S' && flag(r.USU_440) == 'N') {
            const Date sale = r.DATA_ALI;
            if (!e.ULTIMOV.empty() && e.ULTIMOV != sale && !sale.empty() && sale.year() < e.ULTIMOV.year() + 5 &&
                sale > e.ULTRESI) {
                rule_error(e, cp("ATENÇÃO! Embora sendo o único imóvel existe o registro \n") + "de outra alienação em " +
                                  DTOC(e.ULTIMOV) + " feito a menos de 5 anos.\n" +
                                  cp("Logo ele não poderá usar o recurso da redução do único imóvel.\n") +
                                  cp("Confira essa informação na Tela F11"));
                r.USU_440 = "S";
            } else if (!five_year_question(e, w, "")) {
                return false;
            }
        } else {
            r.USU_440 = "S";
        }
    } else if (up_to_limit) {
        if (!five_year_question(e, w, "no CPF desse dependente? ")) return false;
    } else {
        r.USU_440 = "S";
    }
    g = std::move(w);
    return true;
}

bool PODE_31(const GainEnv& e, Gain& g) {
    const auto& r = g.r;
    const bool small = g.small_value();
    const bool blocked = e.resident_abroad || (flag(r.USU_440) == 'N' && small) ||
                         single_property_exempt(r) ||
                         (small && to_cents(r.VAL_ALI) <= to_cents(PEQUENO_VALOR)) || flag(r.USA_ART31) == 'N';
    if (blocked) clear_reinvestment(g);
    return !blocked;
}

bool AVISO_ART31(const GainEnv& e, Gain& g) {
    if (!PODE_31(e, g)) return false;
    if (g.earlier_year() || !(g.RESUL_I > 0)) return true;
    auto& r = g.r;
    const Date sale = r.DATA_ALI;
    if (!e.ULTRESI.empty() && e.ULTRESI != sale && !sale.empty()) {
        const bool same_purchase = sale <= e.ULTRESI + DIAS_REAPLICACAO && sale >= e.ULTRESI;
        const Date allowed = years_later(e.ULTRESI, 5);
        if (!same_purchase && sale < allowed) {
            rule_error(e, cp("A lei 11.119 não poderá ser usada nesse imóvel.\n") +
                              "Esse recurso ou parte dele, só pode ser usado\n" + "a cada 5 anos. Consta venda em " +
                              DTOC(e.ULTRESI) + cp("\nO abatimento só poderá ser usado após ") + DTOC(allowed) +
                              "\nConfira essa data na tela F11.");
            clear_reinvestment(g);
            return false;
        }
    }
    if (flag(r.USA_ART31) == 'S') return true;
    const char answer = rule_question(e, cp("Se esse imóvel é residencial e o recurso ou parte dele obtido\n") +
                                             cp("na venda for usado em até 180 dias, uma única vez nos \n") +
                                             cp("últimos 5 anos, para a aquisição de outro imóvel residencial\n") +
                                             cp("ele será isento de imposto ou tributado proporcionalmente\n") +
                                             cp("ao valor usado Art. 39 da lei 11.196.  Ele será usado ?"));
    if (answer == 'I') return false;
    r.USA_ART31 = std::string(1, answer);
    if (answer == 'N') {
        clear_reinvestment(g);
        return false;
    }
    return true;
}

bool CHECK_PARTE(const GainEnv& e, Gain& g, double value) {
    auto& r = g.r;
    const double net = r.VAL_ALI - r.VAL_CORR;
    if (to_cents(value) > to_cents(net)) {
        rule_error(e, cp("O valor não pode ser maior do que o da alienação") +
                          (to_cents(r.VAL_CORR) > 0 ? std::string(" menos a corretagem!") : std::string("!")));
        return false;
    }
    r.VAL_PARTE = value;
    r.PERART31 = e.resident_abroad ? 0.0 : ROUND(safe_div(value, net) * 100, 6);
    return true;
}

bool CHECK_CORR(const GainEnv& e, Gain& g, double value) {
    auto& r = g.r;
    const double sale = g.abroad() ? r.VALALIUS : r.VAL_ALI;
    if (value < 0 || (to_cents(sale) > 0 && to_cents(value) > to_cents(sale))) {
        rule_error(e, cp("A corretagem não pode ser maior que o valor da alienação!"));
        return false;
    }
    r.VAL_CORR = value;
    if (g.abroad()) r.VAL_ALI = abroad_sale_in_reais(r);
    return true;
}

bool AJUS_TORNA(const GainEnv& e, Gain& g, double value) {
    if (value < 0) return false;
    g.VALOR_CUST = value;
    const double net = g.r.VAL_ALI - g.r.VAL_CORR;
    if (g.kind() == GAIN_PROPERTY && int(g.r.CODNATUR) == 11 && value > 0 && net / 2 > value)
        rule_error(e, cp("Atenção! Não pode ser uma permuta com torna quando\n") +
                          cp("o valor da torna for superior a 50% do bem permutado\n") +
                          cp("Deve ser usado código 03 Dação em pagamento"));
    return true;
}

Date last_sale_date() { return Date::from_dmy(31, 12, year::NANOANTER); }

bool VEIND_VEN(const GainEnv& e, Gain& g, Date value) {
    if (value.empty()) return false;
    if (value > last_sale_date()) {
        rule_error(e, cp("A data da venda não pode ser posterior a 31/12/") + std::to_string(year::NANOANTER) + ".");
        return false;
    }
    auto& r = g.r;
    if (value.year() < year::NANOANTER) {
        const bool movable = g.kind() == GAIN_MOVABLE && !g.abroad();
        const std::string tail = movable ? cp("Nesse caso deve apenas informar abaixo valor  do \n") +
                                               cp(" diferimento calculado no ano da venda anterior.   ")
                                         : cp("Nesse caso os dados de alienaçao e aquisição devem   \n") +
                                               cp("ser de acordo com a alienação do ano anterior.    ");
        const char answer = rule_question(e, cp("A data informada para esse ganho de capital    \n") +
                                                 cp("indica que esse bem foi vendido em outro exercício e \n") +
                                                 cp("parcelas estão sendo pagas este ano?                 \n") + tail);
        if (answer != 'S') return false;
        r.VENDAANT = "S";
        r.VEN_PRAZO = "S";
        if (g.kind() == GAIN_HOLDING) r.PARCOMPRA = "S";
    } else {
        r.VENDAANT = "N";
    }
    r.DATA_ALI = value;
    return true;
}

bool VER_REDU(const GainEnv& e, Gain& g, Date value) {
    if (value.empty()) return false;
    g.r.DATA_ADQ = value;
    if (g.kind() == GAIN_PROPERTY && !g.in_lots()) {
        FPER_RED(e, g, value);
        CALC_RED(e, g, value);
    }
    return true;
}

bool MOSTRANAT(const GainEnv& e, Gain& g, int code) {
    auto& r = g.r;
    if (g.kind() == GAIN_CURRENCY && code == 0) code = 10;
    if (e.final_estate && g.kind() != GAIN_HOLDING && g.kind() != GAIN_CURRENCY) code = 12;
    if (code == 12 && !e.final_estate && g.kind() != GAIN_HOLDING && g.kind() != GAIN_CURRENCY) {
        rule_error(e, cp("Use o número 12 = Transmissao Causa Mortis \nsomente em declaração final de espólio."));
        return false;
    }
    const std::string text = nature_text(g, code);
    if (text.empty()) return false;
    r.CODNATUR = code;
    r.NATUOPER = pad_right(text, 29);
    if (g.kind() == GAIN_HOLDING) r.TIPOPART = holding_part(code);
    if (g.kind() == GAIN_CURRENCY) r.ESPC_BEM = substr(text, 1, 36);
    if (g.abroad() && (code == 11 || code == 13 || code == 14)) {
        r.MAISDE1 = "N";
        r.CPFADQ = punctuated_cpf(e.declarant);
        r.NOME_ADQ = e.declarant_name;
    }
    return true;
}

bool QUENATUR(const GainEnv& e, Gain& g, int code) {
    if (code < 1 || code > 4) return false;
    if (code == 2 && !e.final_estate) {
        rule_message(e, cp("Código 2 é usado para final de espólio\ncódigo mudado para 1 - Alienação"));
        code = 1;
    }
    g.r.COD_OPER = code;
    return true;
}

bool SO_A_VISTA(const GainEnv& e, Gain& g, std::string_view value) {
    if (!is_yes_no(value)) {
        rule_error(e, cp("Informe com S (sim) ou N (não)"));
        return false;
    }
    g.r.VEN_PRAZO = std::string(1, flag(value));
    if (flag(value) == 'S' && int(g.r.COD_OPER) > 1) {
        rule_message(e, "Ganho " + substr(holding_operation_text(int(g.r.COD_OPER)), 3) + " somente a vista");
        g.r.VEN_PRAZO = "N";
    }
    return true;
}

bool VE_LETRAN(const GainEnv& e, Gain& g, CostLots& lots, std::string_view field, std::string_view value) {
    const std::string name = UPPER(field);
    if (name == "VEN_PRAZO") {
        if (!is_yes_no(value)) return false;
        g.r.VEN_PRAZO = std::string(1, flag(value));
        return true;
    }
    if (name != "PARCOMPRA") return true;
    char answer = flag(value);
    if (answer == ' ') answer = 'N';
    if (answer != 'S' && answer != 'N') return false;
    if (answer == 'N' && g.in_lots() && lots.size() > 1) {
        const char confirm = rule_question(
            e, cp("Já  existem ") + STRZERO(double(lots.size()), 2) + cp(" lançamentos de aquisição parcelada\n") +
                   cp("ao mudar para aquisição à vista esses lançamentos serão excluidos. \n") + "         Confirma ? ");
        if (confirm == 'I') return false;
        if (confirm == 'N') {
            g.r.PARCOMPRA = "S";
            return true;
        }
        lots.resize(1);
        g.VALOR_CUST = lots.front().r.VALOR_CUST;
    }
    g.r.PARCOMPRA = std::string(1, answer);
    return true;
}

bool VER_GAN(const GainEnv& e, const Gain& g, CostLot& lot, std::string_view column, const Value& value) {
    const std::string name = UPPER(column);
    auto& l = lot.r;
    if (name == "TIPO_ACAO" && g.kind() == GAIN_HOLDING) {
        static constexpr const char* kShareKinds[] = {"Acao P.Nominativa", "Acao O.Nominativa", "Quotas", "Outros"};
        const int kind = int(value.number());
        const int part = int(g.r.TIPOPART);
        bool ok = false;
        std::string allowed;
        if (part == 1) {
            ok = kind == 1 || kind == 2;
            allowed = cp("Tipo das Ações\n1 Acao P.Nominativa\n2 Acao O.Nominativa");
        } else if (part == 2 || part == 3 || part == 4) {
            ok = kind == 3;
            allowed = std::string(part == 3 ? "Tipo do Fundo" : "Tipo das Quotas") + "\n3 Quotas";
        } else if (part == 5) {
            ok = kind == 4;
            allowed = "4 Outros";
        }
        if (!ok) {
            rule_error(e, allowed);
            return false;
        }
        l.TIPO_ACAO = kind;
        l.LOTE = kShareKinds[kind - 1];
        return true;
    }
    if (name == "TIPO_OPER" && (g.kind() == GAIN_HOLDING || g.kind() == GAIN_CURRENCY)) {
        const int movement = int(value.number());
        if (movement < 1 || movement > 3) {
            if (g.kind() == GAIN_CURRENCY)
                rule_error(e, "Movimento da moeda\nDigite 1 para Saldo anterior  \n" +
                                  std::string("Digite 2 para Compra       \nDigite 3 para Venda           "));
            else
                rule_error(e, std::string("Movimento ") + (g.shares() ? cp("das ações") : std::string("das quotas")) +
                                  cp("\nDigite 1 para Saldo anterior       \nDigite 2 para Aquisição/Bonificação\n") +
                                  "Digite 3 para Venda                ");
            return false;
        }
        l.TIPO_OPER = movement;
        if (g.kind() == GAIN_CURRENCY) l.LOTE = movement == 1 ? "Saldo" : movement == 2 ? "Compra" : "Venda";
        return true;
    }
    if (name == "DATA_CUST") {
        l.DATA_CUST = value.date();
        if (g.kind() == GAIN_PROPERTY) {
            FPER_RED(e, g, l.DATA_CUST);
            CALC_RED(e, g, l.DATA_CUST.empty() ? g.r.DATA_ADQ : l.DATA_CUST);
        }
        return true;
    }
    return true;
}

bool VARIOSCPF(const GainEnv& e, Gain& g, std::string_view value) {
    if (!is_yes_no(value)) {
        rule_error(e, cp("Informe com S (Sim) ou N(Não)  \nse serão mais que um adquirente"));
        return false;
    }
    g.r.MAISDE1 = std::string(1, flag(value));
    return true;
}

namespace {

// An item of the buyers' text without its dots, hyphens and slashes.
std::string bare_id(std::string_view item) {
    std::string out;
    for (char c : item)
        if (c != '.' && c != '-' && c != '/' && c != ' ') out += c;
    return out;
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A CPF or a CNPJ whose check digits are right.
bool valid_identifier(const std::string& digits) {
    if (!all_digits(digits)) return false;
    if (digits.size() == 11) return digits.substr(9) == cpf_check_digits(digits.substr(0, 9));
    if (digits.size() == 14) return digits.substr(12) == cnpj_check_digits(digits.substr(0, 12));
    return false;
}

}  // namespace

bool CHECANOME(const GainEnv& e, Gain& g, std::string_view value) {
    const std::string text = trim(value);
    if (text.find(',') == std::string::npos) {
        rule_error(e, cp("Escolhendo vários adquirentes é necessário preencher\n") +
                          cp("ao menos um CPF e um nome separado por uma virgula! "));
        return false;
    }
    std::vector<std::string> items;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        items.push_back(trim(text.substr(from, comma - from)));
    // What follows the last comma is an item too when something was typed there.
    if (!trim(text.substr(from)).empty()) items.push_back(trim(text.substr(from)));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string bare = bare_id(items[i]);
        if (i % 2 == 0) {
            if (!valid_identifier(bare)) {
                rule_error(e, cp("Atenção! Sempre digitar primeiro o CPF e depois o Nome"));
                return false;
            }
        } else if (bare.empty() || all_digits(bare)) {
            rule_error(e, cp("Atenção! Após o CPF deve ser o Nome do adquirente!\nNão pode ser invertido nome e depois CPF "));
            return false;
        }
    }
    if (items.size() % 2 == 1) {
        rule_error(e, cp("Esta faltando um nome após o último CPF/CNPJ"));
        return false;
    }
    g.r.CPFNOME = text;
    return true;
}

std::vector<Choice> nature_choices(const GainEnv& e, const Gain& g) {
    std::vector<Choice> out;
    const bool estate_only = e.final_estate && (g.kind() == GAIN_PROPERTY || g.kind() == GAIN_MOVABLE);
    for (int code = 1; code <= nature_limit(g); ++code) {
        if (estate_only && code != 12) continue;
        const std::string text = nature_text(g, code);
        if (!text.empty()) out.push_back({code, STRZERO(code, 2) + " = " + text});
    }
    return out;
}

std::vector<Choice> operation_choices() {
    std::vector<Choice> out;
    for (int code = 1; code <= 4; ++code) out.push_back({code, holding_operation_text(code)});
    return out;
}

std::string FILTRA_TEXTO(const GainEnv& e, std::string_view text) {
    std::string out;
    int spaces = 0;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The slash stays: it carries meaning in a description ("CASA 1/2", "LOTE 3/B").
        if (u < 128 && std::ispunct(u) && c != '/') continue;
        if (u < 128 && std::isdigit(u) && out.empty()) continue;
        if (c == ' ') {
            if (out.empty() || out.back() == ' ') continue;
            if (++spaces >= 15) break;
        }
        out.push_back(c);
    }
    out = trim_right(out);
    if (out != trim(text))
        rule_message(e, cp("Texto editado para tirar os caracteres especiais\ne/ou ajustado o tamanho para até 15 palavras"));
    return pad_right(out, 150);
}

void prepare_first_lot(Gain& g, CostLots& lots) {
    auto& r = g.r;
    if (lots.empty()) lots.push_back({});
    auto& l = lots.front().r;
    if (!l.DATA_CUST.empty()) return;
    if (r.DATA_ADQ.empty()) r.DATA_ADQ = Date::from_dmy(31, 12, year::NANOANTES);
    l.TIPO_OPER = 1;
    l.DATA_CUST = r.DATA_ADQ;
    if (g.earlier_year() && to_cents(r.PER_TRI) > 0)
        l.VALOR_CUST = DESPREZA((1 - r.PER_TRI / 100) * r.VAL_RECOL, 14, 2);
    if (g.kind() == GAIN_HOLDING) {
        l.TIPO_ACAO = g.shares() ? 1 : 3;
        l.LOTE = g.shares() ? "Acao P.Nominativa" : "Quotas";
    } else if (g.kind() == GAIN_CURRENCY) {
        l.LOTE = "Saldo ";
    }
}

}  // namespace tarvo::tax
