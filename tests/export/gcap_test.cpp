// The capital-gain element of the declaration document: the bracket string, the items of
// each kind with their edge cases, the consolidations, and values that must never stop or
// break the document; and the document read back against the computation.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "export/gcap.h"
#include "store/catalogue.h"
#include "store/record_io.h"
#include "tax/capital_gains.h"
#include "tax/gain_breakdown.h"
#include "tax/gain_records.h"
#include "model/list_scan.h"
#include "tax/variable_income.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

TEST(GainBrackets, SpreadAboveTheEarlierGain) {
    struct Case {
        double gain, earlier;
        std::string expected;
    };
    const Case cases[] = {
        {5000000.00, 0,
         "5.000.000,00;0,00;5.000.000,00 0,00;0,00;0,00 0,00;0,00;0,00 0,00;0,00;0,00 5.000.000,00;0,00;5.000.000,00"},
        {2000000.00, 4000000.00,
         "5.000.000,00;4.000.000,00;1.000.000,00 1.000.000,00;0,00;1.000.000,00 0,00;0,00;0,00 0,00;0,00;0,00 "
         "6.000.000,00;4.000.000,00;2.000.000,00"},
        {0, 0, "0,00;0,00;0,00 0,00;0,00;0,00 0,00;0,00;0,00 0,00;0,00;0,00 0,00;0,00;0,00"},
        {5000000.01, 0,
         "5.000.000,00;0,00;5.000.000,00 0,01;0,00;0,01 0,00;0,00;0,00 0,00;0,00;0,00 5.000.000,01;0,00;5.000.000,01"},
        {40000000.00, 0,
         "5.000.000,00;0,00;5.000.000,00 5.000.000,00;0,00;5.000.000,00 20.000.000,00;0,00;20.000.000,00 "
         "10.000.000,00;0,00;10.000.000,00 40.000.000,00;0,00;40.000.000,00"},
        {1000.50, 12000000.00,
         "5.000.000,00;5.000.000,00;0,00 5.000.000,00;5.000.000,00;0,00 2.001.000,50;2.000.000,00;1.000,50 "
         "0,00;0,00;0,00 12.001.000,50;12.000.000,00;1.000,50"},
    };
    for (const Case& c : cases) EXPECT_EQ(faixas_calculo_imposto(c.gain, c.earlier), c.expected) << c.gain;
}

TEST(GainCurrencies, CodeByTheTrimmedName) {
    EXPECT_EQ(tax::currency_code("Dolar (Estados Unidos)"), "USA");
    EXPECT_EQ(tax::currency_code("  Euro (Uniao Europeia)   "), "EURO");
    EXPECT_EQ(tax::currency_code("Outra moeda 5"), "OUTRA5");
    EXPECT_EQ(tax::currency_code("Dolar"), "");
}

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

class GcapTest : public ExportTest {
protected:
    // A test whose sales hold results made up for the document (not a whole form's fields)
    // writes the document from them as they are, without the computation of loading.
    bool stored_results = false;
    void compute() override {
        if (!stored_results) ExportTest::compute();
    }
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_EQ(open_lists({8}), 0);
        d.reg.NOMECONTR = "CONTRIBUINTE COM GANHOS";
        d.reg.EBRASIL = "S";
    }
    // A gain of `kind` numbered `number`, sold on 10/03/2020, with these fields over the defaults.
    std::uint32_t gain(int number, int kind, Fields fields) {
        return add(7,
            {{"BEM_NRO", number}, {"TIPO_BEM", kind}, {"CPFALIEN", kTitular}, {"DATA_ALI", Date::from_dmy(10, 3, 2020)},
             {"DATA_ADQ", Date::from_dmy(5, 5, 2010)}, {"VEN_PRAZO", "N"}, {"VENDAANT", "N"}, {"MAISDE1", "N"},
             {"CPFADQ", "52998224725"}, {"NOME_ADQ", "COMPRADOR UM"}, {"BEMBRASIL", "S"}, {"USU_440", "S"}},
            fields);
    }
    void lot(int number, Fields fields) { add(8, {{"BEM_NRO", number}}, fields); }
    // The months received of gain `recno` as its grid types them (day 0: none recorded; a
    // dollar rate: the amount is in dollars).
    struct Receipt {
        int month, day;
        double amount, brokerage = 0, applied = 0, paid = 0, withheld = 0, rate = 0;
    };
    void received(std::uint32_t recno, std::vector<Receipt> receipts) {
        store::Table& t = d.list(7);
        t.go_to(recno);
        t.put("VEN_PRAZO", Value(std::string("S")));
        for (const Receipt& r : receipts) {
            const std::string mm = STRZERO(r.month, 2);
            t.put((r.rate > 0 ? "REC_USA" : "REC_MES") + mm, Value(r.amount));
            t.put("DIA_REC" + mm, Value(double(r.day)));
            t.put("VAL_COR" + mm, Value(r.brokerage));
            t.put("VAL_A31" + mm, Value(r.applied));
            t.put("IMP_PAG" + mm, Value(r.paid));
            t.put("IMP_LEI" + mm, Value(r.withheld));
            t.put("VAL_USA" + mm, Value(r.rate));
        }
        t.commit();
    }
    // The gain records as the computation left them, by number.
    std::map<int, store::Imp07Record> computed() {
        std::map<int, store::Imp07Record> out;
        model::for_each_record(d, 7, [&](store::Table& t) {
            store::Imp07Record r;
            store::read_record(t, r);
            if (int(r.TIPO_BEM) != tax::GAIN_VARIABLE) out[int(r.BEM_NRO)] = r;
        });
        return out;
    }
    // The items of a list in order.
    static std::vector<std::string> items(const std::string& doc, const std::string& list) {
        std::vector<std::string> out;
        const std::size_t start = doc.find("<" + list);
        const std::size_t end = doc.find("</" + list + ">");
        int depth = 0;
        for (std::size_t i = doc.find('<', start + 1); i < end; i = doc.find('<', i + 1)) {
            const std::size_t close = doc.find('>', i);
            if (doc[i + 1] == '/') {
                --depth;
                continue;
            }
            if (depth == 0 && doc.compare(i, 6, "<item ") == 0) out.push_back(element(doc, "item", i));
            if (doc[close - 1] != '/') ++depth;
        }
        return out;
    }
    std::string generate() {
        EXPECT_TRUE(export_document());
        return work_document();
    }
    static std::string gcap_of(const std::string& doc) {
        const std::size_t at = doc.find("<gcap>");
        const std::size_t end = doc.find("</gcap>");
        return at == std::string::npos || end == std::string::npos ? std::string() : doc.substr(at, end + 7 - at);
    }
    // The text of the first element `name` after `from` (start tag to its own end, nested
    // elements of the same name included).
    static std::string element(const std::string& doc, const std::string& name, std::size_t from = 0) {
        std::size_t at = doc.find("<" + name + " ", from);
        if (at == std::string::npos) at = doc.find("<" + name + ">", from);
        if (at == std::string::npos) return {};
        int depth = 0;
        for (std::size_t i = at; i != std::string::npos; i = doc.find('<', i + 1)) {
            const std::size_t close = doc.find('>', i);
            const bool end_tag = doc[i + 1] == '/';
            const std::size_t n = i + (end_tag ? 2 : 1);
            const bool same = doc.compare(n, name.size(), name) == 0 &&
                              (doc[n + name.size()] == ' ' || doc[n + name.size()] == '>' || doc[n + name.size()] == '/');
            if (!same) continue;
            if (end_tag) --depth;
            else if (doc[close - 1] != '/') ++depth;
            if (depth == 0) return doc.substr(at, close + 1 - at);
        }
        return {};
    }
    static std::string attribute(const std::string& text, const std::string& name) {
        const std::size_t at = text.find(" " + name + "=\"");
        if (at == std::string::npos) return "<none>";
        const std::size_t from = at + name.size() + 3;
        return text.substr(from, text.find('"', from) - from);
    }
    void expect_sound(const std::string& doc) {
        for (std::size_t i = doc.find("?>") + 4; i < doc.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(doc[i]);
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " at " << i;
        }
        write_file(root / "check.xml", doc);
        EXPECT_EQ(std::system(("xmllint --noout " + (root / "check.xml").string() + " 2>/dev/null").c_str()), 0);
    }
};

TEST_F(GcapTest, NoGainWritesTheEmptyFormAndCountsNone) {
    const std::string doc = generate();
    EXPECT_EQ(gcap_of(doc), gcap_of(golden("empty_declaration.xml")));
    EXPECT_EQ(session.NROGAN, 0);
}

TEST_F(GcapTest, RealPropertyInCash) {
    gain(1, 1, {{"VAL_ALI", 300000.0}, {"CUS_ATUAL", 100000.0}, {"CODNATUR", 11}, {"NUMIMO", ""},
                {"ENDEIMO", cp("José & Filhos")}, {"UFIMO", "SP"}, {"MUNICIMO", cp("São Paulo")}, {"MAISDE1", "S"},
                {"CPFNOME", cp("529.982.247-25,ANA LÚCIA,12.345.678/0001-95,BETA & CIA")}, {"GAN_TRIV", 225000.0},
                {"VAL_TRIBU", 225000.0}, {"VAL_IMPOSV", 33750.0}, {"PERIMP", 15.0}, {"REC_MES03", 300000.0}});
    const std::string doc = generate();
    expect_sound(doc);
    if (std::getenv("TARVO_DUMP_GCAP")) write_file(std::getenv("TARVO_DUMP_GCAP"), gcap_of(doc));
    EXPECT_EQ(session.NROGAN, 1);
    const std::string item = element(doc, "item", doc.find("<bensImoveis"));
    EXPECT_EQ(attribute(item, "natureza"), "2");
    EXPECT_EQ(attribute(item, "codigoOperacao"), "0001");
    EXPECT_EQ(attribute(element(item, "aquisicao"), "custoAquisicaoTorna"), "75.000,00");  // 100000 x 0.75
    EXPECT_EQ(attribute(element(item, "apuracao"), "ganhoCapital1"), "225.000,00");
    const std::string address = element(item, "endereco");
    EXPECT_EQ(attribute(address, "numero"), "SN");
    EXPECT_EQ(attribute(address, "logradouro"), "Jose e Filhos");
    EXPECT_EQ(attribute(address, "municipio"), "7107");
    const std::string buyers = element(item, "adquirentes");
    EXPECT_EQ(buyers,
              "<adquirentes tipoItens=\"serpro.ppgd.irpf.gcap.adquirente.Adquirente\">"
              "<item cpfCnpj=\"529.982.247-25\" nome=\"ANA LUCIA\"/>"
              "<item cpfCnpj=\"12.345.678/0001-95\" nome=\"BETA e CIA\"/></adquirentes>");
    const std::string instalments = element(item, "colecaoParcelaAlienacao");
    EXPECT_EQ(instalments.find("<item"), std::string::npos);
    EXPECT_NE(instalments.find("</colecaoParcelaAlienacao>"), std::string::npos);
    EXPECT_EQ(attribute(element(item, "calculoImposto"), "faixasCalculoImposto"),
              "225.000,00;0,00;225.000,00 0,00;0,00;0,00 0,00;0,00;0,00 0,00;0,00;0,00 225.000,00;0,00;225.000,00");
    // The consolidation of Brazil carries the sale paid at once.
    const std::string brazil = element(doc, "item", doc.find("<consolidacoesBrasil"));
    EXPECT_EQ(attribute(brazil, "impostoDevidoAnoAtual"), "33.750,00");
    EXPECT_EQ(attribute(brazil, "totalRendSujeitosTributacao"), "191.250,00");
}

// A house sold at once, written by hand from the layout.
TEST_F(GcapTest, RealPropertyInCashMatchesItsGolden) {
    gain(1, 1, {{"VAL_ALI", 300000.0}, {"CUS_ATUAL", 100000.0}, {"CODNATUR", 1}, {"ESPC_BEM", "CASA NA RUA DAS FLORES"},
                {"RUAIMO", "Rua"}, {"ENDEIMO", "das Flores"}, {"NUMIMO", "10"}, {"BAIRIMO", "Centro"},
                {"CEPIMO", "01001000"}, {"MUNICIMO", cp("São Paulo")}, {"UFIMO", "SP"}, {"PERIMP", 15.0},
                {"PER_TRI", 66.666667}, {"GAN_TRIV", 200000.0}, {"VAL_TRIBU", 200000.0}, {"VAL_IMPOSV", 30000.0},
                {"IMPPAGO", 30000.0}, {"VAL_RECOL", 300000.0}, {"REC_MES03", 300000.0}, {"VAL_TRI03", 200000.0},
                {"IMP_DEV03", 30000.0}, {"IMP_PAG03", 30000.0}, {"DIA_REC03", 10}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "bensImoveis");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], golden("gcap_property_cash.xml"));
}

// Land sold for 200,000.00 in instalments, 50,000.00 received on 15 March and 30,000.00 in
// July without a recorded day; written by hand.
TEST_F(GcapTest, RealPropertyInInstalmentsMatchesItsGolden) {
    gain(1, 1, {{"VAL_ALI", 200000.0}, {"CUS_ATUAL", 100000.0}, {"ESPC_BEM", "TERRENO"}, {"VEN_PRAZO", "S"},
                {"DATA_PAR", Date::from_dmy(20, 7, 2020)}, {"PERIMP", 15.0}, {"PER_TRI", 50.0},
                {"GAN_TRIV", 100000.0}, {"VAL_TRIBU", 40000.0}, {"VAL_IMPOSV", 15000.0}, {"VAL_IMPOSP", 6000.0},
                {"IMPPAGO", 6000.0}, {"VAL_RECOL", 80000.0}, {"REC_MES03", 50000.0}, {"DIA_REC03", 15},
                {"VAL_TRI03", 25000.0}, {"IMP_DEV03", 3750.0}, {"IMP_PAG03", 3750.0}, {"REC_MES07", 30000.0},
                {"VAL_TRI07", 15000.0}, {"IMP_DEV07", 2250.0}, {"IMP_PAG07", 2250.0}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "bensImoveis");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], golden("gcap_property_instalments.xml"));
    EXPECT_TRUE(op.saw("Ganho Imovel 01: Mes sem dia marcado assumido dia 01"));
}

TEST_F(GcapTest, InstalmentMonthWithoutDayIsDatedTheFirst) {
    gain(2, 1, {{"VAL_ALI", 200000.0}, {"CUS_ATUAL", 100000.0}, {"VEN_PRAZO", "S"}, {"VAL_RECOL", 50000.0},
                {"REC_MES03", 20000.0}, {"DIA_REC03", 15}, {"REC_MES07", 30000.0},
                {"DATA_PAR", Date::from_dmy(20, 7, 2020)}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::string instalments = element(doc, "colecaoParcelaAlienacao", doc.find("<bensImoveis"));
    const std::string march = element(instalments, "item");
    const std::string july = element(instalments, "item", instalments.find("<item") + 1);
    EXPECT_EQ(attribute(march, "dataRecebimento"), "15/03/2020");
    EXPECT_EQ(attribute(july, "dataRecebimento"), "01/07/2020");
    EXPECT_EQ(attribute(march, "ultimaParcela"), "0");
    EXPECT_EQ(attribute(july, "ultimaParcela"), "1");
    // Half the net sale is cost: the gain of July is half of what was received.
    EXPECT_EQ(attribute(july, "ganhoCapital1Proporcional"), "15.000,00");
    EXPECT_TRUE(op.saw("Ganho Imovel 02: Mes sem dia marcado assumido dia 01"));
}

TEST_F(GcapTest, ZeroDivisorsNeverStopTheExport) {
    // A sale of value 0 in instalments with a month received, a holding without quantities,
    // foreign cash without an opening lot: every share with a zero divisor is written 0.
    gain(1, 1, {{"VAL_ALI", 0.0}, {"VEN_PRAZO", "S"}, {"REC_MES04", 1000.0}});
    gain(2, 3, {{"NATUOPER", "Quotas"}, {"CUS_ATUAL", 5000.0}});
    gain(3, 5, {{"ESPC_BEM", "Dolar (Estados Unidos)"}, {"VAL_ALI", 1000.0}});
    lot(3, {{"TIPO_OPER", 3}, {"MOV_ACAO", 0}});
    const std::string doc = generate();
    expect_sound(doc);
    EXPECT_EQ(session.NROGAN, 3);
    EXPECT_EQ(attribute(element(doc, "colecaoParcelaAquisicaoParticipacaoSocietaria"), "custoMedioTotal"), "");
    EXPECT_EQ(attribute(element(doc, "item", doc.find("<especie")), "custoMedioInicial"), "");
}

TEST_F(GcapTest, RatesOfAHundredOrMoreKeepTheirDigits) {
    stored_results = true;
    gain(1, 3, {{"NATUOPER", "Quotas"}, {"CUS_ATUAL", 150000.0}, {"VAL_ALI", 200000.0}});
    lot(1, {{"TIPO_OPER", 2}, {"MOV_ACAO", 100}});
    lot(1, {{"TIPO_OPER", 3}, {"MOV_ACAO", 100}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::string acquisition = element(doc, "colecaoParcelaAquisicaoParticipacaoSocietaria");
    EXPECT_EQ(attribute(acquisition, "custoMedioTotal"), "1500,000000");
    EXPECT_EQ(attribute(acquisition, "quantidadeQuotasTotal"), "100");
}

TEST_F(GcapTest, ValueBeyondItsFormatStopsNamingTheGain) {
    stored_results = true;
    gain(7, 2, {{"BEMBRASIL", "N"}, {"VALALIUS", 900000000.0}, {"DOLARVEN", 5.0}, {"AQUI_US", 1000.0}});
    EXPECT_FALSE(export_document());
    ASSERT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), 1u);
    EXPECT_NE(op.texts(ScriptedOperator::Kind::Error)[0].find("Ganho de capital nro. 07"), std::string::npos);
}

// A car bought abroad with 600 dollars earned in Brazil and 400 earned abroad (at 4.0), sold
// at once for 2,000 dollars (at 5.0) with 100 dollars of brokerage; written by hand.
TEST_F(GcapTest, MovableAbroadInCashMatchesItsGolden) {
    gain(2, 2, {{"BEMBRASIL", "N"}, {"CODNATUR", 1}, {"ESPC_BEM", "CARRO NA ARGENTINA"}, {"AQUI_BR", 600.0},
                {"AQUI_US", 400.0}, {"DOLARAQU", 4.0}, {"DOLARVEN", 5.0}, {"VALALIUS", 2000.0}, {"VAL_CORR", 100.0},
                {"ALIE_BR", 1140.0}, {"ALIE_US", 760.0}, {"GCAP_US", 1800.0}, {"GCAP_BR", 3300.0}, {"GAN_TRIV", 5100.0},
                {"VAL_TRIBU", 5100.0},
                {"VAL_IMPOSV", 765.0}, {"IMPPAGO", 765.0}, {"PERIMP", 15.0}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "bensMoveis");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], golden("gcap_movable_abroad.xml"));
    // Abroad: the sale is consolidated in the group abroad.
    EXPECT_EQ(attribute(element(doc, "consolidacaoGeralExterior"), "impostoTotal"), "765,00");
    EXPECT_EQ(attribute(element(doc, "consolidacaoGeralBrasil"), "impostoTotal"), "0,00");
}

TEST_F(GcapTest, MovableAbroadByTheOriginOfTheMoney) {
    // The net sale split by the origins as the computation stored it (ALIE_BR, ALIE_US).
    struct Case {
        double br, us;
        const char* origin;
        const char* share_br;
        double sale_br, sale_us;
    };
    const Case cases[] = {{1000, 0, "1", "100,00", 2000, 0},
                          {0, 1000, "2", "0,00", 0, 2000},
                          {600, 400, "3", "60,00", 1200, 800},
                          {0, 0, "2", "0,00", 0, 2000}};
    int number = 0;
    for (const Case& c : cases)
        gain(++number, 2, {{"BEMBRASIL", "N"}, {"AQUI_BR", c.br}, {"AQUI_US", c.us}, {"VALALIUS", 2000.0},
                           {"DOLARVEN", 5.0}, {"DOLARAQU", 4.0}, {"ALIE_BR", c.sale_br}, {"ALIE_US", c.sale_us},
                           {"GCAP_BR", 100.0}, {"GCAP_US", 50.0}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "bensMoveis");
    ASSERT_EQ(written.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string acquisition = element(written[i], "aquisicao");
        EXPECT_EQ(attribute(acquisition, "origemRendimentos"), cases[i].origin);
        EXPECT_EQ(attribute(acquisition, "percentualCustoAquisicaoOrigemNacional"), cases[i].share_br);
        EXPECT_EQ(attribute(written[i], "bemAdquiridoNoBrasil"), "0");
        EXPECT_EQ(attribute(written[i], "natureza"), "1");
    }
    // Paid with money earned in Brazil only: the whole net sale is of Brazilian origin.
    const std::string computed = element(written[0], "apuracao");
    EXPECT_EQ(attribute(computed, "valorLiquidoAlienacaoOrigemNacionalDolar"), "2.000,00");
    EXPECT_EQ(attribute(computed, "valorLiquidoAlienacaoOrigemMEDolar"), "0,00");
    EXPECT_EQ(attribute(computed, "percentualCustoAquisicaoOrigemME"), "0,00");
    // The abroad group of the consolidations holds the sales; Brazil's none.
    EXPECT_EQ(attribute(element(doc, "consolidacaoGeralExterior"), "totalRendIsentosNaoTributaveis"), "0,00");
    EXPECT_NE(element(doc, "consolidacoesExterior").find("<item"), std::string::npos);
}

// Bought abroad with 600 dollars earned in Brazil and 400 earned abroad, sold for 2,000
// dollars, half received in May at 5.0: each origin's share of the month, and the totals
// of the collection as the sums of the months.
TEST_F(GcapTest, MovableAbroadInstalmentSplitsTheOrigins) {
    gain(1, 2, {{"BEMBRASIL", "N"}, {"VEN_PRAZO", "S"}, {"AQUI_BR", 600.0}, {"AQUI_US", 400.0}, {"VALALIUS", 2000.0},
                {"DOLARAQU", 4.0}, {"DOLARVEN", 5.0}, {"VAL_RECUS", 1000.0}, {"REC_MES05", 5000.0},
                {"REC_USA05", 1000.0}, {"VAL_USA05", 5.0}, {"DIA_REC05", 20}, {"VAL_TRI05", 2800.0},
                {"IMP_DEV05", 420.0}, {"VAL_IMPOSP", 420.0}, {"PERIMP", 15.0}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::string instalments = element(doc, "colecaoParcelaAlienacao", doc.find("<bensMoveis"));
    const std::string may = element(instalments, "item");
    const std::pair<const char*, const char*> month_values[] = {
        {"cotacaoDolar", "5,000000"},
        {"custoAquisicaoProporcionalOrigemMEDolar", "200,00"},
        {"custoAquisicaoProporcionalOrigemNacionalReal", "1.200,00"},
        {"dataRecebimento", "20/05/2020"},
        {"ganhoCapital1ProporcionalOrigemMEDolar", "200,00"},
        {"ganhoCapital1ProporcionalOrigemMEReal", "1.000,00"},
        {"ganhoCapital1ProporcionalOrigemNacionalReal", "1.800,00"},
        {"ganhoCapital1ProporcionalTotalReal", "2.800,00"},
        {"impostoDevido2", "420,00"},
        {"valorAlienacaoOrigemNacionalDolar", "600,00"},
        {"valorAlienacaoOrigemNacionalReal", "3.000,00"},
        {"valorRecebidoDolar", "1.000,00"},
        {"percentualReducaoLei7713", ""},
    };
    for (const auto& [name, value] : month_values) EXPECT_EQ(attribute(may, name), value) << name;
    const std::string totals = instalments.substr(0, instalments.find('>'));
    const std::pair<const char*, const char*> total_values[] = {
        {"custoAquisicaoProporcionalOrigemMEDolarTotal", "200,00"},
        {"custoAquisicaoProporcionalOrigemNacionalRealTotal", "1.200,00"},
        {"ganhoCapital1ProporcionalMEDolarTotal", "200,00"},
        {"ganhoCapital1ProporcionalNacionalRealTotal", "1.800,00"},
        {"ganhoCapital1ProporcionalRealTotal", "2.800,00"},
        {"valorRecebidoDolarTotal", "1.000,00"},
        {"impostoDevidoTotal", "420,00"},
        {"valorReducaoLei7713OrigemME", ""},
    };
    for (const auto& [name, value] : total_values) EXPECT_EQ(attribute(totals, name), value) << name;
}

TEST_F(GcapTest, MovableNatureThirteenAbroadIsSeventeen) {
    stored_results = true;
    gain(1, 2, {{"BEMBRASIL", "N"}, {"CODNATUR", 13}, {"AQUI_BR", 500.0}, {"AQUI_US", 500.0}, {"VALALIUS", 2000.0},
                {"DOLARVEN", 5.0}, {"GCAP_BR", 100.0}, {"GCAP_US", 50.0}});
    gain(2, 2, {{"BEMBRASIL", "S"}, {"CODNATUR", 11}, {"VAL_ALI", 50000.0}, {"CUS_ATUAL", 40000.0}, {"SUJREG", "S"}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "bensMoveis");
    ASSERT_EQ(written.size(), 2u);
    const std::string& abroad = written[0];
    EXPECT_EQ(attribute(abroad, "natureza"), "17");
    const std::string computed = element(abroad, "apuracao");
    EXPECT_EQ(attribute(computed, "ganhoCapital1OrigemNacionalReal"), "150,00");
    EXPECT_EQ(attribute(computed, "ganhoCapital1OrigemMEReal"), "0,00");
    EXPECT_EQ(element(abroad, "adquirentes"),
              "<adquirentes tipoItens=\"serpro.ppgd.irpf.gcap.adquirente.Adquirente\"></adquirentes>");
    const std::string& in_reais = written[1];
    EXPECT_EQ(attribute(in_reais, "natureza"), " ");
    EXPECT_EQ(attribute(in_reais, "sujeitoRegistroPublico"), "1");
    EXPECT_EQ(element(in_reais, "colecaoParcelaAlienacao").find("<item"), std::string::npos);
}

TEST_F(GcapTest, HoldingKindsAndTheEstateDates) {
    struct Case {
        const char* nature;
        const char* kind;
        const char* acquisition;
    };
    const Case cases[] = {{"Outros", "O", "4"}, {"Quotas", "Q", "3"}, {"Acoes", "A", "2"}, {"Fundos", "P", "3"}, {"", "Q", "3"}};
    int number = 0;
    for (const Case& c : cases) {
        gain(++number, 3, {{"NATUOPER", c.nature}, {"VAL_ALI", 10000.0}, {"CUS_ATUAL", 8000.0}});
        lot(number, {{"TIPO_OPER", 2}, {"MOV_ACAO", 10}, {"TIPO_ACAO", 2}});
    }
    d.sum.Datadecis = Date::from_dmy(15, 4, 2020);
    struct Estate {
        const char* final_estate;
        const char* judicial;
        const char* judgement;
        const char* due;
        const char* reason;
    };
    const Estate estates[] = {{"S", "S", "15/04/2020", "31/05/2021", "1"},
                              {"S", "N", " /  /  ", "31/05/2021", "0"},
                              {"N", "N", " /  /  ", " /  /  ", "1"}};
    for (const Estate& e : estates) {
        SCOPED_TRACE(std::string(e.final_estate) + e.judicial);
        d.sum.DecFinal = e.final_estate;
        d.sum.DecJudi = e.judicial;
        const std::string doc = generate();
        expect_sound(doc);
        const std::vector<std::string> written = items(doc, "pSocietarias");
        ASSERT_EQ(written.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(cases[i].kind);
            EXPECT_EQ(attribute(element(written[i], "participacaoSocietaria"), "especie"), cases[i].kind);
            EXPECT_EQ(attribute(element(written[i], "colecaoParcelaAquisicaoParticipacaoSocietaria"), "especieAquisicao"),
                      cases[i].acquisition);
            EXPECT_EQ(attribute(written[i], "dataTransitoJulgado"), e.judgement);
            EXPECT_EQ(attribute(written[i], "dataVencimentoTCM"), e.due);
            EXPECT_EQ(attribute(written[i], "motivoTransmissaoCausaMortisDecisaoJudicial"), e.reason);
        }
        // Quotas sold at once: ten zero totals and no month.
        const std::string instalments = element(written[1], "colecaoParcelaAlienacao");
        EXPECT_EQ(instalments,
                  "<colecaoParcelaAlienacao custoAquisicaoProporcionalTotal=\"0,00\" custoCorretagemTotal=\"0,00\" "
                  "ganhoProporcionalTotal=\"0,00\" impostoDevido2Total=\"0,00\" impostoDevidoTotal=\"0,00\" "
                  "impostoPagoTotal=\"0,00\" irrfLei110332004Total=\"0,00\" "
                  "tipoItens=\"serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacao\" valorLiquidoAlienacaoTotal=\"0,00\" "
                  "valorRecebidoTotal=\"0,00\"></colecaoParcelaAlienacao>");
    }
}

TEST_F(GcapTest, InstalmentsOfAnEarlierYearSale) {
    const Fields earlier = {{"VENDAANT", "S"}, {"VEN_PRAZO", "S"}, {"GAN_TRIV", 8000.0}, {"VAL_IMPOSV", 1000.0},
                            {"VAL_IMPOSP", 300.0}, {"IMP_DIFE", 700.0}, {"IMPPAGO", 300.0}, {"LEI_11083", 5.0},
                            {"VAL_ANTE", 9000.0}, {"VAL_DIFE", 4000.0}, {"PER_TRI", 40.0}, {"PERIMP", 15.0},
                            {"REC_MES03", 5000.0}, {"DIA_REC03", 10}, {"VAL_TRI03", 2000.0}, {"IMP_DEV03", 300.0},
                            {"IMP_PAG03", 300.0}};
    gain(1, 1, earlier);
    gain(2, 2, earlier);
    gain(3, 3, earlier);
    const std::string doc = generate();
    expect_sound(doc);
    struct Case {
        const char* list;
        const char* later;
        const char* total;
        const char* deferred_before;
        const char* withheld;
        const char* gain;
    };
    const Case cases[] = {{"bensImoveis", "0,00", "0,00", "0,00", "0,00", "8.000,00"},
                          {"bensMoveis", "700,00", "1.000,00", "700,00", "0,00", "0,00"},
                          {"pSocietarias", "400,00", "700,00", "700,00", "5,00", "8.000,00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<std::string> written = items(doc, c.list);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(attribute(written[0], "valorRecebidoAnosAnteriores"), "5.000,00");
        const std::string consolidation = element(written[0], "consolidacao");
        EXPECT_EQ(attribute(consolidation, "impostoDevidoAnoAtual"), "300,00");
        EXPECT_EQ(attribute(consolidation, "impostoDiferidoAnosAnteriores"), c.deferred_before);
        EXPECT_EQ(attribute(consolidation, "impostoDiferidoAnosPosteriores"), c.later);
        EXPECT_EQ(attribute(consolidation, "impostoTotal"), c.total);
        EXPECT_EQ(attribute(consolidation, "totalRendSujeitosTributacao"), "0,00");
        EXPECT_EQ(attribute(consolidation, "valorIRF"), c.withheld);
        EXPECT_EQ(attribute(element(written[0], "calculoImposto"), "ganhoCapitalTotal"), c.gain);
    }
}

// The foreign-cash item and the cash consolidation, written by hand: a purchase of 1,000
// dollars for 5,000.00 reais, then 400 sold for 2,400.00 (cost 400 x 5.0 = 2,000.00).
TEST_F(GcapTest, ForeignCashMatchesItsGolden) {
    gain(1, 5, {{"ESPC_BEM", "Dolar (Estados Unidos)"}, {"VAL_ALI", 2400.0}, {"VAL_TRIBU", 400.0}, {"VAL_IMPOSV", 60.0},
                {"NOME_ADQ", cp("CÂMBIO & CIA")}, {"CPFADQ", "12.345.678/0001-95"}});
    lot(1, {{"TIPO_OPER", 2}, {"MOV_ACAO", 1000}, {"VALOR_CUST", 5000.0}, {"SALDO_ACAO", 1000}, {"CMED_COEF", 5000.0},
            {"DATA_CUST", Date::from_dmy(2, 1, 2020)}});
    lot(1, {{"TIPO_OPER", 3}, {"MOV_ACAO", 400}, {"CM_PONDER", 5.0}, {"SALDO_ACAO", 1000},
            {"CMED_COEF", 5000.0}, {"DATA_CUST", Date::from_dmy(10, 3, 2020)}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::string g = golden("gcap_foreign_cash.xml");
    ASSERT_NE(element(g, "especie").find("</especie>"), std::string::npos);
    ASSERT_NE(element(g, "consolidacaoGeralEspecie").find("<item"), std::string::npos);
    EXPECT_EQ(element(doc, "especie"), element(g, "especie"));
    EXPECT_EQ(element(doc, "consolidacaoGeralEspecie"), element(g, "consolidacaoGeralEspecie"));
    EXPECT_EQ(session.NROGAN, 1);
}

// Quotas sold in instalments received in March (with tax withheld) and June (the last),
// written by hand from the layout.
TEST_F(GcapTest, EquityHoldingInInstalmentsMatchesItsGolden) {
    stored_results = true;
    gain(3, 3,
         {{"VEN_PRAZO", "S"}, {"DATA_PAR", Date::from_dmy(15, 6, 2020)}, {"COD_OPER", 2}, {"NATUOPER", "Quotas"},
          {"CGC_SOCIE", "11222333000181"}, {"CID_SOCIE", cp("São Paulo")}, {"EST_SOCIE", "SP"},
          {"ESPC_BEM", "QUOTAS DA EMPRESA GAMA LTDA"}, {"VAL_ALI", 100000.0}, {"CUS_ATUAL", 60000.0},
          {"GAN_TRIV", 40000.0}, {"VAL_RECOL", 50000.0}, {"VAL_TRIBU", 20000.0}, {"VAL_IMPOSV", 6000.0},
          {"VAL_IMPOSP", 3000.0}, {"IMPPAGO", 3000.0}, {"LEI_11083", 10.0}, {"PERIMP", 15.0}, {"PER_TRI", 40.0},
          {"REC_MES03", 20000.0}, {"VAL_TRI03", 8000.0}, {"DIA_REC03", 10}, {"IMP_DEV03", 1200.0},
          {"IMP_PAG03", 1200.0}, {"IMP_LEI03", 10.0}, {"REC_MES06", 30000.0}, {"VAL_TRI06", 12000.0},
          {"DIA_REC06", 15}, {"IMP_DEV06", 1800.0}, {"IMP_PAG06", 1800.0}});
    lot(3, {{"TIPO_OPER", 2}, {"MOV_ACAO", 1000}});
    lot(3, {{"TIPO_OPER", 3}, {"MOV_ACAO", 1000}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::vector<std::string> written = items(doc, "pSocietarias");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], golden("gcap_equity_holding.xml"));
    EXPECT_FALSE(op.saw("assumido dia 01"));
    // The Brazil consolidation: this year's tax of the instalments, the rest deferred; the
    // taxable gain less the tax of the year.
    const std::string brazil = element(doc, "consolidacaoGeralBrasil");
    EXPECT_EQ(attribute(brazil, "impostoDevidoAnoAtual"), "3.000,00");
    EXPECT_EQ(attribute(brazil, "impostoDiferidoAnosPosteriores"), "3.000,00");
    EXPECT_EQ(attribute(brazil, "totalRendSujeitosTributacao"), "37.000,00");
}

TEST_F(GcapTest, ForeignCashWithoutPurchasesWritesOnlyTheSales) {
    gain(1, 5, {{"ESPC_BEM", "Euro (Uniao Europeia)"}, {"VAL_ALI", 3000.0}});
    lot(1, {{"TIPO_OPER", 1}, {"MOV_ACAO", 500}, {"VALOR_CUST", 3000.0}});
    lot(1, {{"TIPO_OPER", 3}, {"MOV_ACAO", 200}, {"CM_PONDER", 6.0}, {"SALDO_ACAO", 500}});
    lot(1, {{"TIPO_OPER", 3}, {"MOV_ACAO", 300}, {"CM_PONDER", 6.0}, {"SALDO_ACAO", 300}});
    const std::string doc = generate();
    expect_sound(doc);
    const std::string operations = element(doc, "operacoesEspecie");
    EXPECT_EQ(attribute(operations, "totalQtdAdquirida"), "0,00");
    EXPECT_EQ(attribute(operations, "totalQtdAlienada"), "500,00");
    std::vector<std::string> kinds;
    for (std::size_t at = operations.find("<item"); at != std::string::npos; at = operations.find("<item", at + 1))
        kinds.push_back(attribute(element(operations, "item", at), "tipo"));
    EXPECT_EQ(kinds, (std::vector<std::string>{"2", "2"}));
    // Two fifths of the sale value for 200 of 500 sold; cost 200 x 6.
    const std::string first = element(operations, "item");
    EXPECT_EQ(attribute(first, "valor"), "1.200,00");
    EXPECT_EQ(attribute(first, "custoAlienacao"), "1.200,00");
    EXPECT_EQ(attribute(element(doc, "item", doc.find("<especie")), "moeda"), "EURO");
}

// Every kind of gain: real property at once and in instalments, exempt as the only property,
// not exempt though the only property (another sold within five years), with an amount applied
// to another property; a car of small value; movable assets abroad paid with money of both
// origins and of Brazil only; shares in instalments with tax withheld; dollars in cash; and
// instalments in 2020 of sales of earlier years.
TEST_F(GcapTest, EveryMonthAndEveryTotalIsTheComputations) {
    auto on = [](int day, int month, int year) { return Date::from_dmy(day, month, year); };
    gain(1, 1, {{"VAL_ALI", 600000.0}, {"VAL_CORR", 12000.0}, {"DATA_ALI", on(10, 3, 2020)},
                {"DATA_ADQ", on(15, 3, 2000)}, {"IMPPAGO", 10000.0}});
    lot(1, {{"VALOR_CUST", 250000.0}, {"DATA_CUST", on(15, 3, 2000)}});
    received(gain(2, 1, {{"VAL_ALI", 900000.0}, {"VAL_CORR", 18000.0}, {"DATA_ALI", on(20, 1, 2020)},
                         {"DATA_ADQ", on(10, 7, 1985)}}),
             {{1, 20, 300000, 18000, 0, 5000}, {4, 5, 250000}, {8, 0, 350000}});
    lot(2, {{"VALOR_CUST", 150000.0}, {"DATA_CUST", on(10, 7, 1985)}});
    received(gain(3, 1, {{"VAL_ALI", 400000.0}, {"UNIC_IMOV", "S"}, {"USU_440", "N"}, {"OUTRAVEN", "N"},
                         {"DATA_ALI", on(5, 2, 2020)}, {"DATA_ADQ", on(1, 6, 2012)}}),
             {{2, 5, 200000}, {6, 30, 200000}});
    lot(3, {{"VALOR_CUST", 150000.0}, {"DATA_CUST", on(1, 6, 2012)}});
    received(gain(4, 1, {{"VAL_ALI", 420000.0}, {"UNIC_IMOV", "S"}, {"USU_440", "S"}, {"OUTRAVEN", "S"},
                         {"DATA_ALI", on(12, 3, 2020)}, {"DATA_ADQ", on(3, 9, 2015)}}),
             {{3, 12, 210000}, {9, 1, 210000}});
    lot(4, {{"VALOR_CUST", 200000.0}, {"DATA_CUST", on(3, 9, 2015)}});
    received(gain(5, 1, {{"VAL_ALI", 800000.0}, {"USA_ART31", "S"}, {"VAL_PARTE", 400000.0},
                         {"DATA_ALI", on(2, 3, 2020)}, {"DATA_ADQ", on(8, 8, 2010)}}),
             {{3, 15, 400000, 0, 150000}, {6, 10, 400000, 0, 250000}});
    lot(5, {{"VALOR_CUST", 500000.0}, {"DATA_CUST", on(8, 8, 2010)}});
    gain(6, 2, {{"VAL_ALI", 30000.0}, {"PEQ_VALOR", "S"}, {"DATA_ALI", on(5, 3, 2020)}, {"DATA_ADQ", on(10, 10, 2018)}});
    lot(6, {{"VALOR_CUST", 20000.0}, {"DATA_CUST", on(10, 10, 2018)}});
    received(gain(7, 2, {{"BEMBRASIL", "N"}, {"AQUI_BR", 6000.0}, {"AQUI_US", 4000.0}, {"DOLARAQU", 2.0},
                         {"DOLARVEN", 5.0}, {"VALALIUS", 20000.0}, {"VAL_CORR", 500.0}, {"CODEXTE", "249"},
                         {"DATA_ALI", on(4, 5, 2020)}, {"DATA_ADQ", on(1, 2, 2016)}}),
             {{5, 20, 10000, 500, 0, 0, 100, 5.1}, {9, 15, 10000, 0, 0, 0, 0, 5.3}});
    gain(8, 2, {{"BEMBRASIL", "N"}, {"AQUI_BR", 8000.0}, {"AQUI_US", 0.0}, {"DOLARAQU", 3.5}, {"DOLARVEN", 5.2},
                {"VALALIUS", 12000.0}, {"DATA_ALI", on(9, 11, 2020)}, {"DATA_ADQ", on(1, 2, 2017)}});
    received(gain(9, 3, {{"CODNATUR", 1}, {"COD_OPER", 1}, {"VAL_ALI", 300000.0}, {"DATA_ADQ", on(31, 12, 2019)}}),
             {{2, 10, 150000, 0, 0, 0, 7.5}, {7, 10, 150000}});
    lot(9, {{"TIPO_OPER", 1}, {"MOV_ACAO", 10000}, {"VALOR_CUST", 100000.0}, {"DATA_CUST", on(31, 12, 2019)}});
    lot(9, {{"TIPO_OPER", 3}, {"MOV_ACAO", 10000}, {"DATA_CUST", on(10, 2, 2020)}});
    gain(10, 5, {{"CODNATUR", 10}, {"VAL_ALI", 50000.0}});
    lot(10, {{"TIPO_OPER", 1}, {"MOV_ACAO", 10000}, {"VALOR_CUST", 40000.0}, {"DATA_CUST", on(31, 12, 2019)}});
    lot(10, {{"TIPO_OPER", 3}, {"MOV_ACAO", 10000}, {"DATA_CUST", on(15, 7, 2020)}});
    received(gain(11, 2, {{"DATA_ALI", on(10, 5, 2018)}, {"DATA_ADQ", on(1, 1, 2015)}, {"PER_TRI", 30.0},
                          {"VAL_ANTE", 100000.0}, {"VAL_DIFE", 60000.0}}),
             {{3, 10, 20000}});
    lot(11, {{"VALOR_CUST", 70000.0}, {"DATA_CUST", on(1, 1, 2015)}});
    received(gain(12, 1, {{"DATA_ALI", on(10, 9, 2019)}, {"DATA_ADQ", on(1, 1, 2010)}, {"PER_TRI", 25.0},
                          {"VAL_ANTE", 500000.0}, {"VAL_DIFE", 300000.0}}),
             {{2, 5, 100000}});
    lot(12, {{"VALOR_CUST", 350000.0}, {"DATA_CUST", on(1, 1, 2010)}});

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
        if (model::flag(r.VENDAANT) != 'S' && to_cents(r.VAL_TRIBU) != 0) {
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
TEST_F(GcapTest, VariableIncomeMonthsAndTotalsAreTheComputations) {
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
