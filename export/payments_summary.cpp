// The payments and what is written from them (payments, incentive donations, the funds'
// donations, electoral donations), the summary with the bank account and the automatic-debit
// decision, the comparison of the models and the departure data.
#include <algorithm>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/ids.h"
#include "export/register.h"
#include "export/run.h"
#include "tax/list_totals.h"
#include "tax/annual.h"
#include "tax/gain_totals.h"
#include "tax/summary_items.h"
#include "tax/year_tables.h"

namespace tarvo::exporter {
namespace {

// The code written for a payment: the aliases 91-97 as the codes they stand for.
int written_code(int code) {
    static constexpr int kAliases[] = {60, 61, 62, 66, 70, 76, 99};
    return code >= 91 && code <= 97 ? kAliases[code - 91] : code;
}

bool donation_code(int code) { return (code >= 39 && code <= 49) || code == 80 || code == 81 || code == 89; }
bool incentive_donation_code(int code) { return (code >= 40 && code <= 48) || code == 80 || code == 81 || code == 89; }

// The person of a payment by its number in the dependants list; null when not there.
const store::Imp03Record* person_numbered(const ExportRun& r, double number) {
    for (const store::Imp03Record* p : r.MATDEP)
        if (int(p->NRODEPEN) == int(number)) return p;
    return nullptr;
}

// The payee's name as written: . , / \ ) ( blanked.
std::string payee_name(const store::Imp06Record& p) { return SEMPONTO(p.I6_1); }

// One item of the payments; the person of codes for dependants and alimony recipients by number.
void payment_item(ExportRun& r, XmlOut& out, const store::Imp06Record& p, int index) {
    const int code = int(p.I6_3);
    const store::Imp03Record* person = int(p.I6_6) == 0 ? nullptr : person_numbered(r, p.I6_6);
    // An alimony recipient ("A") is any person the alimony-recipient section lists (codes 97-99).
    char kind = 'T';
    if (int(p.I6_6) != 0) kind = person && person->CODIDEPEN >= 97 && person->CODIDEPEN <= 99 ? 'A' : 'D';
    const std::string name = person ? person->NOMEDEPEN : std::string();
    const std::string cpf = person ? person->CPFDEPEN : std::string();
    out.put("<item")
        .raw("codigo", STRZERO(written_code(code), 2))
        // The sponsor's part of this payment (a second code-37 payment has its own).
        .money("contribuicaoEntePatrocinador", code == 37 ? p.I6_5 : 0);
    if (kind == 'A' && !(code >= 30 && code <= 34)) out.cpf("cpfAlimentando", cpf);
    else out.lit("cpfAlimentando", "");
    if (kind == 'D') out.cpf("cpfDependente", cpf);
    else out.lit("cpfDependente", "");
    out.text("dependenteOuAlimentando", kind == 'T' ? std::string() : name)
        .num("indice", index, kPlain)
        .raw("niBeneficiario", p.I6_2)
        .lit("nitEmpregadoDomestico", "")
        .text("nomeBeneficiario", payee_name(p))
        .money("parcelaNaoDedutivel", code < 30 ? p.I6_5 : 0)
        .lit("tipo", std::string(1, kind))
        .money("valorPago", p.I6_4, kEnd);
}

// The fund a donation went to, from its payee's name as the list of funds names them.
struct Fund {
    char type = 'M';
    std::string uf, city;
};

Fund fund_of(const std::string& name, std::size_t city_start) {
    Fund f;
    if (name.find("Nacional") != std::string::npos) {
        f.type = 'N';
        return f;
    }
    const std::size_t dash = name.find(" - ");
    if (dash != std::string::npos) f.uf = name.substr(dash + 3, 2);
    if (name.find("Estadual") != std::string::npos) {
        f.type = 'E';
        return f;
    }
    if (dash != std::string::npos && dash + 1 > city_start) f.city = name.substr(city_start - 1, dash + 1 - city_start);
    return f;
}

// The bank account written for a refund or a debit.
struct BankAccount {
    std::string bank, agency, account, digit, operation;
};

BankAccount bank_account(const store::Imp09Record& reg) {
    BankAccount b;
    b.bank = trim(reg.BANCO);
    if (filled(reg.AGENCIA)) {
        // Five digits, then four: a leading zero dropped, or else the last digit (the agency's
        // own check digit typed with it: "1234-5" and "12345" are both agency 1234).
        std::string five = STRZERO(VAL(UPPER(substr(reg.AGENCIA, 1, 5))), 5);
        b.agency = five[0] == '0' ? five.substr(1) : five.substr(0, 4);
    }
    // The account without its separators: "12345-6" is account 12345, digit 6. A Caixa account
    // is read by positions (operation code, account, digit), so its blanks stay.
    std::string account;
    for (char c : std::string(reg.CONTACO))
        if (std::string_view(".,/\\)(-").find(c) == std::string_view::npos && (b.bank == "104" || c != ' '))
            account.push_back(c);
    account = trim_right(account);
    if (b.bank == "104") {
        b.operation = trim(substr(account, 1, 3));
        b.account = trim(substr(account, 4, 8));
        b.digit = trim(substr(account, 12, 1));
    } else if (!account.empty()) {
        b.account = account.substr(0, account.size() - 1);
        b.digit = account.substr(account.size() - 1);
    }
    return b;
}

// The automatic-debit decision: the debit written, the first quota's indicator and whether
// the bank account goes with it.
struct Debit {
    std::string debit = "N", first_quota;
    bool send_account = true;
};

void set_debit_in_register(ExportRun& r, const char* value) {
    r.d.reg.DEBITAUT = value;
    if (!update_client_register(r, [value](store::Table& t) { t.put("DEBITAUT", Value(std::string(value))); }))
        r.op.error(cp("O débito automático não foi gravado no cadastro do cliente"));
}

Debit debit_decision(ExportRun& r) {
    Debit result;
    const int quotas = int(r.d.sum.QTD_QUOTA);
    const bool late = r.now.date > tax::DDIADEBA();
    if (quotas <= 0) return result;  // a refund or nothing to pay: the account always goes
    char choice = letter(r.d.reg.DEBITAUT);
    if (choice == ' ' && !(quotas == 1 && late) && r.session.ask_debit) {
        const int answer = r.op.choose("Nao esta marcado a opcao para o debito automatico",
                                       {" 1) Marque agora.", " 2) Nao marque.  ", " 3) Nao pergunte mais nessa sessao "},
                                       2);
        if (answer == 3) r.session.ask_debit = false;
        if (answer == 1) {
            if (filled(r.d.reg.BANCO) || filled(r.d.reg.AGENCIA)) {
                set_debit_in_register(r, "S");
                choice = 'S';
            } else {
                r.op.message(cp("Para o débito automático é necessário o número do Banco/Agência"));
            }
        }
    }
    if (choice != 'S') {
        result.send_account = false;
        return result;
    }
    if (!late) {
        result.debit = "autorizado";
        result.first_quota = "1";
    } else if (quotas == 1) {
        r.op.error(cp("Não é possível o débito automático da quota única\nO dia limite foi ") + DTOC(tax::DDIADEBA()) +
                   cp("\nEssa quota deverá paga na Agência Bancaria"));
        result.send_account = false;
    } else {
        r.op.message(cp("Não será possível o débito automático da primeira quota\n"
                        "A primeira quota deverá paga na Agência Bancaria\n") +
                     (quotas == 2 ? cp("A segunda quota estará ")
                                  : "As demais " + std::to_string(quotas - 1) + cp(" quotas estarão")) +
                     cp(" no débito automático."));
        result.debit = "autorizado";
        result.first_quota = "0";
    }
    return result;
}

}  // namespace

void write_payments(ExportRun& r, XmlOut& out) {
    r.paid = tax::payment_totals(r.d, r.CCOMPLETA == "S");
    const PaymentTotals& t = r.paid;
    XmlOut items;
    int index = 0;
    for (std::size_t i = 0; i < r.payments.size(); ++i) {
        const auto& p = r.payments[i];
        const int code = int(p.I6_3);
        const std::string row = STR(double(i + 1), 2);
        if (!filled(p.I6_1)) {
            r.op.error(cp("ATENÇÃO! Falta nome do beneficiado nos Pagamentos Efetuados! Item ") + row);
            continue;
        }
        if (code == 90 || code == 98) continue;
        if (code == 0) {
            r.op.error(cp("ATENÇÃO! Código em branco (0) nos Pagamentos Efetuados!Item ") + row);
            continue;
        }
        if (to_cents(p.I6_4) == 0) {
            r.op.error(cp("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item ") + row);
            continue;
        }
        if (donation_code(code)) continue;
        payment_item(r, items, p, ++index);
    }
    out.put("<pagamentos")
        .lit("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento")
        .lit("totalContribEmpregadoDomestico", "0,00")
        .money("totalContribuicaoFAPI", t.pension)
        .money("totalContribuicaoFunpresp", t.public_pension)
        .money("totalDeducoesInstrucao", t.education)
        .money("totalDespesasMedicas", t.medical)
        .money("totalPensao", t.alimony)
        .money("totalPensaoCartoral", t.alimony_deed)
        // The index of the last item written, from which the filing program numbers new ones.
        .num("ultimoIndiceGerado", index, kPlain, kStart)
        .put(items.take())
        .put("</pagamentos>");
}

void write_donations(ExportRun& r, XmlOut& out) {
    XmlOut items;
    int index = 0;
    for (const auto& p : r.payments) {
        const int code = int(p.I6_3);
        // Rows without a payee or an amount were named with the payments and are left out.
        if (!incentive_donation_code(code) || !filled(p.I6_1) || to_cents(p.I6_4) == 0) continue;
        items.put("<item")
            .num("codigo", code == 89 ? 99 : code, kPlain)
            .num("indice", ++index, kPlain)
            .text("niBeneficiario", p.I6_2)
            .text("nomeBeneficiario", payee_name(p))
            .lit("parcelaNaoDedutivel", "0,00")
            .money("valorPago", p.I6_4, kEnd);
    }
    out.put("<doacoes")
        .lit("tipoItens", "serpro.ppgd.irpf.doacoes.Doacao")
        .money("totalDeducaoIncentivo", r.paid.incentive)
        .num("ultimoIndiceGerado", index, kPlain, kStart)
        .put(items.take())
        .put("</doacoes>");
}

void write_summary(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    const auto& reg = r.d.reg;
    out.put("<resumo>");
    out.put("<outrasInformacoes")
        .money("bensDireitosExercicioAnterior", s.I13_39)
        .money("bensDireitosExercicioAtual", s.I13_40)
        // The judicial deposits and the income with suspended exigibility of the taxpayer and
        // the dependants, as their sections wrote them.
        .money("depositosJudiciais", r.suspended_deposits)
        .money("dividasOnusReaisExercicioAnterior", s.I13_41)
        .money("dividasOnusReaisExercicioAtual", s.I13_42)
        .money("impostoDevidoGCAP", s.I13_46)
        .lit("impostoDevidoGCME", "0,00")
        .money("impostoDevidoRendaVariavel", s.I13_47)
        .money("impostoDiferidoGCAP", s.I13_46)
        .money("impostoPagoGCAP", s.I13_46)
        .lit("impostoPagoME", "0,00")
        .money("impostoPagoSobreRendaVariavel", s.I13_47)
        .money("informacoesConjuge", s.I13_43)
        .money("rendIsentosNaoTributaveis", s.I13_44)
        .money("rendIsentosTributacaoExclusiva", s.I13_45)
        .money("rendTributaveisExigibilidadeSuspensa", r.suspended_income)
        .money("totalDoacoesCampanhasEleitorais", r.paid.electoral)
        .money("totalImpostoRetidoNaFonte", s.I13_27 + s.I13_28, kEnd);

    r.DESPADRAO = tax::discount_of(s.I13_08);
    const Debit debit = debit_decision(r);
    const BankAccount bank = debit.send_account ? bank_account(reg) : BankAccount{};
    const bool cef = bank.bank == "104";
    out.put("<calculoImposto")
        .raw("agencia", bank.agency)
        // The effective rate the summary shows beside the balance.
        .money("aliquotaEfetiva", tax::balance_label(r.d, tax::simplified(r.d)).rate)
        .raw("banco", bank.bank)
        .money("baseCalculo", s.I13_20)
        .money("carneLeaoDependentes", s.I13_30)
        .money("carneLeaoTitular", s.I13_29)
        .raw("contaCredito", bank.account)
        .money("deducaoIncentivo", s.I13_22)
        .money("descontoSimplificado", r.DESPADRAO)
        .lit("dvAgencia", "")
        .raw("dvContaCredito", bank.digit)
        .money("imposto", s.I13_21)
        .money("impostoComplementar", s.I13_31)
        .money("impostoDevido", s.I13_23)
        .money("impostoDevidoI", s.I13_23 - s.I13_24)
        .money("impostoDevidoII", s.I13_23 - s.I13_24)
        .money("impostoDevidoRRA", s.I13_25)
        .money("impostoEspecie", tax::foreign_cash_tax(r.d))
        .money("impostoPagoExterior", s.I13_32)
        .money("impostoRestituir", s.I13_38)
        .money("impostoRetidoFonteDependentes", s.I13_28)
        .money("impostoRetidoFonteLei11033", s.I13_33)
        .money("impostoRetidoFonteTitular", s.I13_27)
        .money("impostoRetidoRRA", s.I13_34)
        .raw("operacao", bank.operation)
        .money("rendAcmDependentes", s.I13_06)
        .money("rendAcmTitular", s.I13_05)
        .money("rendPFEXTRecebidoDependentes", s.I13_04 + s.I13_50)
        .money("rendPFEXTRecebidoTitular", s.I13_03 + s.I13_49)
        .money("rendPJRecebidoDependentes", s.I13_02)
        .money("rendPJRecebidoTitular", s.I13_01)
        .money("resultadoTributavelAR", s.I13_07)
        .money("saldoImpostoPagar", s.I13_36)
        .raw("tipoConta", STR(reg.TIPOCONTA, 1))
        .raw("tipoContaCEF", cef ? (bank.operation.empty() ? "2" : "1") : "")
        .money("totalContribEmpregadoDomestico", s.I13_24)
        .money("totalImpostoPago", s.I13_35)
        .money("totalResultadosTributaveis", s.I13_08, kStart);
    out.put("<parcelamento")
        .raw("debitoAutomatico", debit.debit)
        .raw("indicadorPrimeiraQuota", debit.first_quota)
        .num("numQuotas", s.QTD_QUOTA, kInt)
        .money("valorQuota", s.I13_37, kEnd);
    out.put("<identificadorDec");
    IDENTIF(r, out);
    out.put("</calculoImposto>");
    out.put("<rendimentosTributaveisDeducoes")
        .money("dependentes", s.I13_12)
        .money("despesasInstrucao", s.I13_13)
        .money("despesasMedicas", r.paid.medical)
        .money("livroCaixa", s.I13_18)
        .money("pensaoAlimenticia", r.paid.alimony)
        .money("pensaoAlimenticiaRRA", s.I13_17)
        .money("pensaoCartoral", s.I13_16)
        .money("previdenciaFAPI", s.I13_11)
        .money("previdenciaOficial", s.I13_09)
        .money("previdenciaOficialRRA", s.I13_10)
        .money("rendRecebidoAcmDependentes", s.I13_06)
        .money("rendRecebidoAcmTitular", s.I13_05)
        .money("rendRecebidoPFEXTDependentes", s.I13_04 + s.I13_50)
        .money("rendRecebidoPFEXTTitular", s.I13_03 + s.I13_49)
        .money("rendRecebidoPJDependentes", s.I13_02)
        .money("rendRecebidoPJTitular", s.I13_01)
        .money("rendTributavelAR", s.I13_07)
        .money("totalDeducoes", s.I13_19)
        .money("totalRendimentos", s.I13_08, kEnd);
    out.put(" <identificadorDeclaracao");
    IDENTIF(r, out);
    out.put("</resumo>");
}

void write_fund_donations(ExportRun& r, XmlOut& out) {
    const struct {
        const char* element;
        const char* item_class;
        int code;
        std::size_t city_start;  // where the city's name starts in a municipal fund's name
        const PaymentTotals::Fund& total;
    } funds[] = {
        {"colecaoEstatutoCriancaAdolescente", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente", 39, 5,
         r.paid.children},
        {"colecaoEstatutoIdoso", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso", 49, 7, r.paid.elderly}};
    for (const auto& f : funds) {
        out.put("<").put(f.element)
            .lit("tipoItens", f.item_class)
            .money("totalDeducaoIncentivoBruto", f.total.gross)
            .money("totalDeducaoIncentivoLiquido", f.total.net, kStart);
        if (f.total.count > 0)
            for (const auto& p : r.payments) {
                const double net = p.I6_4 - p.I6_5;
                if (int(p.I6_3) != f.code || !filled(p.I6_1) || !(to_cents(net) > 0)) continue;
                const std::string name = trim(p.I6_1);
                const Fund fund = fund_of(name, f.city_start);
                const bool municipal = fund.type == 'M';
                out.put("<item")
                    .raw("cnpjFundo", p.I6_2)
                    .raw("dvNumeroReferencia", fund_check_digits(p.I6_2))
                    .text("municipio", municipal ? std::string(p.I6_2) : std::string())
                    .text("nomeMunicipio", fund.city)
                    .lit("tipoFundo", std::string(1, fund.type))
                    .raw("uf", fund.uf)
                    .money("valor", net, kEnd);
            }
        out.put("</").put(f.element).put(">");
    }
}

// Each model's own figures, as the summary shows them in that model.
void write_comparison(ExportRun& r, XmlOut& out) {
    const tax::ModelComparison m = tax::compare_models(r.d);
    out.put("<comparativo")
        .money("baseCalcCompleta", m.complete.base)
        .money("baseCalcSimplificada", m.simplified.base)
        .money("impRestituirCompleta", m.complete.to_refund)
        .money("impRestituirSimplificada", m.simplified.to_refund)
        .money("saldoPagarCompleta", m.complete.to_pay)
        .money("saldoPagarSimplificada", m.simplified.to_pay)
        .money("totalRendTribCompleta", m.complete.income)
        .money("totalRendTribSimplificada", m.simplified.income, kEnd);
}

void write_electoral_donations(ExportRun& r, XmlOut& out) {
    out.put("<doacoesEleitorais")
        .lit("tipoItens", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral")
        .money("totalDoacoes", r.paid.electoral, kStart);
    for (const auto& p : r.payments) {
        if (int(p.I6_3) != 98) continue;
        out.put("<item").raw("cnpj", p.I6_2).text("nome", payee_name(p)).money("valor", p.I6_4, kEnd);
    }
    out.put("</doacoesEleitorais>");
}

void write_departure(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    out.put("<saida")
        .raw("cpfProcurador", s.CpfInvent)
        .date("dtCondicaoNaoResidente", s.DataSaida)
        .date("dtCondicaoResidente", s.Datadecis)
        .text("endProcurador", substr(s.EndInvent, 1, 70))
        .text("nomeProcurador", s.NomInvent, kEnd);
}

}  // namespace tarvo::exporter
