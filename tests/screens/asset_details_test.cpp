// The details of an asset: the completeness marks of each kind, the account as stored, the
// sequence numbers, the operator's list of institutions, and the details forms typed headless
// from an asset list (the property address from a stub of the postal-code service), the
// heirs' shares of a final estate and the instalments of a property.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "data/embedded.h"
#include "screens/asset_details.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/screens/list_fixture.h"
#include "tests/support/cep_stub.h"
#include "store/open_table.h"

using namespace tarvo;
using namespace tarvo::keys;
using namespace tarvo::test;

namespace {

constexpr int kAltP = alt_letter('P'), kAltQ = alt_letter('Q');

using Details = std::map<std::string, Value>;

tax::AssetField of(const Details& d) {
    return [&d](std::string_view name) {
        const auto it = d.find(std::string(name));
        return it == d.end() ? Value(std::string()) : it->second;
    };
}

Details with(Details base, const Details& changes) {
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
}

const Details kAddress = {{"ENDEIMO", Value("Rua A")}, {"NUMIMO", Value("10")},     {"BAIRIMO", Value("Centro")},
                          {"MUNICIMO", Value("Niteroi")}, {"AREAIMO", Value(80.0)}, {"UNIDADE", Value("S")}};
const Value kDate(Date::from_dmy(5, 6, 2010));

TEST(PropertyMark, FollowsTheCodeAndWhereThePropertyIs) {
    struct Case {
        const char* name;
        int code;
        bool abroad;
        Details details;
        const char* mark;
    };
    const Case cases[] = {
        {"IPTU and date", 11, false, with(kAddress, {{"REG_IPTU", Value("123")}, {"DATA_IMO", kDate}}), "S"},
        {"without the IPTU number", 11, false, with(kAddress, {{"DATA_IMO", kDate}}), "P"},
        {"without the date", 12, false, with(kAddress, {{"REG_IPTU", Value("123")}}), "P"},
        {"without the area", 11, false,
         with(kAddress, {{"REG_IPTU", Value("123")}, {"DATA_IMO", kDate}, {"AREAIMO", Value(0.0)}}), "P"},
        {"without the number", 11, false,
         with(kAddress, {{"REG_IPTU", Value("123")}, {"DATA_IMO", kDate}, {"NUMIMO", Value("  ")}}), "P"},
        {"code 14 with NIRF and date", 14, false, with(kAddress, {{"REG_NIRF", Value("12345678")}, {"DATA_IMO", kDate}}), "S"},
        {"code 14 with IPTU instead of NIRF", 14, false, with(kAddress, {{"REG_IPTU", Value("1")}, {"DATA_IMO", kDate}}), "P"},
        {"code 16 address and date", 16, false, with(kAddress, {{"DATA_IMO", kDate}}), "S"},
        {"code 16 without the date", 16, false, kAddress, "P"},
        {"code 17 the address alone", 17, false, kAddress, "S"},
        {"abroad with LIVRORG and date", 11, true, with(kAddress, {{"LIVRORG", Value("L1")}, {"DATA_IMO", kDate}}), "S"},
        {"abroad without LIVRORG", 11, true, with(kAddress, {{"DATA_IMO", kDate}, {"REG_IPTU", Value("1")}}), "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tax::property_mark(of(c.details), c.code, c.abroad), c.mark);
    }
}

TEST(DetailsMark, FollowsTheKind) {
    const Details bank = {{"NROBANCO", Value("001")}, {"CPF_CNPJ", Value("00.000.000/0001-91")},
                          {"AGENCBAN", Value("1234")}, {"CONTABAN", Value("          123")}, {"DVBAN", Value("5")}};
    struct Case {
        const char* name;
        tax::AssetKind kind;
        bool abroad;
        Details details;
        const char* mark;
    };
    const Case cases[] = {
        {"plain", tax::AssetKind::Plain, false, {}, "S"},
        {"deposit complete", tax::AssetKind::Deposit, false, bank, "S"},
        {"deposit without check digits", tax::AssetKind::Deposit, false, with(bank, {{"DVBAN", Value("  ")}}), "P"},
        {"deposit without the bank's CNPJ", tax::AssetKind::Deposit, false, with(bank, {{"CPF_CNPJ", Value("  .   .   /    -  ")}}), "P"},
        {"deposit abroad needs no bank number", tax::AssetKind::Deposit, true,
         with(bank, {{"NROBANCO", Value("")}, {"CPF_CNPJ", Value("")}}), "S"},
        {"fund without CNPJ", tax::AssetKind::Fund, false, {}, "N"},
        {"fund with CNPJ", tax::AssetKind::Fund, false, {{"CPF_CNPJ", Value("11.222.333/0001-81")}}, "S"},
        {"fund abroad", tax::AssetKind::Fund, true, {}, "S"},
        {"credit with CPF", tax::AssetKind::Credit, false, {{"CPF_CNPJ", Value("111.444.777-35")}}, "S"},
        {"credit without number", tax::AssetKind::Credit, false, {}, "N"},
        {"vehicle with RENAVAM", tax::AssetKind::Vehicle, false, {{"RENAVAM", Value("00639884962")}}, "S"},
        {"vehicle abroad by its register", tax::AssetKind::Vehicle, true, {{"RENAVAM", Value("00639884962")}}, "N"},
        {"aircraft", tax::AssetKind::Aircraft, false, {{"REG_AVI", Value("PT-ABC")}}, "S"},
        {"boat without register", tax::AssetKind::Boat, false, {{"REG_AVI", Value("X")}}, "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tax::details_mark(c.kind, of(c.details), c.abroad), c.mark);
    }
}

TEST(StoredAccount, IsRightAlignedInThirteenPositions) {
    EXPECT_EQ(tax::stored_account("123"), std::string(10, ' ') + "123");
    EXPECT_EQ(tax::stored_account("00123        "), std::string(8, ' ') + "00123");
    EXPECT_EQ(tax::stored_account("1234567890123"), "1234567890123");
    EXPECT_EQ(tax::stored_account(""), std::string(13, ' '));
}

// The cep service of the screens, answered by the stub.
struct CepServices : ScreenServices {
    CepService service{{}, {}, false};
    CepService cep_service() override { return service; }
};

class AssetDetails : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        register_asset_detail_lists();
        std::vector<store::CsvSource> tables;
        for (const EmbeddedFile& f : embedded_data_files())
            if (f.name == "TABMUNI.csv" || f.name == "TAB_MUNI.csv") tables.push_back({std::string(f.name), f.content});
        ASSERT_TRUE(store::install_shipped_tables(access.settings.install_folder, tables).errors.empty());
        ASSERT_EQ(open_lists({20}), 0);
        cep.service = CepService{stub.url(), {}, true};
    }

    // An asset list whose F9 opens the details of the current asset (the code's cell does it
    // in the declaration's asset lists); Alt+P and Alt+Q as there.
    ListExit details(std::vector<ScriptItem> keys, int mode = 4) {
        ListDef def;
        def.OPC = 5;
        def.table = 4;
        def.columns = {list_column("Linha", "I7_0", "@Z 9999"), list_column("Cod", "I7_5", "@EZ 99")};
        def.keys[kF9] = [mode](ListEditor& ed) {
            VEJA_IMOV(ed, mode);
            return ListKey::Continue;
        };
        def.keys[kAltP] = property_instalments;
        def.keys[kAltQ] = show_property;
        backend.script(keys);
        return MOSTRA(lists, def);
    }
    std::uint32_t asset(int code, Fields more = {}) {
        return add(4, {{"I7_0", 10.0 * (records(4).size() + 1)}, {"I7_2", "BEM"}, {"I7_5", double(code)}}, more);
    }
    std::vector<std::string> institutions() {
        store::OpenTable t(access, 77);
        std::vector<std::string> out;
        if (!t) return out;
        for (t.get()->go_top(); !t.get()->eof(); t.get()->skip())
            out.push_back(trim(t.get()->get("CNPJ").text()) + " " + trim(t.get()->get("NOME").text()));
        return out;
    }

    CepStub stub{{{"01001000", {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé", "Sé")}},
                  {"44444444", {200, cep_xml("1", "sucesso - cep completo", "SP", "Campinas " + std::string(40, 'C'),
                                             "Avenida", std::string(50, 'F'), std::string(40, 'J'))}}}};
    CepServices cep;
    ListEnv lists{ui, d, cep};
};

TEST_F(AssetDetails, NumberingGivesTheNextNumbersInRecordOrder) {
    for (int n : {0, 5, 0, 2}) asset(61, {{"I7_6", double(n)}});
    tax::number_assets(d);
    std::vector<double> numbers;
    for (std::uint32_t r : records(4)) numbers.push_back(number(4, r, "I7_6"));
    EXPECT_EQ(numbers, (std::vector<double>{6, 5, 7, 2}));
}

TEST_F(AssetDetails, InstitutionsGrowWithoutRepeatingANumber) {
    EXPECT_TRUE(tax::add_institution(access, "11.222.333/0001-81", "FUNDO A"));
    EXPECT_FALSE(tax::add_institution(access, "11222333000181", "OUTRO NOME"));
    EXPECT_FALSE(tax::add_institution(access, "111.444.777-35", ""));
    EXPECT_FALSE(tax::add_institution(access, "", "SEM NUMERO"));
    EXPECT_TRUE(tax::add_institution(access, "111.444.777-35", "FULANO"));
    EXPECT_EQ(institutions(), (std::vector<std::string>{"11.222.333/0001-81 FUNDO A", "111.444.777-35 FULANO"}));
}

TEST_F(AssetDetails, APropertyTypedWithItsCepIsFilledFromTheService) {
    const std::uint32_t r = asset(11);
    details({kF9, "01001000", kEnter, kEnter, "100", kEnter, kEnter, kEnter, kEnter, kEnter, "123456", kEnter, "05062010",
             kEnter, "120", kEnter, "S", kEnter, "N", kEnter, kEsc, kEsc});
    EXPECT_EQ(stub.queries(), std::vector<std::string>{"01001000&xml"});
    EXPECT_EQ(text(4, r, "CEPIMO"), "01001000");
    EXPECT_EQ(text(4, r, "UFIMO"), "SP");
    EXPECT_EQ(text(4, r, "MUNICIMO"), cp("São Paulo"));
    EXPECT_EQ(text(4, r, "CODMIMO"), "7107");
    EXPECT_EQ(text(4, r, "ENDEIMO"), cp("Praça da Se"));
    EXPECT_EQ(text(4, r, "BAIRIMO"), "Se");
    EXPECT_EQ(text(4, r, "NUMIMO"), "100");
    EXPECT_EQ(text(4, r, "REG_IPTU"), "123456");
    EXPECT_EQ(field(4, r, "DATA_IMO").date(), Date::from_dmy(5, 6, 2010));
    EXPECT_CENTS(number(4, r, "AREAIMO"), 120);
    EXPECT_EQ(text(4, r, "UNIDADE"), "S");
    EXPECT_EQ(text(4, r, "REGISTRO"), "N");
    EXPECT_EQ(text(4, r, "JA_FEZ"), "S");
    EXPECT_EQ(number(4, r, "I7_6"), 1);
}

TEST_F(AssetDetails, ALongCepReplyIsCutToTheFields) {
    const std::uint32_t r = asset(12);
    details({kF9, "44444444", kEnter, kEsc, kEsc, kEsc});  // the city is not in the tables: its pick left
    EXPECT_EQ(text(4, r, "MUNICIMO").size(), 30u);
    EXPECT_EQ(text(4, r, "ENDEIMO"), pad_right("Avenida " + std::string(50, 'F'), 29));
    EXPECT_EQ(text(4, r, "BAIRIMO"), std::string(30, 'J'));
    EXPECT_EQ(text(4, r, "JA_FEZ"), "P");
}

TEST_F(AssetDetails, BankDepositsStoreTheAccountAndTheirMark) {
    struct Case {
        const char* name;
        const char* dv;
        const char* mark;
    };
    for (const Case& c : {Case{"without check digits", "", "P"}, Case{"complete", "5", "S"}}) {
        SCOPED_TRACE(c.name);
        op = ScriptedOperator();
        const std::uint32_t r = asset(61);
        details({kF9, "1", kEnter, kEnter, "1234", kEnter, "123", kEnter, c.dv, kEnter, kEnter, kEsc, kEsc});
        EXPECT_EQ(text(4, r, "NROBANCO"), "001");
        EXPECT_EQ(text(4, r, "CPF_CNPJ"), "00.000.000/0001-91");
        EXPECT_EQ(text(4, r, "REG_AVI"), "Banco do Brasil S.A.");
        EXPECT_EQ(field(4, r, "CONTABAN").text(), std::string(10, ' ') + "123");
        EXPECT_EQ(text(4, r, "JA_FEZ"), c.mark);
        EXPECT_EQ(op.saw(cp("Preencha corretamente as Informações Bancarias")), std::string(c.mark) == "P");
        // Each record is reached with Down from the first: start again from one asset.
        d.list(4).go_to(r);
        d.list(4).delete_record();
        d.list(4).commit();
    }
    EXPECT_EQ(institutions(), std::vector<std::string>{"00.000.000/0001-91 Banco do Brasil S.A."});
}

TEST_F(AssetDetails, FundsAndCreditsNeedTheirNumberInBrazilOnly) {
    struct Case {
        const char* name;
        int code;
        const char* abroad;
        std::vector<ScriptItem> keys;  // after F9
        const char* document;
        const char* mark;
        const char* note;
    };
    const Case cases[] = {
        {"fund without CNPJ", 71, "", {kEsc}, "", "N", "Preencher o CNPJ é obrigatório!"},
        {"fund with CNPJ", 71, "", {"11222333000181", kEnter, "FUNDO X", kEnter, kEsc}, "11.222.333/0001-81", "S", ""},
        {"fund abroad", 71, "S", {kEsc}, "", "S", ""},
        {"credit to a person", 51, "", {"11144477735", kEnter, "FULANO", kEnter, kEsc}, "111.444.777-35", "S", ""},
        {"credit to a company", 51, "", {kEnter, "11222333000181", kEnter, "EMPRESA", kEnter, kEsc}, "11.222.333/0001-81", "S", ""},
        {"credit without number", 51, "", {kEsc}, "", "N", "Preencher o CPF ou CNPJ é obrigatório!"},
        {"credit abroad", 51, "S", {}, "", "S", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op = ScriptedOperator();
        for (std::uint32_t old : records(4)) {
            d.list(4).go_to(old);
            d.list(4).delete_record();
        }
        d.list(4).commit();
        const std::uint32_t r = asset(c.code, {{"I7_7", c.abroad}});
        std::vector<ScriptItem> keys = {kF9};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.push_back(kEsc);
        details(keys);
        EXPECT_EQ(text(4, r, "CPF_CNPJ"), c.document);
        EXPECT_EQ(text(4, r, "JA_FEZ"), c.mark);
        if (*c.note) EXPECT_TRUE(op.saw(cp(c.note)));
        else EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Message).empty());
    }
    EXPECT_EQ(institutions(), (std::vector<std::string>{"11.222.333/0001-81 FUNDO X", "111.444.777-35 FULANO"}));
}

class FinalEstate : public AssetDetails {
protected:
    void SetUp() override {
        AssetDetails::SetUp();
        d.sum.DecFinal = "S";
        d.sum.DecJudi = "S";
        d.sum.DataParti = Date::from_dmy(10, 3, 2020);
    }
    void heir(const char* name, const char* document, int number, double percent) {
        add(3, {{"NOMEDEPEN", name}, {"CPFHERDE", document}, {"CODIDEPEN", 100.0}, {"NRODEPEN", double(number)},
                {"PERCENT", percent}});
    }
    std::vector<std::string> shares() {
        std::vector<std::string> out;
        for (std::uint32_t r : records(20))
            out.push_back(std::to_string(int(number(20, r, "REFEREN"))) + " " + text(20, r, "NOMEDEPEN") + " " +
                          std::to_string(int(number(20, r, "PERCENT"))) + " " + std::to_string(int(number(20, r, "VALORBEM"))));
        return out;
    }
};

TEST_F(FinalEstate, HeirsSharesAreSeededOnceAndRefreshed) {
    heir("ANA", "111.444.777-35", 1, 60);
    heir("BRUNO", "11.222.333/0001-81", 2, 40);
    const std::uint32_t r = asset(11, {{"I7_6", 3.0}, {"I7_4", 1000.0}, {"ENDEIMO", "RUA A"}});
    d.list(4).go_to(r);
    EXPECT_EQ(tax::seed_heir_shares(d, 3, d.list(4)), 2);
    EXPECT_EQ(shares(), (std::vector<std::string>{"3 ANA 60 1000", "3 BRUNO 40 1000"}));
    const auto rows = records(20);
    EXPECT_EQ(text(20, rows[0], "ENDEIMO"), "RUA A");
    EXPECT_EQ(field(20, rows[0], "DATA_IMO").date(), Date::from_dmy(10, 3, 2020));
    // Later: the heir's name and the asset's value follow; the share typed stays.
    d.list(3).go_to(1);
    d.list(3).put("NOMEDEPEN", Value("ANA MARIA"));
    d.list(3).commit();
    d.list(20).go_to(rows[0]);
    d.list(20).put("PERCENT", Value(70.0));
    d.list(20).commit();
    d.list(4).go_to(r);
    d.list(4).put("I7_4", Value(2000.0));
    d.list(4).commit();
    EXPECT_EQ(tax::seed_heir_shares(d, 3, d.list(4)), 2);
    EXPECT_EQ(shares(), (std::vector<std::string>{"3 ANA MARIA 70 2000", "3 BRUNO 40 2000"}));
}

TEST_F(FinalEstate, TheQuestionOpensTheSharesAndItsCancelChangesNothing) {
    heir("ANA", "111.444.777-35", 1, 50);
    const std::uint32_t r = asset(29);
    op.answer("I");
    details({kF9, kEsc}, 0);
    EXPECT_TRUE(op.saw(cp("Será informado nesse bem o percentual")));
    EXPECT_EQ(number(4, r, "I7_6"), 0);
    EXPECT_TRUE(shares().empty());
    EXPECT_EQ(text(4, r, "JA_FEZ"), "");
    op.answer("S");
    details({kF9, kRight, "80", kEnter, kEsc, kEsc}, 0);
    EXPECT_EQ(number(4, r, "I7_6"), 1);
    EXPECT_EQ(shares(), std::vector<std::string>{"1 ANA 80 0"});
    EXPECT_EQ(text(4, r, "JA_FEZ"), "S");
}

TEST_F(FinalEstate, WithoutHeirsTheSharesAreRefused) {
    asset(29);
    op.answer("S");
    details({kF9, kEsc}, 0);
    EXPECT_TRUE(op.saw("Cadastre antes os nomes e CPF/CNPJ dos herdeiros"));
    EXPECT_TRUE(shares().empty());
}

TEST_F(AssetDetails, InstalmentsOfAPropertyAreTypedInTheirOwnList) {
    const std::uint32_t other = asset(61);
    const std::uint32_t r = asset(11);
    op.answer("N");
    details({kDown, kAltP, kEsc});
    EXPECT_EQ(number(4, r, "I7_6"), 0);  // refused: nothing numbered
    EXPECT_TRUE(records(20).empty());
    op.answer("S");
    details({kDown, kAltP, "10032020", kEnter, "500", kEnter, "15042020", kEnter, "250", kEnter, kEsc, kEsc});
    EXPECT_TRUE(op.saw(cp("Deseja lançar parcelas nesse imóvel?")));
    EXPECT_EQ(number(4, other, "I7_6"), 1);
    EXPECT_EQ(number(4, r, "I7_6"), 2);
    const auto rows = records(20);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(number(20, rows[0], "REFEREN"), 2);
    EXPECT_EQ(field(20, rows[0], "DATPARCE").date(), Date::from_dmy(10, 3, 2020));
    EXPECT_CENTS(number(20, rows[0], "VALPARCE"), 500);
    EXPECT_CENTS(number(20, rows[1], "VALPARCE"), 250);
    // Not a property: no question.
    op = ScriptedOperator();
    details({kAltP, kEsc});
    EXPECT_FALSE(op.saw("parcelas"));
}

}  // namespace

namespace {

TEST_F(AssetDetails, AltBFillsAFundFromTheOperatorsList) {
    ASSERT_TRUE(tax::add_institution(access, "11.222.333/0001-81", "FUNDO GUARDADO"));
    const std::uint32_t r = asset(73);
    details({kF9, kAltB, kEnter, kEsc, kEsc});
    EXPECT_EQ(text(4, r, "CPF_CNPJ"), "11.222.333/0001-81");
    EXPECT_EQ(text(4, r, "REG_AVI"), "FUNDO GUARDADO");
    EXPECT_EQ(text(4, r, "JA_FEZ"), "S");
    EXPECT_EQ(institutions().size(), 1u);
}

TEST_F(AssetDetails, AltQShowsThePropertyWithoutChangingIt) {
    const std::uint32_t r = asset(11, {{"ENDEIMO", "RUA DAS FLORES"}, {"JA_FEZ", "P"}});
    snapshot_on(kSpace);
    for (int option : {52, 31}) {
        SCOPED_TRACE(option);
        snapshot.clear();
        lists.OPCIR_1 = option;
        // Elsewhere Alt+Q shows nothing and the next key is the list's.
        details(option == 52 ? std::vector<ScriptItem>{kAltQ, kSpace, kEsc} : std::vector<ScriptItem>{kAltQ, kEsc});
        EXPECT_EQ(snapshot.find("RUA DAS FLORES") != std::string::npos, option == 52);
    }
    EXPECT_EQ(text(4, r, "ENDEIMO"), "RUA DAS FLORES");
    EXPECT_EQ(text(4, r, "JA_FEZ"), "P");
}

}  // namespace

namespace {

TEST_F(AssetDetails, ADepositNamesOneOfTheDependantsOrNone) {
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CPFDEPEN", kDependantA}, {"CODIDEPEN", 21.0}, {"NRODEPEN", 1.0}});
    const std::vector<ScriptItem> to_the_dependant = {kF9, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter};
    for (const char* cpf : {kDependantA, ""}) {
        SCOPED_TRACE(cpf);
        for (std::uint32_t old : records(4)) {
            d.list(4).go_to(old);
            d.list(4).delete_record();
        }
        d.list(4).commit();
        const std::uint32_t r = asset(61);
        std::vector<ScriptItem> keys = to_the_dependant;
        if (*cpf) keys.push_back(cpf);
        for (int k : {kEnter, kEsc, kEsc}) keys.push_back(k);
        details(keys);
        EXPECT_EQ(text(4, r, "CPFDEP"), cpf);
        EXPECT_EQ(text(4, r, "JA_FEZ"), "P");
    }
}

}  // namespace

namespace {

TEST_F(AssetDetails, TheCaixasAccountsAreExplainedBeforeItsShortAccount) {
    for (const char* account : {"", "1234567890123"}) {
        SCOPED_TRACE(account);
        op = ScriptedOperator();
        for (std::uint32_t old : records(4)) {
            d.list(4).go_to(old);
            d.list(4).delete_record();
        }
        d.list(4).commit();
        const std::uint32_t r = asset(61, {{"CONTABAN", account}});
        details({kF9, "104", kEnter, kEsc, kEsc});
        EXPECT_EQ(text(4, r, "NROBANCO"), "104");
        EXPECT_EQ(op.saw("A conta da caixa pode ser preenchida de 2 modos"), !*account);
    }
}

}  // namespace

namespace {

TEST_F(AssetDetails, InstalmentsAreKeptInDateOrder) {
    const Date march = Date::from_dmy(10, 3, 2020), april = Date::from_dmy(15, 4, 2020);
    add(20, {{"REFEREN", 2.0}, {"DATPARCE", april}, {"VALPARCE", 2.0}});
    add(20, {{"REFEREN", 3.0}, {"DATPARCE", april}, {"VALPARCE", 30.0}});
    add(20, {{"REFEREN", 2.0}, {"VALPARCE", 9.0}});
    add(20, {{"REFEREN", 2.0}, {"NOMEDEPEN", "HERDEIRO"}, {"NRODEPEN", 1.0}, {"PERCENT", 50.0}});
    add(20, {{"REFEREN", 2.0}, {"DATPARCE", march}, {"VALPARCE", 1.0}});
    tax::sort_instalments(d, 2);
    std::vector<double> values;
    for (std::uint32_t r : records(20)) values.push_back(number(20, r, "VALPARCE") + number(20, r, "PERCENT"));
    EXPECT_EQ(values, (std::vector<double>{1, 30, 2, 50, 9}));
}

}  // namespace

namespace {

// Another terminal holds the asset's record while its details form is left: the operator is
// told and chooses. Back in the form every value typed is there, and the next Esc writes them
// once the record is free; leaving instead writes nothing.
TEST_F(AssetDetails, ARecordHeldElsewhereKeepsTheDetailsFormAndWhatWasTyped) {
    const FakeTime fake_time;
    store::Table other;
    share(4, other);
    struct Case {
        const char* name;
        const char* answer;  // to "Volta ao formulário ...?"
        const char* street;  // written in the end
        std::vector<ScriptItem> to_asset;  // from the first row of the list
        std::vector<ScriptItem> escapes;   // the form's, then the list's
    };
    for (const Case& c : {Case{"back to the form", "S", "RUA DAS FLORES", {}, {kEsc, kEsc, kEsc}},
                          Case{"leaving it", "N", "", {kDown}, {kEsc, kEsc}}}) {
        SCOPED_TRACE(c.name);
        op = ScriptedOperator();
        op.answer(c.answer);
        const std::uint32_t r = asset(11);
        d.list(4).unlock();  // the append's lock
        ASSERT_TRUE(other.lock_record(r));
        // At the second Esc (the form's again, when the operator went back to it): what the
        // asset held meanwhile, and the form on the screen; then the record is freed.
        int escapes = 0;
        std::string held, screen;
        const int hook = ui.input.add_after_key_hook([&](int key) {
            if (key != kEsc || ++escapes != 2) return;
            other.go_to(r);
            held = trim(other.get("ENDEIMO").text());
            screen = ui.screen.dump();
            other.unlock();
        });
        details(cat({c.to_asset, {kF9, kEnter, "RUA DAS FLORES", kEnter}, c.escapes}));
        ui.input.remove_after_key_hook(hook);
        EXPECT_TRUE(op.saw(cp("Registro não ficou disponível")));
        EXPECT_TRUE(op.saw(cp("Os dados do bem não foram gravados")));
        EXPECT_EQ(held, "") << "nothing written while the record was held";
        EXPECT_EQ(screen.find("RUA DAS FLORES") != std::string::npos, *c.answer == 'S');
        EXPECT_EQ(text(4, r, "ENDEIMO"), c.street);
        EXPECT_EQ(text(4, r, "JA_FEZ"), *c.answer == 'S' ? "P" : "");
        EXPECT_EQ(op.unused_answers(), 0u);
        other.unlock();
    }
}

}  // namespace
