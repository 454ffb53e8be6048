// The document against the computation. Every kind of capital gain and the stock-market
// months are typed as their forms type them, computed as the batch computes them, exported,
// and the document read back: each month's date, gain and tax, the reliefs, each sale's net
// gain, the consolidations and the totals must be the computation's, to the cent.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "store/record_io.h"
#include "tax/gain_breakdown.h"
#include "tax/gain_records.h"
#include "tax/list_scan.h"
#include "tax/variable_income.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

// An element of the document as read back: its name, attributes and children.
struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Node> children;

    std::vector<const Node*> all(std::string_view n) const {
        std::vector<const Node*> out;
        for (const Node& c : children)
            if (c.name == n) out.push_back(&c);
        return out;
    }
    const Node& child(std::string_view n) const {
        static const Node none;
        for (const Node& c : children)
            if (c.name == n) return c;
        ADD_FAILURE() << "no <" << n << "> in <" << name << ">";
        return none;
    }
    std::string text(const std::string& a) const {
        const auto it = attributes.find(a);
        if (it != attributes.end()) return it->second;
        ADD_FAILURE() << "no " << a << " in <" << name << ">";
        return "<none>";
    }
    // A money attribute ("1.234,56") in cents.
    long long cents(const std::string& a) const {
        std::string plain;
        for (char c : text(a))
            if (c != '.') plain.push_back(c == ',' ? '.' : c);
        return to_cents(plain.empty() ? 0.0 : std::stod(plain));
    }
};

// The document's tree. Attribute values hold no markup, so the tags are read as they stand.
Node read_document(const std::string& doc) {
    Node root;
    std::vector<Node*> open{&root};
    for (std::size_t i = doc.find('<'); i != std::string::npos; i = doc.find('<', i + 1)) {
        const std::size_t end = doc.find('>', i);
        if (end == std::string::npos) break;
        if (doc[i + 1] == '?') continue;
        if (doc[i + 1] == '/') {
            if (open.size() > 1) open.pop_back();
            continue;
        }
        std::size_t n = i + 1;
        while (n < end && doc[n] != ' ' && doc[n] != '/' && doc[n] != '>') ++n;
        Node node;
        node.name = doc.substr(i + 1, n - i - 1);
        for (std::size_t at = doc.find('=', n); at != std::string::npos && at < end; at = doc.find('=', at + 1)) {
            std::size_t key = at;
            while (key > n && doc[key - 1] != ' ') --key;
            const std::size_t value = at + 2, close = doc.find('"', value);
            node.attributes[doc.substr(key, at - key)] = doc.substr(value, close - value);
            at = close;
        }
        open.back()->children.push_back(std::move(node));
        if (doc[end - 1] != '/') open.push_back(&open.back()->children.back());
    }
    return root;
}

class GainCrossCheck : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_EQ(open_lists({8}), 0);
        d.reg.NOMECONTR = "CONTRIBUINTE COM GANHOS";
        d.reg.EBRASIL = "S";
    }
    // What the form of a gain types: the gain's fields, then each month received (day 0: none
    // recorded) and its cost lots.
    struct Receipt {
        int month, day;
        double amount, brokerage = 0, applied = 0, paid = 0, withheld = 0, rate = 0;
    };
    void typed(int number, int kind, Fields fields, std::vector<Receipt> receipts = {}) {
        const std::uint32_t recno =
            add(7, {{"BEM_NRO", number}, {"TIPO_BEM", kind}, {"CPFALIEN", kTitular}, {"MAISDE1", "N"},
                    {"CPFADQ", "529.982.247-25"}, {"NOME_ADQ", "COMPRADOR"}, {"BEMBRASIL", "S"}, {"PEQ_VALOR", "N"},
                    {"UNIC_IMOV", "N"}, {"VEN_PRAZO", receipts.empty() ? "N" : "S"}},
                fields);
        store::Table& t = d.list(7);
        t.go_to(recno);
        for (const Receipt& r : receipts) {
            const std::string mm = STRZERO(r.month, 2);
            t.put(((kind == 2 && r.rate > 0) ? "REC_USA" : "REC_MES") + mm, Value(r.amount));
            t.put("DIA_REC" + mm, Value(double(r.day)));
            t.put("VAL_COR" + mm, Value(r.brokerage));
            t.put("VAL_A31" + mm, Value(r.applied));
            t.put("IMP_PAG" + mm, Value(r.paid));
            t.put("IMP_LEI" + mm, Value(r.withheld));
            t.put("VAL_USA" + mm, Value(r.rate));
        }
        t.commit();
    }
    void lot(int number, Fields fields) { add(8, {{"BEM_NRO", number}}, fields); }

    // The gain records as the computation left them, by number.
    std::map<int, store::Imp07Record> computed() {
        std::map<int, store::Imp07Record> out;
        tax::for_each_record(d, 7, [&](store::Table& t) {
            store::Imp07Record r;
            store::read_record(t, r);
            if (int(r.TIPO_BEM) != tax::GAIN_VARIABLE) out[int(r.BEM_NRO)] = r;
        });
        return out;
    }
};

// Every kind of gain: real property at once and in instalments, exempt as the only property,
// not exempt though the only property (another sold within five years), with an amount applied
// to another property; a car of small value; movable assets abroad paid with money of both
// origins and of Brazil only; shares in instalments with tax withheld; dollars in cash; and
// instalments in 2020 of sales of earlier years.
TEST_F(GainCrossCheck, EveryMonthAndEveryTotalIsTheComputations) {
    const Date d2000 = Date::from_dmy(15, 3, 2000);
    typed(1, 1, {{"VAL_ALI", 600000.0}, {"VAL_CORR", 12000.0}, {"DATA_ALI", Date::from_dmy(10, 3, 2020)},
                 {"DATA_ADQ", d2000}, {"IMPPAGO", 10000.0}});
    lot(1, {{"VALOR_CUST", 250000.0}, {"DATA_CUST", d2000}});
    typed(2, 1, {{"VAL_ALI", 900000.0}, {"VAL_CORR", 18000.0}, {"DATA_ALI", Date::from_dmy(20, 1, 2020)},
                 {"DATA_ADQ", Date::from_dmy(10, 7, 1985)}},
          {{1, 20, 300000, 18000, 0, 5000}, {4, 5, 250000}, {8, 0, 350000}});
    lot(2, {{"VALOR_CUST", 150000.0}, {"DATA_CUST", Date::from_dmy(10, 7, 1985)}});
    typed(3, 1, {{"VAL_ALI", 400000.0}, {"UNIC_IMOV", "S"}, {"USU_440", "N"}, {"OUTRAVEN", "N"},
                 {"DATA_ALI", Date::from_dmy(5, 2, 2020)}, {"DATA_ADQ", Date::from_dmy(1, 6, 2012)}},
          {{2, 5, 200000}, {6, 30, 200000}});
    lot(3, {{"VALOR_CUST", 150000.0}, {"DATA_CUST", Date::from_dmy(1, 6, 2012)}});
    typed(4, 1, {{"VAL_ALI", 420000.0}, {"UNIC_IMOV", "S"}, {"USU_440", "S"}, {"OUTRAVEN", "S"},
                 {"DATA_ALI", Date::from_dmy(12, 3, 2020)}, {"DATA_ADQ", Date::from_dmy(3, 9, 2015)}},
          {{3, 12, 210000}, {9, 1, 210000}});
    lot(4, {{"VALOR_CUST", 200000.0}, {"DATA_CUST", Date::from_dmy(3, 9, 2015)}});
    typed(5, 1, {{"VAL_ALI", 800000.0}, {"USA_ART31", "S"}, {"VAL_PARTE", 400000.0},
                 {"DATA_ALI", Date::from_dmy(2, 3, 2020)}, {"DATA_ADQ", Date::from_dmy(8, 8, 2010)}},
          {{3, 15, 400000, 0, 150000}, {6, 10, 400000, 0, 250000}});
    lot(5, {{"VALOR_CUST", 500000.0}, {"DATA_CUST", Date::from_dmy(8, 8, 2010)}});
    typed(6, 2, {{"VAL_ALI", 30000.0}, {"PEQ_VALOR", "S"}, {"DATA_ALI", Date::from_dmy(5, 3, 2020)},
                 {"DATA_ADQ", Date::from_dmy(10, 10, 2018)}});
    lot(6, {{"VALOR_CUST", 20000.0}, {"DATA_CUST", Date::from_dmy(10, 10, 2018)}});
    typed(7, 2, {{"BEMBRASIL", "N"}, {"AQUI_BR", 6000.0}, {"AQUI_US", 4000.0}, {"DOLARAQU", 2.0}, {"DOLARVEN", 5.0},
                 {"VALALIUS", 20000.0}, {"VAL_CORR", 500.0}, {"CODEXTE", "249"}, {"DATA_ALI", Date::from_dmy(4, 5, 2020)},
                 {"DATA_ADQ", Date::from_dmy(1, 2, 2016)}},
          {{5, 20, 10000, 500, 0, 0, 100, 5.1}, {9, 15, 10000, 0, 0, 0, 0, 5.3}});
    typed(8, 2, {{"BEMBRASIL", "N"}, {"AQUI_BR", 8000.0}, {"AQUI_US", 0.0}, {"DOLARAQU", 3.5}, {"DOLARVEN", 5.2},
                 {"VALALIUS", 12000.0}, {"DATA_ALI", Date::from_dmy(9, 11, 2020)},
                 {"DATA_ADQ", Date::from_dmy(1, 2, 2017)}});
    typed(9, 3, {{"CODNATUR", 1}, {"COD_OPER", 1}, {"VAL_ALI", 300000.0}, {"DATA_ADQ", Date::from_dmy(31, 12, 2019)}},
          {{2, 10, 150000, 0, 0, 0, 7.5}, {7, 10, 150000}});
    lot(9, {{"TIPO_OPER", 1}, {"MOV_ACAO", 10000}, {"VALOR_CUST", 100000.0}, {"DATA_CUST", Date::from_dmy(31, 12, 2019)}});
    lot(9, {{"TIPO_OPER", 3}, {"MOV_ACAO", 10000}, {"DATA_CUST", Date::from_dmy(10, 2, 2020)}});
    typed(10, 5, {{"CODNATUR", 10}, {"VAL_ALI", 50000.0}});
    lot(10, {{"TIPO_OPER", 1}, {"MOV_ACAO", 10000}, {"VALOR_CUST", 40000.0}, {"DATA_CUST", Date::from_dmy(31, 12, 2019)}});
    lot(10, {{"TIPO_OPER", 3}, {"MOV_ACAO", 10000}, {"DATA_CUST", Date::from_dmy(15, 7, 2020)}});
    typed(11, 2, {{"DATA_ALI", Date::from_dmy(10, 5, 2018)}, {"DATA_ADQ", Date::from_dmy(1, 1, 2015)}, {"PER_TRI", 30.0},
                  {"VAL_ANTE", 100000.0}, {"VAL_DIFE", 60000.0}},
          {{3, 10, 20000}});
    lot(11, {{"VALOR_CUST", 70000.0}, {"DATA_CUST", Date::from_dmy(1, 1, 2015)}});
    typed(12, 1, {{"DATA_ALI", Date::from_dmy(10, 9, 2019)}, {"DATA_ADQ", Date::from_dmy(1, 1, 2010)}, {"PER_TRI", 25.0},
                  {"VAL_ANTE", 500000.0}, {"VAL_DIFE", 300000.0}},
          {{2, 5, 100000}});
    lot(12, {{"VALOR_CUST", 350000.0}, {"DATA_CUST", Date::from_dmy(1, 1, 2010)}});

    tax::recompute_gains(d);
    const Node doc = read_document(generate());
    const std::map<int, store::Imp07Record> gains = computed();
    ASSERT_EQ(gains.size(), 12u);

    const Node& root = doc.child("classe");
    const Node& gcap = root.child("gcap");
    std::map<int, const Node*> items;
    for (const char* list : {"bensImoveis", "bensMoveis", "pSocietarias"})
        for (const Node* item : gcap.child(list).all("item")) items[std::stoi(item->text("codigoOperacao"))] = item;
    ASSERT_EQ(items.size(), 11u);  // all but the dollars

    long long net_brazil = 0, net_abroad = 0, net_cash = 0;
    for (const auto& [number, r] : gains) {
        SCOPED_TRACE("gain " + std::to_string(number));
        const tax::GainBreakdown b = tax::gain_breakdown(r);
        const int kind = int(r.TIPO_BEM);
        if (kind == tax::GAIN_CURRENCY) net_cash += to_cents(b.net_gain);
        else if (b.sale.abroad) net_abroad += to_cents(b.net_gain);
        else net_brazil += to_cents(b.net_gain);
        // The months the receipts grid keeps are the breakdown's.
        for (const tax::MonthBreakdown& m : b.months) {
            EXPECT_EQ(to_cents(tax::month_field(r, tax::MonthField::VAL_TRI, m.month)), to_cents(m.taxable)) << m.month;
            EXPECT_EQ(to_cents(tax::month_field(r, tax::MonthField::IMP_DEV, m.month)), to_cents(m.tax)) << m.month;
        }
        EXPECT_EQ(to_cents(r.VAL_TRIBU), to_cents(b.taxable));
        if (kind == tax::GAIN_CURRENCY) continue;
        const Node& item = *items.at(number);

        // Each month received: its day, its gain and its tax.
        std::vector<const tax::MonthBreakdown*> received;
        if (b.sale.instalments)
            for (const tax::MonthBreakdown& m : b.months)
                if (m.received) received.push_back(&m);
        const std::vector<const Node*> months = item.child("colecaoParcelaAlienacao").all("item");
        ASSERT_EQ(months.size(), received.size());
        for (std::size_t i = 0; i < months.size(); ++i) {
            const Node& x = *months[i];
            const tax::MonthBreakdown& m = *received[i];
            SCOPED_TRACE("month " + std::to_string(m.month));
            EXPECT_EQ(x.text("dataRecebimento"), DTOC(m.date));
            const char* gain = kind == tax::GAIN_PROPERTY ? "ganhoCapital5Proporcional"
                               : b.sale.abroad            ? "ganhoCapital1ProporcionalTotalReal"
                                                          : "ganhoCapital1Proporcional";
            EXPECT_EQ(x.cents(gain), to_cents(m.taxable));
            EXPECT_EQ(x.cents("impostoDevido2"), to_cents(m.tax));
            EXPECT_EQ(x.cents("impostoPago"), to_cents(m.paid));
            if (kind == tax::GAIN_PROPERTY) {
                // The chain of the month holds together: each result is the one before less its
                // reduction, and Result 5 what the reliefs leave of Result 4.
                EXPECT_EQ(x.cents("ganhoCapital1Proporcional") - x.cents("valorReducaoLei7713"),
                          x.cents("ganhoCapital2Proporcional"));
                EXPECT_EQ(x.cents("ganhoCapital2Proporcional") - x.cents("valorReducaoLei11196FR1"),
                          x.cents("ganhoCapital3Proporcional"));
                EXPECT_EQ(x.cents("ganhoCapital3Proporcional") - x.cents("valorReducaoLei11196FR2"),
                          x.cents("ganhoCapital4Proporcional"));
                EXPECT_EQ(x.cents("ganhoCapital4Proporcional") - x.cents("valorReducaoAplicacaoOutroImovel") -
                              x.cents("valorReducaoUnicoImovel") - x.cents("valorReducaoBemPequenoValor"),
                          x.cents("ganhoCapital5Proporcional"));
                EXPECT_EQ(x.text("percentualReducaoUnicoImovel"), tax::single_property_exempt(r) ? "100,000000" : "");
            }
            if (b.sale.abroad) {
                EXPECT_EQ(x.cents("ganhoCapital1ProporcionalOrigemNacionalReal") + x.cents("ganhoCapital1ProporcionalOrigemMEReal"),
                          to_cents(m.taxable));
            }
        }
        // The sale: its taxable gain and the relief of the only property where it applies.
        if (kind == tax::GAIN_PROPERTY) {
            const Node& computation = item.child("apuracao");
            EXPECT_EQ(computation.cents("ganhoCapital5"), to_cents(r.GAN_TRIV));
            EXPECT_EQ(computation.cents("valorReducaoUnicoImovel") != 0, tax::single_property_exempt(r));
            EXPECT_EQ(computation.text("percentualReducaoUnicoImovel"), tax::single_property_exempt(r) ? "100,000000" : "");
        }
        // The net gain the declaration carries.
        const Node& consolidation = item.child("consolidacao");
        EXPECT_EQ(consolidation.cents("totalRendSujeitosTributacao"), to_cents(b.net_gain));
        if (tax::flag(r.VENDAANT) != 'S' && to_cents(r.VAL_TRIBU) != 0) {
            EXPECT_EQ(consolidation.cents("impostoDevidoAnoAtual"), to_cents(b.tax));
        }
    }
    // The relief of what was applied to another property in March (150,000.00 of the net
    // 400,000.00 received) is a percentage of the month's Result 4, as every percentage.
    const Node& march = *items.at(5)->child("colecaoParcelaAlienacao").all("item").front();
    EXPECT_EQ(march.text("percentualReducaoAplicacaoOutroImovel"), "37,500000");
    EXPECT_EQ(march.cents("valorReducaoAplicacaoOutroImovel"),
              to_cents(ROUND(march.cents("ganhoCapital4Proporcional") / 100.0 * 0.375, 2)));
    // Received in full, the asset abroad's adjustment holds the tax paid abroad.
    EXPECT_EQ(items.at(7)->child("ajuste").cents("impostoPagoExterior"), to_cents(gains.at(7).IMP_PAGEX));
    EXPECT_EQ(to_cents(gains.at(7).IMP_PAGEX), to_cents(100));
    // The only property not exempt for another sale within five years is taxed.
    EXPECT_GT(to_cents(gains.at(4).VAL_TRIBU), 0);
    EXPECT_EQ(to_cents(gains.at(3).VAL_TRIBU), 0);

    // One net gain in the summary, the exclusive income and the consolidations.
    const Node& exclusive = root.child("rendTributacaoExclusiva");
    EXPECT_EQ(exclusive.cents("ganhosCapital"), net_brazil);
    EXPECT_EQ(exclusive.cents("ganhosCapitalEstrangeira"), net_abroad);
    EXPECT_EQ(exclusive.cents("ganhosCapitalEmEspecie"), net_cash);
    EXPECT_EQ(to_cents(d.sum.I4_02), net_brazil);
    EXPECT_EQ(gcap.child("consolidacaoGeralBrasil").cents("totalRendSujeitosTributacao"), net_brazil);
    EXPECT_EQ(gcap.child("consolidacoesBrasil").child("item").cents("totalRendSujeitosTributacao"), net_brazil);
    EXPECT_EQ(gcap.child("consolidacaoGeralExterior").cents("totalRendSujeitosTributacao"), net_abroad);
    EXPECT_GT(net_brazil, 0);
    EXPECT_GT(net_abroad, 0);
    EXPECT_GT(net_cash, 0);
}

// The stock-market months: a gain taxed in March with tax withheld, a loss in June absorbed in
// August, and real-estate fund months; each month's tax to pay and the year's totals are the
// computation's.
TEST_F(GainCrossCheck, VariableIncomeMonthsAndTotalsAreTheComputations) {
    auto rv = [&](int line, const char* kind, int month, double value) {
        add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", line}, {"DAY_TRADE", kind}, {"CPF_DEPE", ""},
                {("REC_MES" + STRZERO(month, 2)).c_str(), value}});
    };
    rv(1, "1", 3, 25000);
    rv(24, "1", 3, 1.25);
    rv(28, "1", 3, 3000);
    rv(1, "2", 3, 2000);
    rv(21, "2", 3, 20);
    rv(1, "1", 6, -5000);
    rv(1, "1", 8, 8000);
    rv(1, "3", 4, 1200);
    rv(7, "3", 4, 15);
    const Node doc = read_document(generate());
    const Node& root = doc.child("classe");
    const tax::RvGrid stocks = tax::PRENCHE_MAT(d, '1', "");
    const tax::RvGrid funds = tax::PRENCHE_MAT(d, '3', "");
    const char* names[] = {"janeiro", "fevereiro", "marco", "abril", "maio", "junho",
                           "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    const Node& variable = root.child("rendaVariavel");
    long long base = 0, to_pay = 0, paid = 0;
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(names[m - 1]);
        const Node& month = variable.child(names[m - 1]);
        const tax::RvMonthTax computed = tax::rv_month_tax(stocks, m);
        EXPECT_EQ(month.cents("impostoApagar"), to_cents(computed.due));
        EXPECT_EQ(month.cents("totalImpostoDevido"), to_cents(stocks.at(20, m)));
        EXPECT_EQ(month.child("operacoesComuns").cents("baseCalculoImposto") +
                      month.child("operacoesDayTrade").cents("baseCalculoImposto"),
                  to_cents(computed.base));
        base += to_cents(computed.base);
        to_pay += month.cents("impostoApagar");
        paid += month.cents("impostoPago");
    }
    EXPECT_GT(to_pay, 0);
    EXPECT_EQ(variable.cents("totalBaseCalculo"), base);
    EXPECT_EQ(variable.cents("totalImpostoAPagar"), to_pay);
    EXPECT_EQ(variable.cents("totalImpostoPago"), paid);
    EXPECT_EQ(variable.cents("totalIRFonteDayTrade"), to_cents(20));
    EXPECT_EQ(variable.cents("totalImpostoRetidoFonteLei11033"), to_cents(1.25));
    const Node& fund = root.child("fundosInvestimentos");
    EXPECT_EQ(fund.child("abr").cents("impostoAPagar"), to_cents(tax::rv_month_tax(funds, 4).due));
    EXPECT_EQ(fund.cents("totalBaseCalcImposto"), to_cents(1200));
    EXPECT_EQ(fund.cents("totalImpostoDevido"), to_cents(240));
    EXPECT_EQ(fund.cents("totalImpostoRetidoFonteLei11033"), to_cents(15));
}

}  // namespace
}  // namespace tarvo::exporter::test
