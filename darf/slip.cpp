#include "darf/slip.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/pdf_render.h"
#include "reports/print_file.h"
#include "reports/print_run.h"
#include "store/durable.h"
#include "store/error.h"
#include "model/declaration.h"
#include "tax/due_dates.h"

namespace tarvo::darf {
namespace {

constexpr int kWidth = 35;  // a text line of the slip

std::string money(double v) { return transform(Value(v), "@Ez 99,999,999.99"); }
std::string line(std::string_view text) { return pad_right(text, kWidth); }
std::string month_name(int month, std::size_t count = 9) { return substr(TRAZ_MES(month), 0, count); }
std::string base_year() { return std::string("/20") + year::CANOANTER; }

// Whether the fine, interest and total boxes show: not on the quotas printed with their
// values only (paid each on its own date, the interest added by the payer).
bool charges_shown(const Darf& d) { return !(d.kind == QUOTA && d.only_quota_values); }
bool below_minimum(double v) { return to_cents(v) < to_cents(VALOR_MINIMO); }

std::string cpf_text(const Darf& d) {
    const std::string digits = trim(d.cpf);
    if (digits.size() == 14) return transform(Value(digits), "@R 99.999.999/9999-99");
    return transform(Value(digits), "@R 999.999.999-99");
}

std::string phone_text(const Darf& d) { return tarvo::phone_text(d.phone); }

// A printed row: pieces placed at their columns, trailing blanks cut.
class Row {
public:
    Row& at(int col, std::string_view text) {
        if (buf_.size() < std::size_t(col) + text.size()) buf_.resize(std::size_t(col) + text.size(), ' ');
        buf_.replace(std::size_t(col), text.size(), text);
        return *this;
    }
    std::string text() const { return trim_right(buf_); }

private:
    std::string buf_;
};

void put(reports::PrintFile& out, int row, const Row& r) {
    const std::string t = r.text();
    if (!t.empty()) out.at(row, 0, t);
}

const std::string kBorder = "+" + std::string(35, '-') + "+" + std::string(22, '-') + "+" + std::string(18, '-') + "+";
const std::string kRightRules = "+" + std::string(22, '-') + "+" + std::string(18, '-') + "+";
const std::string kBlank = std::string(35, ' ');
const std::string kBoxEnd = std::string(41, ' ') + "|";

// The drawn form of a loose sheet from row `top`; answers its last row.
int loose_sheet(reports::PrintFile& out, int top, const Darf& d, const std::array<std::string, 5>& l) {
    const bool shown = charges_shown(d);
    auto box = [&](int r, const std::string& left, const std::string& label, int col, const std::string& value) {
        Row row;
        row.at(1, "|" + left + "|" + label + "|").at(col, value).at(79, "|");
        put(out, top + r, row);
    };
    auto rules = [&](int r, const std::string& left) {
        Row row;
        row.at(1, "|" + left).at(37, kRightRules);
        put(out, top + r, row);
    };
    put(out, top, Row().at(1, kBorder));
    box(1, "    MINISTERIO DA FAZENDA          ", "02-Periodo de apuracao", 66, DTOC(d.DF_PERIODO));
    rules(2, "    Secretaria da Receita Federal  ");
    box(3, "Doc. Arrecada. de Receitas Federais", "03-Numero do CPF/CNPJ ", 61, cpf_text(d));
    rules(4, "           D  A  R  F              ");
    box(5, kBlank, "04-Codigo da receita  ", 66, d.DF_CODIG);
    put(out, top + 6, Row().at(1, kBorder));
    box(7, "01-Nome / Telefone                 ", "05-Nro de referencia  ", 62, d.DF_REFER);
    rules(8, line(d.name));
    box(9, line(phone_text(d)), "06-Data de Vencimento ", 66, DTOC(d.DF_VCTO));
    rules(10, line(l[4]));
    box(11, line(l[0]), "07-Valor do principal ", 64, money(d.IMPO_REAL));
    put(out, top + 12, Row().at(1, kBorder));
    box(13, kBlank, "08-Valor da Multa     ", 64, money(d.VAL_MULTA));
    rules(14, line(l[1]));
    box(15, line(l[2]), "09-Valor dos juros    ", 64, shown ? money(d.VAL_JURO) : std::string());
    rules(16, kBlank);
    box(17, line(l[3]), "10-Valor Total        ", 64, shown ? money(d.VAL_TOTAL) : std::string());
    rules(18, kBlank);
    const Validity v = validity(d);
    put(out, top + 19,
        Row().at(1, "|Valido p/ pagamento ").at(22, v.word).at(26, DTOC(v.date)).at(37, "|11-Autenticacao bancaria").at(79, "|"));
    int r = 20;
    auto boxed = [&](const std::string& left) { put(out, top + r++, Row().at(1, "|" + line(left) + "|" + kBoxEnd)); };
    if (shown && below_minimum(d.VAL_TOTAL)) {
        boxed("VALOR INFERIOR R$ 10,00 - NAO PAGAR");
        boxed("SOME C/OUTROS DARFS DO MESMO CODIGO");
    } else {
        boxed("");
        if (d.kind == QUOTA && d.quota >= 2 && !shown) {
            boxed("DESDE QUE COLOQUE NO VALOR DOS");
            boxed("JUROS A CORRECAO DA SELIC");
        } else {
            boxed("");
            boxed("");
        }
    }
    boxed("Modelo Aprovado pela IN/SRF 81/96");
    put(out, top + r, Row().at(1, "+" + std::string(35, '-') + "+" + std::string(41, '-') + "+"));
    return top + r;
}

// The values of a continuous form from row `r` (a block of 24 lines).
void continuous(reports::PrintFile& out, int r, const Darf& d, const std::array<std::string, 5>& l) {
    const bool shown = charges_shown(d);
    out.at(r, 0, std::string(1, reports::kNormal));  // normal type: takes no room
    put(out, r, Row().at(65, DTOC(d.DF_PERIODO)));
    put(out, r + 2, Row().at(61, cpf_text(d)));
    put(out, r + 4, Row().at(66, d.DF_CODIG));
    put(out, r + 6, Row().at(62, d.DF_REFER));
    put(out, r + 7, Row().at(1, line(d.name)));
    put(out, r + 8, Row().at(1, phone_text(d)).at(65, DTOC(d.DF_VCTO)));
    put(out, r + 10, Row().at(1, l[0]).at(63, money(d.IMPO_REAL)));
    put(out, r + 12, Row().at(1, l[4]).at(63, shown ? money(d.VAL_MULTA) : std::string()));
    put(out, r + 13, Row().at(1, l[1]));
    put(out, r + 14, Row().at(1, l[2]).at(63, shown ? money(d.VAL_JURO) : std::string()));
    put(out, r + 16, Row().at(1, l[3]).at(63, shown ? money(d.VAL_TOTAL) : std::string()));
    if (shown && below_minimum(d.VAL_TOTAL)) {
        put(out, r + 19, Row().at(40, "VALOR INFERIOR A R$ 10,00 - NAO PAGAR"));
        put(out, r + 20, Row().at(40, " SOME C/OUTROS DARFS DO MESMO CODIGO "));
    }
}

// The values of a pre-printed form from the period row `p`; answers its last row.
int pre_printed(reports::PrintFile& out, int p, const Darf& d, const std::array<std::string, 5>& l) {
    const bool shown = charges_shown(d);
    put(out, p, Row().at(66, DTOC(d.DF_PERIODO)));
    put(out, p + 2, Row().at(61, cpf_text(d)));
    put(out, p + 4, Row().at(66, d.DF_CODIG));
    put(out, p + 7, Row().at(15, phone_text(d)).at(61, d.DF_REFER));
    put(out, p + 8, Row().at(3, l[4]));
    put(out, p + 9, Row().at(3, line(d.name)).at(66, DTOC(d.DF_VCTO)));
    put(out, p + 11, Row().at(61, money(d.IMPO_REAL)));
    if (shown) {
        put(out, p + 13, Row().at(d.kind == QUOTA ? 64 : 61, money(d.VAL_MULTA)));
        put(out, p + 15, Row().at(61, money(d.VAL_JURO)));
        put(out, p + 17, Row().at(61, money(d.VAL_TOTAL)));
    }
    return p + 17;
}

}  // namespace

std::array<std::string, 5> PREENCHE(const Darf& d) {
    std::array<std::string, 5> l;
    const double amount = d.IMPO_REAL;
    const bool paid = to_cents(d.paid) > 0;
    switch (d.kind) {
        case QUOTA:
            l[1] = "Imposto devido..... R$" + money(amount);
            if (below_minimum(amount)) {
                l[2] = "VALOR INFERIOR R$ 10,00 - NAO PAGAR";
                l[3] = "SOME C/OUTROS DARFS DO MESMO CODIGO";
            }
            l[4] = "Pagto. da quota " + std::to_string(d.quota) + " de " + std::to_string(d.quotas) + " do IRPF/20" +
                   year::CANOATUAL;
            break;
        case CARNE_LEAO:
            if (!paid) {
                l[0] = "Rendimentos....... R$ " + money(d.income);
                l[1] = "Livro Caixa....... R$ " + money(d.cash_book);
                l[2] = "Deducoes.......... R$ " + money(d.deductions);
                l[3] = "Imposto........... R$ " + money(amount);
                l[4] = "Carne Leao do mes de " + month_name(d.month) + base_year();
            } else {
                l[1] = "Valor Devido...... R$ " + money(d.due);
                l[2] = "V. Recolhido...... R$ " + money(d.paid);
                l[3] = "Diferenca......... R$ " + money(amount);
                l[4] = "Diferenca no C.Leao de " + month_name(d.month, 7) + base_year();
            }
            break;
        case GANHO_CAPITAL:
        case RENDA_VARIAVEL:
        case FUNDO:
            if (!paid) {
                if (d.kind == GANHO_CAPITAL)
                    l[0] = d.gain_kind == 1   ? "Ganho em Imovel"
                           : d.gain_kind == 3 ? "Ganho em Participacao Societaria"
                           : d.abroad         ? "Ganho em Movel no Exterior"
                                              : "Ganho em Movel no Brasil";
                l[1] = "Base de calculo.....R$" + money(d.base);
                l[2] = "Imposto.............R$" + money(amount);
                l[4] = d.kind == GANHO_CAPITAL ? "GCAP nro " + STRZERO(d.gain, 2) + " em " + month_name(d.month)
                       : d.kind == FUNDO       ? "Ganho em Fundo Inves." + month_name(d.month)
                                               : "Ganho em R. variavel " + month_name(d.month);
                l[4] += base_year();
            } else {
                l[0] = "Base de calculo.....R$" + money(d.base);
                l[1] = "Imposto.............R$" + money(d.due);
                l[2] = "V. Recolhido........R$" + money(d.paid);
                l[3] = "Diferenca ..........R$" + money(amount);
                l[4] = std::string(d.kind == GANHO_CAPITAL ? "Pago menor G. Capital "
                                   : d.kind == FUNDO       ? "Pago menor Fundo Inves"
                                                           : "Pago menor R.Variavel ") +
                       month_name(d.month, 8) + base_year();
            }
            break;
        case MULTA_ATRASO:
            l[0] = "Multa maxima pelo atraso " + transform(Value(ROUND(d.due * 0.2, 2)), "@EZ 999,999.99");
            l[1] = "Multa minima pelo atraso     165,74";
            l[2] = STRZERO(d.months_late, 2) + " mes" + (d.months_late == 1 ? "  " : "es") + " de atraso  = " +
                   money(d.fine_before_limits);
            l[3] = "Valor da multa........" + money(amount);
            l[4] = "Multa pelo atraso na entrega       ";
            break;
        case DOACAO_ECA:
        case DOACAO_IDOSO: {
            l[0] = d.kind == DOACAO_ECA ? "Doacao Fundo Direito da Crianca" : "Doacao Fundos Conselho do Idoso";
            const std::string payee = CONVCAR(d.payee);
            if (payee.find("Nacional") != std::string::npos || payee.find("NACIONAL") != std::string::npos) {
                l[1] = "Fundo Nacional";
            } else if (payee.find("Estadual") != std::string::npos || payee.find("ESTADUAL") != std::string::npos) {
                l[1] = "Fundo Estadual - " + substr(payee, 11, 2);
            } else {
                l[1] = "Fundo Municipal";
                const std::size_t from = d.kind == DOACAO_ECA ? 3 : 6;
                const std::size_t dash = payee.find(" - ");
                l[2] = substr(payee, from, dash == std::string::npos ? std::string::npos : dash + 1 + 3);
            }
            l[4] = "Declaracao Ajuste Anual";
            break;
        }
        case MOEDA:
            l[0] = "Ganho capital moeda especie";
            l[4] = "Declaracao Ajuste Anual";
            break;
        case QUALQUER: l = d.DF_OUTR; break;
        default: break;
    }
    for (std::string& s : l) s = substr(s, 0, kWidth);
    return l;
}

Validity validity(const Darf& d) {
    const Date month_end = tax::ULT_DIA(d.DF_PGTO.month(), d.DF_PGTO.year(), 1);
    if (d.DF_VCTO > d.DF_PGTO) {
        // Quotas: the amount holds to its due date (its interest is the month's); others to the
        // end of the month of payment.
        if (d.kind == QUOTA) return {"ate", d.only_quota_values ? d.DF_VCTO : std::min(d.DF_VCTO, month_end)};
        return {"ate", month_end};
    }
    // Late: the amount holds on the day only, unless the fine has reached its cap.
    if (d.IMPO_REAL > 0 && to_cents(d.VAL_MULTA) == to_cents(ROUND(d.IMPO_REAL * 0.2, 2)) && d.DF_PGTO > d.DF_VCTO)
        return {"ate", month_end};
    return {"dia", d.DF_PGTO};
}

void IMPRDARF(reports::PrintFile& out, const Darf& d, int copy, const SlipOptions& options, int& next) {
    const std::array<std::string, 5> l = PREENCHE(d);
    const bool fresh = out.row() == 0 && out.col() == 0;
    switch (options.QUEMOD) {
        case FORMULARIO_CONTINUO:
            // Blocks of 24 lines, one after the other.
            continuous(out, next, d, l);
            next += 24;
            break;
        case PRE_IMPRESSO: {
            // The first copy on a new sheet; each further one 9 lines below the previous.
            if (copy == 1 && !fresh) out.eject();
            const int p = copy == 1 ? 10 + options.NDESLOC : next;
            next = pre_printed(out, p, d, l) + 9;
            break;
        }
        default:
            // Two copies a sheet: the first with its top border on row 4, the second 8 blank
            // lines below the first; a pair is never split across sheets.
            if (copy % 2 == 1) {
                if (!fresh) out.eject();
                next = loose_sheet(out, 4, d, l) + 9;
            } else {
                next = loose_sheet(out, next, d, l) + 9;
            }
            break;
    }
}

void FAZ_DARF(reports::PrintFile& out, const std::vector<Darf>& darfs, const SlipOptions& options) {
    const int copies = options.QUEMOD == FORMULARIO_CONTINUO ? std::max(options.NRO_VIAS, 1)
                                                             : std::max(options.NRO_VIAS, 2);
    int next = out.row() == 0 && out.col() == 0 ? 0 : out.row() + 1;
    for (const Darf& d : darfs) {
        if (to_cents(d.IMPO_REAL) <= 0) continue;
        for (int copy = 1; copy <= copies; ++copy) IMPRDARF(out, d, copy, options, next);
    }
}

std::string FAZONOME(const std::vector<Darf>& darfs) {
    if (darfs.empty()) return "Darf";
    const Darf& d = darfs.front();
    const Darf& last = darfs.back();
    std::string kind, period;
    auto mm_yyyy = [](Date p) { return STRZERO(p.month(), 2) + "-" + STRZERO(p.year(), 4); };
    auto months = [&] {
        if (darfs.size() == 1) return mm_yyyy(d.DF_PERIODO);
        return " do mes " + STRZERO(d.month, 2) + " ate " + STRZERO(last.month, 2);
    };
    switch (d.kind) {
        case QUOTA:
            kind = darfs.size() == 1 ? "Quota " + std::to_string(d.quota)
                                     : "Quotas " + std::to_string(d.quota) + " ate " + std::to_string(last.quota);
            period = std::string(" do IRPF20") + year::CANOATUAL;
            break;
        case CARNE_LEAO: kind = "CLeao"; period = months(); break;
        case GANHO_CAPITAL: kind = "GCap"; period = months(); break;
        case RENDA_VARIAVEL: kind = "RVar"; period = months(); break;
        case FUNDO: kind = "FInves"; period = months(); break;
        case MULTA_ATRASO: kind = "Multa"; period = mm_yyyy(d.DF_PERIODO); break;
        case DOACAO_ECA: kind = "ECA"; period = mm_yyyy(d.DF_PERIODO); break;
        case DOACAO_IDOSO: kind = "Idoso"; period = mm_yyyy(d.DF_PERIODO); break;
        case MOEDA: kind = "Moeda"; period = mm_yyyy(d.DF_PERIODO); break;
        default: kind = d.DF_CODIG; period = mm_yyyy(d.DF_PERIODO); break;
    }
    const std::string name = trim(d.name);
    const std::size_t space = name.find(' ');
    const std::string who = space == std::string::npos ? name : name.substr(0, space + 1) + name.substr(name.rfind(' ') + 1);
    return "Darf " + kind + " - " + period + " - " + who;
}

std::string batch_line(const Darf& d) {
    char amounts[128];
    std::snprintf(amounts, sizeof amounts, "%.2f;%.2f;%.2f;%.2f", ROUND(d.IMPO_REAL, 2), ROUND(d.VAL_MULTA, 2),
                  ROUND(d.VAL_JURO, 2), ROUND(d.VAL_TOTAL, 2));
    return trim(d.cpf) + ";" + d.DF_CODIG + ";" + DTOC(d.DF_PERIODO) + ";" + DTOC(d.DF_VCTO) + ";" + amounts;
}

bool print_batch(Operator& op, const Declaration& decl, const std::vector<Darf>& darfs, const std::string& folder) {
    // A client without a DARF to print gets no files at all.
    if (std::none_of(darfs.begin(), darfs.end(), [](const Darf& d) { return to_cents(d.IMPO_REAL) > 0; })) return true;
    const std::string base = reports::copy_file_name(decl.CPF(), decl.reg.NOMECONTR);
    const std::string stem = folder + "/DARF-" + base.substr(0, base.size() - 4);
    // A file that could not be written whole (a full disk) is not left behind as if printed.
    const auto fail = [&](const std::string& text) {
        for (const char* ext : {".TXT", ".PDF"}) std::remove((stem + ext).c_str());
        op.error(text);
        return false;
    };
    reports::PrintFile out;
    if (!out.create(stem + ".TXT")) return fail(cp("Não foi possível criar o arquivo de impressão ") + stem + ".TXT: " + out.error());
    SlipOptions options;
    options.QUEMOD = FOLHA_AVULSA;
    options.NRO_VIAS = 2;
    FAZ_DARF(out, darfs, options);
    if (!out.close()) return fail(cp("Não foi possível gravar o arquivo de impressão ") + stem + ".TXT: " + out.error());
    try {
        store::sync_files({stem + ".TXT"});
    } catch (const store::StoreError& e) {
        return fail(cp("Não foi possível gravar o arquivo de impressão ") + stem + ".TXT: " + e.what());
    }
    std::string bytes;
    if (std::FILE* f = std::fopen((stem + ".TXT").c_str(), "rb")) {
        char buf[8192];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    if (bytes.empty()) return true;  // no DARF to print: no PDF
    std::string why;
    if (!reports::render_pdf(bytes, stem + ".PDF", "Darfes " + decl.CPF(), &why))
        return fail(cp("Não foi possível gravar o PDF ") + stem + ".PDF: " + why);
    return true;
}

}  // namespace tarvo::darf
