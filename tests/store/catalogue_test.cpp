// The table catalogue and the typed records. The expected layouts below are written out by hand
// from the layout descriptions, independently of tables.def, so that a slip in either shows.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/text.h"
#include "store/catalogue.h"
#include "store/records.h"

namespace tarvo::store {
namespace {

struct ExpectedField {
    const char* name;
    char type;
    int length;
    int decimals;
};

struct LayoutCase {
    int number;
    std::size_t count;
    const char* first;
    const char* last;
    std::vector<ExpectedField> fields;                           // selected fields
    std::vector<std::pair<const char*, const char*>> next;  // (a, b): b comes right after a
};

const std::vector<LayoutCase>& layout_cases() {
    static const std::vector<LayoutCase> cases = {
        {1, 176, "CPF", "NOVREG",
         {{"CPF", 'C', 11, 0}, {"I3_01", 'N', 12, 2}, {"I4_12", 'N', 12, 2}, {"I3_24", 'N', 12, 2},
          {"I3_04GCPVC", 'N', 12, 2}, {"DESPALIM", 'N', 1, 0}, {"RELDEPEN", 'C', 20, 0},
          {"Indsobre", 'C', 1, 0}, {"EndInvent", 'C', 70, 0}, {"DataParti", 'D', 8, 0},
          {"nroProces2", 'C', 25, 0}, {"Livrcarto", 'N', 7, 0}, {"NomeCarto2", 'C', 80, 0},
          {"I13_01", 'N', 12, 2}, {"I13_51", 'N', 12, 2}, {"QTD_QUOTA", 'N', 1, 0},
          {"TIPO_PF", 'C', 1, 0}, {"INDALERTA", 'N', 2, 0}, {"CAL_AUTO", 'N', 1, 0},
          {"SO_REC", 'L', 1, 0}, {"NOVREG", 'L', 1, 0}},
         {{"CPF", "I3_01"}, {"I3_01", "I4_01"}, {"I4_01", "I3_02"}, {"I4_12", "I3_13"},
          {"I3_23", "I3_24"}, {"I3_24", "I3_04GCPV"}, {"Meeiro", "I13_01"}, {"I13_51", "IR_EXTER"},
          {"SO_REC", "NOVREG"}}},
        {2, 81, "CPF", "I1_612",
         {{"I1_2", 'C', 60, 0}, {"I1_3", 'C', 18, 0}, {"DT_LC", 'D', 8, 0}, {"I1_21", 'N', 5, 1},
          {"I1_22", 'C', 11, 0}, {"I1_35", 'C', 50, 0}, {"I1_36", 'C', 2, 0}, {"I1_41", 'C', 1, 0},
          {"NEW1", 'L', 1, 0}, {"I1_401", 'N', 12, 2}, {"I1_612", 'N', 12, 2}},
         {{"I1_11", "I1_12"}, {"I1_20", "I1_21"}, {"I1_34", "I1_35"}, {"NEW1", "I1_401"},
          {"I1_401", "I1_501"}, {"I1_501", "I1_601"}, {"I1_601", "I1_402"}, {"I1_512", "I1_612"}}},
        {3, 10, "CPF", "PERCENT",
         {{"NOMEDEPEN", 'C', 41, 0}, {"CODIDEPEN", 'N', 3, 0}, {"DATADEPEN", 'D', 8, 0},
          {"CPFHERDE", 'C', 18, 0}, {"PERCENT", 'N', 6, 2}},
         {}},
        {4, 41, "CPF", "PERCENT",
         {{"I7_0", 'N', 4, 0}, {"I7_2", 'C', 512, 0}, {"I7_10", 'C', 1, 0}, {"AREAIMO", 'N', 9, 1},
          {"DATA_IMO", 'D', 8, 0}, {"CONTABAN", 'C', 13, 0}, {"FLAG1", 'L', 1, 0}},
         {{"I7_10", "ENDEIMO"}, {"DVBAN", "JA_FEZ"}}},
        {5, 9, "CPF", "I8_7", {{"I8_2", 'C', 512, 0}, {"I8_5", 'N', 3, 0}}, {}},
        {6, 20, "CPF", "I6_412",
         {{"I6_3", 'N', 2, 0}, {"I6_8", 'N', 12, 2}, {"I6_401", 'N', 14, 2}, {"I6_412", 'N', 14, 2}},
         {{"I6_6", "I6_8"}, {"I6_8", "I6_401"}}},
        {7, 210, "CPF", "VAL_A3112",
         {{"CPFNOME", 'C', 250, 0}, {"PER_TRI", 'N', 10, 6}, {"ESPC_BEM", 'C', 152, 0},
          {"IND_ALI", 'N', 11, 4}, {"FR1", 'N', 18, 8}, {"NEW", 'L', 1, 0}, {"DATA_PAR", 'D', 8, 0},
          {"CM_PONDER", 'N', 15, 6}, {"MOV_ACAO", 'N', 9, 0}, {"DIA_REC01", 'N', 2, 0},
          {"VAL_USA07", 'N', 10, 4}, {"VAL_A3112", 'N', 12, 2}},
         {{"MOV_ACAO", "REC_MES01"}, {"REC_MES01", "VAL_TRI01"}, {"VAL_USA01", "VAL_COR01"},
          {"VAL_A3101", "REC_MES02"}, {"VAL_COR12", "VAL_A3112"}}},
        {8, 23, "CPF", "LOTE",
         {{"PER_RED1", 'N', 11, 8}, {"PER_CUST", 'N', 12, 6}, {"CMED_COEF", 'N', 18, 4},
          {"LOTE", 'C', 17, 0}},
         {}},
        {9, 114, "CPF", "HORAFIM",
         {{"NOMECONTR", 'C', 53, 0}, {"EMAIL", 'C', 90, 0}, {"OCUPACAO", 'C', 69, 0},
          {"VALIDSENA", 'D', 8, 0}, {"ESTATUS", 'N', 2, 0}, {"INDGAS", 'N', 6, 2},
          {"I13_1C", 'N', 12, 2}, {"NUSUAT", 'C', 2, 0}, {"NOMEAG", 'C', 22, 0},
          {"HORAFIM", 'C', 8, 0}},
         {{"IMPPGRE", "I13_20"}, {"QTD_QUOTA", "I13_1C"}, {"DIVPG_BR", "NOMEAG"}}},
        {10, 5, "CPF", "DESCRITEM", {{"CODDESP", 'N', 3, 0}, {"VALODESP", 'N', 12, 2}}, {}},
        {11, 9, "CPF", "COLUN", {{"OBSERV", 'C', 75, 0}, {"CODERR", 'N', 2, 0}}, {}},
        {12, 93, "CPF", "I2_713",
         {{"CPFdepen", 'C', 11, 0}, {"I2_101", 'N', 12, 2}, {"I2_713", 'N', 12, 2}},
         {{"CPFdepen", "I2_101"}, {"I2_101", "I2_201"}, {"I2_701", "I2_102"}, {"I2_613", "I2_713"}}},
        {13, 11, "CPF", "DESCRI",
         {{"CDCONTA", 'C', 4, 0}, {"VALODESP", 'N', 13, 2}, {"LANCADO", 'L', 1, 0}}, {}},
        {14, 3, "CPF", "PREJUIZO", {{"DESCRICAO", 'C', 40, 0}}, {}},
        {15, 72, "CPF", "FONE_CONT",
         {{"I3_01OR", 'N', 12, 2}, {"I3_12OD", 'N', 12, 2}, {"I4R_07", 'N', 12, 2},
          {"OPT_20E", 'C', 1, 0}, {"I7_1A", 'N', 6, 0}, {"I7_5V1", 'N', 6, 0}, {"I7_V1", 'C', 22, 0},
          {"SO_TOTAL", 'L', 1, 0}, {"EMAIL_CONT", 'C', 80, 0}},
         {{"ATV_BRASIL", "I3_01OR"}, {"I3_01OR", "I3_01OD"}, {"I3_01OD", "I3_02OR"},
          {"I3_12OD", "I4R_01"}, {"I6_10", "OPT_20"}, {"I7_1V1", "I7_2A"}, {"I7_5V1", "I7_V1"}}},
        {16, 32, "CPF", "FLAG1",
         {{"I2R_02", 'N', 9, 2}, {"VALUSE", 'N', 7, 2}, {"CODM_IMR", 'C', 7, 0},
          {"CEP_IMR", 'N', 8, 0}}, {}},
        {17, 9, "CPF", "I8R_4", {{"I8R_1", 'C', 512, 0}}, {}},
        {18, 9, "CPF", "I9R_5", {{"I9R_0", 'N', 4, 0}}, {{"I9R_0", "ITEM"}}},
        {19, 12, "CPF", "NUM_DOC", {{"VALOR", 'N', 14, 2}, {"DT_LC", 'D', 8, 0}}, {}},
        {20, 36, "CPF", "NROBANCO",
         {{"DESCRBEM", 'C', 512, 0}, {"PARCELAN", 'L', 1, 0}, {"AREAIMO", 'N', 9, 1}}, {}},
        {21, 8, "CPF", "PAIS_CTA", {{"NRO_CONTA", 'N', 16, 0}, {"NOM_BANCO", 'C', 30, 0}}, {}},
        {42, 37, "NRO_TERM", "OPCFIM",
         {{"dirtrab", 'C', 80, 0}, {"queimp", 'N', 2, 0}, {"mosCPF", 'C', 1, 0},
          {"ULTBACK", 'D', 8, 0}, {"NOMEAG", 'C', 22, 0}, {"OPCFIM", 'N', 1, 0}},
         {}},
        {43, 33, "VCTO1", "STATRAVA",
         {{"VCTO8", 'D', 8, 0}, {"VAL_MIN", 'N', 8, 2}, {"VAL_DOLAR", 'N', 8, 4},
          {"BOL_NOSNRO", 'N', 8, 0}, {"SER_SMTP", 'C', 47, 0}, {"SEN_USUA", 'C', 19, 0}},
         {{"VCTO8", "VAL_SEG"}}},
        {44, 8, "CPF", "CORRIGI", {{"NASCIMENTO", 'D', 8, 0}}, {}},
        {50, 2, "SELEC", "DIRETOR", {{"DIRETOR", 'C', 80, 0}}, {}},
        {52, 2, "DESCRICAO", "CODIGO", {{"DESCRICAO", 'C', 512, 0}}, {}},
        {53, 3, "NOME", "CODIGO", {{"CGCCPF", 'C', 18, 0}}, {}},
        {54, 4, "coderr", "PAGINA", {{"DESCRI", 'C', 60, 0}, {"GRAU", 'N', 1, 0}}, {}},
        {56, 18, "NRO_TERM", "COR_ENCH_C",
         {{"COR_TEL1", 'N', 3, 0}, {"COR_ENCHE", 'N', 3, 0}, {"COR_1_CLI", 'C', 10, 0}},
         {{"COR_ESCOL", "COR_ENCHE"}, {"COR_ENCHE", "COR_1_CLI"}}},
        {57, 5, "NRO_TERM", "SEQ1", {{"IPADRAO", 'C', 60, 0}}, {}},
        {63, 29, "CPF", "QTDMES", {{"NOMECONTR", 'C', 47, 0}, {"QTDMES", 'N', 5, 1}}, {}},
        {67, 6, "NRODOCUM", "CPFSAC", {{"NOSSONRO", 'N', 8, 0}, {"DATADOC", 'D', 8, 0}}, {}},
        {68, 4, "DESCRICAO", "PERCRECE", {{"PERCDESP", 'N', 9, 2}}, {}},
        {70, 6, "CPF", "IMPRE", {{"NOMEARQ", 'C', 80, 0}}, {}},
        {72, 5, "NOMEAG", "AVISAG", {{"HORAG", 'C', 5, 0}, {"AVISAG", 'L', 1, 0}}, {}},
        {73, 7, "NOMEAG", "TEMUSO", {{"DATAUSO", 'D', 8, 0}}, {}},
        {74, 2, "NOME", "CGCCPF", {}, {}},
        {77, 6, "NOME", "DVBAN", {{"I7_5", 'N', 3, 0}}, {}},
        {78, 30, "CPF", "CPF_CNPJ",
         {{"I7_3", 'C', 14, 0}, {"DATA_IMO", 'C', 10, 0}, {"AREAIMO", 'C', 10, 0}}, {}},
        {80, 18, "CPF", "VALIRPF",
         {{"ANOBASE", 'C', 4, 0}, {"RESULTAD", 'N', 1, 0}, {"ALIQEFET", 'N', 5, 2}},
         {{"TOTIMPOS", "TOTRTRIB"}, {"TOTRTRIB", "TOTRISEN"}, {"TOTRISEN", "TOTRTRIE"},
          {"TOTRTRIE", "TOTPAGTO"}}},
    };
    return cases;
}

void check_layout(const LayoutCase& c) {
    SCOPED_TRACE("table " + std::to_string(c.number));
    const TableDef* t = find_table(c.number);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fields.size(), c.count);
    ASSERT_FALSE(t->fields.empty());
    EXPECT_EQ(t->fields.front().name, c.first);
    EXPECT_EQ(t->fields.back().name, c.last);
    for (const ExpectedField& f : c.fields) {
        const FieldDef* d = t->field(f.name);
        EXPECT_NE(d, nullptr) << f.name;
        if (d == nullptr) continue;
        EXPECT_EQ(d->name, f.name) << "the catalogue keeps the written case";
        EXPECT_EQ(char(d->type), f.type) << f.name;
        EXPECT_EQ(d->length, f.length) << f.name;
        EXPECT_EQ(d->decimals, f.decimals) << f.name;
    }
    for (auto [a, b] : c.next) {
        auto pa = t->field_position(a);
        auto pb = t->field_position(b);
        EXPECT_TRUE(pa && pb) << a << " " << b;
        if (pa && pb) {
            EXPECT_EQ(*pa + 1, *pb) << b << " should follow " << a;
        }
    }
}

TEST(CatalogueLayouts, MatchTheWrittenLayouts) {
    for (const LayoutCase& c : layout_cases()) check_layout(c);
}

TEST(CatalogueLayouts, EveryTableIsThere) {
    std::set<int> numbers;
    for (const TableDef& t : all_tables()) EXPECT_TRUE(numbers.insert(t.number).second) << t.number;
    std::set<int> expected;
    for (int n = 1; n <= 21; ++n) expected.insert(n);
    for (int n : {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
                  62, 63, 64, 65, 66, 67, 68, 69, 70, 72, 73, 74, 75, 76, 77, 78, 80, 94})
        expected.insert(n);
    EXPECT_EQ(numbers, expected);
    for (int n = 22; n <= 41; ++n) EXPECT_EQ(find_table(n), nullptr) << n;
}

// Field names: at most 10 characters (dBASE), letters, digits and "_", unique ignoring case.
TEST(CatalogueLayouts, FieldNamesFitDbase) {
    for (const TableDef& t : all_tables()) {
        std::set<std::string> seen;
        EXPECT_FALSE(t.fields.empty()) << t.number;
        for (const FieldDef& f : t.fields) {
            EXPECT_GE(f.name.size(), 1u);
            EXPECT_LE(f.name.size(), 10u) << t.number << " " << f.name;
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(f.name[0]))) << f.name;
            for (char ch : f.name)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << f.name;
            EXPECT_TRUE(seen.insert(UPPER(f.name)).second) << t.number << " twice: " << f.name;
            switch (f.type) {
                case FieldType::Date: EXPECT_EQ(f.length, 8) << f.name; break;
                case FieldType::Logical: EXPECT_EQ(f.length, 1) << f.name; break;
                case FieldType::Memo: EXPECT_EQ(f.length, 10) << f.name; break;
                case FieldType::Character: EXPECT_LE(f.length, 512) << f.name; break;
                case FieldType::Numeric:
                    EXPECT_LE(f.length, 20) << f.name;
                    if (f.decimals > 0) {
                        EXPECT_LE(f.decimals, f.length - 2) << f.name;
                    }
                    break;
            }
            if (f.type != FieldType::Numeric) {
                EXPECT_EQ(f.decimals, 0) << f.name;
            }
        }
        EXPECT_LT(t.record_length(), 65536u) << t.number;
    }
}

// A small parser of the key-expression subset: field names joined by "+", and UPPER(x),
// DTOS(x), DTOC(x), STR(x[,n[,n]]), STRZERO(x,n[,n]). Collects the field names it meets.
class KeyParser {
public:
    explicit KeyParser(std::string_view s) : s_(s) {}
    bool parse(std::vector<std::string>& names) {
        names_ = &names;
        if (!expr()) return false;
        skip();
        return pos_ == s_.size();
    }

private:
    void skip() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    bool eat(char c) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::string word() {
        skip();
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }
    bool number() {
        std::string w = word();
        if (w.empty()) return false;
        for (char c : w)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    }
    bool term() {
        std::string w = word();
        if (w.empty() || std::isdigit(static_cast<unsigned char>(w[0]))) return false;
        std::string fn = UPPER(w);
        skip();
        if (pos_ < s_.size() && s_[pos_] == '(') {
            ++pos_;
            if (fn != "UPPER" && fn != "STR" && fn != "STRZERO" && fn != "DTOS" && fn != "DTOC")
                return false;
            if (!expr()) return false;
            int extra = 0;
            while (eat(',')) {
                if (!number()) return false;
                ++extra;
            }
            if ((fn == "UPPER" || fn == "DTOS" || fn == "DTOC") && extra != 0) return false;
            if (fn == "STR" && extra > 2) return false;
            if (fn == "STRZERO" && (extra < 1 || extra > 2)) return false;
            return eat(')');
        }
        names_->push_back(w);
        return true;
    }
    bool expr() {
        if (!term()) return false;
        while (eat('+'))
            if (!term()) return false;
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<std::string>* names_ = nullptr;
};

TEST(CatalogueKeys, EveryKeyParsesOverItsTablesFields) {
    for (const TableDef& t : all_tables()) {
        std::vector<std::string> keys;
        for (const IndexDef& i : t.indexes) keys.push_back(i.key);
        if (t.has_working_copy()) keys.push_back(t.work_index);
        for (const std::string& key : keys) {
            std::vector<std::string> names;
            EXPECT_TRUE(KeyParser(key).parse(names)) << t.number << ": " << key;
            EXPECT_FALSE(names.empty()) << t.number << ": " << key;
            for (const std::string& n : names) EXPECT_NE(t.field(n), nullptr) << t.number << ": " << key;
        }
    }
}

TEST(CatalogueKeys, ParserRejectsMalformedKeys) {
    for (const char* bad : {"", "CPF+", "UPPER(CPF", "STRZERO(BEM_NRO)", "LEFT(CPF,3)", "CPF NOME",
                            "DTOS(DT_LC,2)", "+CPF", "STR(I7_0,4,2,1)"}) {
        std::vector<std::string> names;
        EXPECT_FALSE(KeyParser(bad).parse(names)) << bad;
    }
}

struct IndexCase {
    int number;
    std::string table_file;                                  // as opened
    std::vector<std::pair<std::string, std::string>> index;  // key, index file
    std::string work_index;
};

TEST(CatalogueKeys, IndexKeysAndFiles) {
    const std::vector<IndexCase> cases = {
        {1, "IMP0121", {{"CPF", "IMP0121"}}, "cpf"},
        {4, "IMP0421", {{"CPF+str(I7_0,4)", "IMP0421"}}, "str(I7_0)"},
        {5, "IMP0521", {{"CPF+STR(I8_0,4)", "IMP0521"}}, "str(I8_0)"},
        {6, "IMP0621", {{"CPF+str(I6_3,2)", "IMP0621"}}, "cpf"},
        {7, "IMP0721", {{"CPF", "IMP0721"}}, "STRZERO(BEM_NRO,2)+STRZERO(RVAR_NRO,2)+DAY_TRADE"},
        {8, "IMP0821", {{"CPF", "IMP0821"}}, "BEM_NRO"},
        {9, "IMP0921", {{"CPF", "IMP0921"}, {"UPPER(NOMECONTR)", "IMP0921B"}, {"ESTATUS", "IMP0921C"}}, "cpf"},
        {10, "IMP1021", {{"CPF", "IMP1021"}}, "coddesp"},
        {11, "IMP1121", {{"CPF", "IMP1121"}}, "codERR"},
        {13, "IMP1321", {{"CPF", "IMP1321"}}, ""},
        {15, "IMP1521", {{"CPF+ATV_BRASIL", "IMP1521"}}, "cpf+ATV_BRASIL"},
        {16, "IMP1621", {{"CPF+ATV_BRASIL", "IMP1621"}}, "cpf+ATV_BRASIL"},
        {17, "IMP1721", {{"CPF+ATV_BRASIL", "IMP1721"}}, "I8R_0"},
        {18, "IMP1821", {{"CPF+ATV_BRASIL", "IMP1821"}}, "I9R_0"},
        {19, "IMP1921", {{"CPF+ATV_BRASIL+DTOS(DT_LC)", "IMP1921"}}, "cpf"},
        {20, "IMP2021", {{"CPF", "IMP2021"}, {"CPF+CPFHERDE", "IMP2021B"}}, "cpf"},
        {21, "IMP2121", {{"CPF", "IMP2121"}, {"NOM_BANCO", "IMP2121B"}}, "cpf"},
        {42, "CONFIG", {{"NRO_TERM", "CONFIG"}}, ""},
        {43, "DEFINE", {}, ""},
        {44, "IMPCORRIG", {{"CPF", "IMPCORRIG"}, {"UPPER(NOMECONTR)", "IMPCORRIGB"}}, ""},
        {45, "HELPTXT", {{"UPPER(NOME)", "HELPTXT"}}, ""},
        {50, "DIRET07", {{"upper(DIRETOR)", "DIRET07"}}, ""},
        {51, "UFIRM", {{"ANOMES", "UFIRM"}}, ""},
        {55, "BANCOS", {{"NUMBAN", "BANCOS"}, {"upper(NOMEBAN)", "BANCOSB"}, {"CNPJBAN", "BANCOSC"}}, ""},
        {58, "OCUPACAO", {{"CDPRO", "OCUPACAO"}, {"upper(OCUPACAO)", "OCUPACAB"}}, ""},
        {59, "CODNATUR", {{"CODAT", "CODNATUR"}, {"UPPER(DESCRAT)", "CODNATB"}}, ""},
        {61, "TABEMBA", {{"CD_EX", "TABEMBA"}}, ""},
        {64, "TABMUNI", {{"UPPER(NOMEMUNI+UNIFED)", "TABMUNI"}}, ""},
        {94, "TAB_MUNI", {{"UPPER(NOMEMUNI+UNIFED)", "TAB_MUNI"}}, ""},
        {65, "TABLOGR", {{"upper(nomelogra)", "TABLOGR"}}, ""},
        {66, "STATUS", {{"cod", "STATUS"}}, ""},
        {68, "DETALH07", {}, ""},
        {70, "LISNOME", {{"NOMECONTR", "LISNOME"}, {"CPF", "LISNOMEB"}}, ""},
        {72, "AGENDA", {{"NOMEAG", "AGENDA"}, {"HORAG+DTOC(DATAG)", "AGENDAB"}, {"ANOTAG", "AGENDAC"}}, ""},
        {73, "USOLOG", {{"NOMEAG", "USOLOG"}, {"CPF", "USOLOGB"}}, ""},
        {75, "ECACIDAD", {{"NOME", "ECACIDAD"}}, ""},
        {75, "IDOCIDAD", {{"NOME", "IDOCIDAD"}}, ""},
        {76, "PRINTS", {}, ""},
        {77, "AuxBanco", {{"CNPJ", "AuxBanco"}, {"NOME", "AuxBancoB"}}, ""},
        {80, "ULTANOS", {{"CPF+ANOBASE", "ULTANOS"}}, ""},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.table_file);
        const TableDef* t = find_table(c.number);
        ASSERT_NE(t, nullptr);
        if (c.table_file != "IDOCIDAD") {
            EXPECT_EQ(table_file(*t, "07"), c.table_file);
        }
        ASSERT_EQ(t->indexes.size(), c.index.size());
        for (std::size_t i = 0; i < c.index.size(); ++i) {
            EXPECT_EQ(t->indexes[i].key, c.index[i].first);
            EXPECT_EQ(index_file(*t, i, c.table_file), c.index[i].second);
        }
        EXPECT_EQ(t->work_index, c.work_index);
    }
}

TEST(CatalogueKeys, TemporaryIndexesOnlyOnTheMunicipalityTables) {
    for (const TableDef& t : all_tables())
        for (const IndexDef& i : t.indexes)
            EXPECT_EQ(i.temporary, t.number == 64 || t.number == 94) << t.number;
}

TEST(CatalogueTables, FoldersAndWorkingCopies) {
    for (const TableDef& t : all_tables()) {
        bool per_declaration = t.number <= 21;
        EXPECT_EQ(t.per_declaration(), per_declaration) << t.number;
        EXPECT_EQ(t.has_working_copy(), per_declaration && t.number != 13) << t.number;
        if (per_declaration) {
            EXPECT_EQ(t.fields.front().name, "CPF") << t.number;
            EXPECT_EQ(t.indexes.front().key.substr(0, 3), "CPF") << t.number;
        }
    }
    for (int n : {45, 46, 47, 48, 49, 51, 54, 55, 58, 59, 60, 61, 62, 64, 65, 66, 69, 75, 76, 94}) {
        EXPECT_EQ(find_table(n)->folder, Folder::Shipped) << n;
        EXPECT_FALSE(find_table(n)->created_by_program()) << n;
    }
    for (int n : {42, 43, 44, 52, 53, 56, 57, 63, 67, 70, 72, 73, 74, 77, 78, 80}) {
        EXPECT_EQ(find_table(n)->folder, Folder::Installation) << n;
        EXPECT_TRUE(find_table(n)->created_by_program()) << n;
    }
    EXPECT_EQ(find_table(50)->folder, Folder::PerTerminal);
    EXPECT_EQ(find_table(68)->folder, Folder::PerTerminal);
}

TEST(CatalogueTables, SharedLayouts) {
    const TableDef* muni = find_table(64);
    const TableDef* muni2 = find_table(94);
    EXPECT_EQ(muni2->file, "TAB_MUNI");
    EXPECT_EQ(muni2->ident, "TabMuni2");
    EXPECT_EQ(muni2->fields, muni->fields);
    EXPECT_EQ(muni2->indexes, muni->indexes);
    EXPECT_TRUE(muni2->field("nromuni"));

    const TableDef* funds = find_table(75);
    EXPECT_EQ(funds->file, "ECACIDAD");
    EXPECT_EQ(funds->alt_files, std::vector<std::string>{"IDOCIDAD"});
}

TEST(CatalogueNames, DeclarationAndWorkingCopyFiles) {
    EXPECT_EQ(declaration_file(9), "IMP0921");
    EXPECT_EQ(declaration_file(21), "IMP2121");
    EXPECT_EQ(declaration_file(1, "20"), "IMP0120");
    EXPECT_EQ(declaration_file(0), "");
    EXPECT_EQ(declaration_file(22), "");
    EXPECT_EQ(working_copy_file(9, "07"), "TMP_0907");
    EXPECT_EQ(working_copy_file(13, "00"), "TMP_1300");
    EXPECT_EQ(working_copy_file(42, "00"), "");
    EXPECT_EQ(table_file(*find_table(9), "07", "20"), "IMP0920");
    EXPECT_EQ(table_file(*find_table(42), "07"), "CONFIG");
}

TEST(CatalogueNames, FindByFileName) {
    struct Case {
        const char* name;
        int number;  // 0 = not found
        Role role;
        const char* suffix;
    };
    const Case cases[] = {
        {"IMP0921", 9, Role::Table, "21"},
        {"imp0921.dbf", 9, Role::Table, "21"},
        {"/data/clientes/IMP2120.DBF", 21, Role::Table, "20"},
        {"IMP09", 9, Role::Table, ""},
        {"IMPCORRIG", 44, Role::Table, ""},
        {"liserro", 54, Role::Table, ""},
        {"LisErro.dbf", 54, Role::Table, ""},
        {"DIRET07", 50, Role::Table, "07"},
        {"detalh99.DBF", 68, Role::Table, "99"},
        {"TMP_0907", 9, Role::WorkingCopy, "07"},
        {"tmp_0100.dbf", 1, Role::WorkingCopy, "00"},
        {"TMP_1307", 13, Role::WorkingCopy, "07"},
        {"IDOCIDAD", 75, Role::Table, ""},
        {"ECACIDAD.DBF", 75, Role::Table, ""},
        {"TAB_MUNI", 94, Role::Table, ""},
        {"TABMUNI", 64, Role::Table, ""},
        {"IMP0921X", 0, Role::Table, ""},
        {"IMP092", 0, Role::Table, ""},
        {"TMP_4207", 0, Role::Table, ""},
        {"TMP_09", 0, Role::Table, ""},
        {"DIRET", 50, Role::Table, ""},
        {"CONFIG07", 0, Role::Table, ""},
        {"", 0, Role::Table, ""},
        {".dbf", 0, Role::Table, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = find_table_by_file(c.name);
        if (c.number == 0) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->table->number, c.number);
        EXPECT_EQ(m->role, c.role);
        EXPECT_EQ(m->suffix, c.suffix);
    }
}

TEST(CatalogueNames, WorkAreas) {
    EXPECT_EQ(work_area_of(1), (WorkArea{1, Role::Table}));
    EXPECT_EQ(work_area_of(21), (WorkArea{21, Role::Table}));
    EXPECT_EQ(work_area_of(22), (WorkArea{2, Role::WorkingCopy}));
    EXPECT_EQ(work_area_of(29), (WorkArea{9, Role::WorkingCopy}));
    EXPECT_EQ(work_area_of(33), (WorkArea{13, Role::WorkingCopy}));
    EXPECT_EQ(work_area_of(41), (WorkArea{21, Role::WorkingCopy}));
    EXPECT_EQ(work_area_of(42), (WorkArea{42, Role::Table}));
    EXPECT_EQ(work_area_of(94), (WorkArea{94, Role::Table}));
    EXPECT_FALSE(work_area_of(0).has_value());
    EXPECT_FALSE(work_area_of(71).has_value());
    EXPECT_FALSE(work_area_of(95).has_value());
}

TEST(CatalogueNames, FieldLookupIgnoresCase) {
    const TableDef* t = find_table(1);
    EXPECT_EQ(t->field_position("CPF"), std::optional<std::size_t>(0));
    EXPECT_EQ(t->field_position("i3_01"), std::optional<std::size_t>(1));
    EXPECT_EQ(t->field_position("INDSOBRE"), t->field_position("Indsobre"));
    EXPECT_EQ(t->field("indsobre")->name, "Indsobre");
    EXPECT_FALSE(t->field_position("I13_52").has_value());
    EXPECT_FALSE(t->field_position("").has_value());
    EXPECT_EQ(find_table_by_ident("imp09")->number, 9);
    EXPECT_EQ(find_table_by_ident("Nothing"), nullptr);
    // The deletion flag plus 11 + 12 + 1 bytes.
    EXPECT_EQ(find_table(14)->record_length(), 1u + 11 + 40 + 12);
}

// Typed records: the generated member tables match the catalogue, and name lookup works on each.
template <class R>
void check_record(int number) {
    SCOPED_TRACE("record of table " + std::to_string(number));
    const TableDef* t = find_table(number);
    ASSERT_NE(t, nullptr);
    auto fields = R::fields();
    ASSERT_EQ(fields.size(), t->fields.size());
    R rec;
    std::vector<Value> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, t->fields[i].name);
        EXPECT_EQ(fields[i].type, t->fields[i].type);
        int set_members = (fields[i].text != nullptr) + (fields[i].number != nullptr) +
                          (fields[i].date != nullptr) + (fields[i].logical != nullptr);
        EXPECT_EQ(set_members, 1) << fields[i].name;
        // A distinct value per field, so that a field read through the wrong member shows.
        Value v;
        switch (t->fields[i].type) {
            case FieldType::Character:
            case FieldType::Memo: v = Value("v" + std::to_string(i)); break;
            case FieldType::Numeric: v = Value(double(i) + 0.25); break;
            case FieldType::Date: v = Value(Date::from_dmy(1, 1, 2000) + int(i)); break;
            case FieldType::Logical: v = Value(i % 2 == 0); break;
        }
        EXPECT_TRUE(rec.set(UPPER(t->fields[i].name), v)) << fields[i].name;
        values.push_back(v);
    }
    EXPECT_EQ(rec.to_values(), values);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(rec.get(t->fields[i].name), values[i]) << fields[i].name;
        EXPECT_TRUE(rec.has(t->fields[i].name));
    }
    R copy;
    EXPECT_TRUE(copy.from_values(values));
    EXPECT_EQ(copy.to_values(), values);
}

TEST(TypedRecords, EveryLayoutRoundTripsByName) {
#define TABLE(number, ident, file, folder) check_record<ident##Record>(number);
#define TABLE_AS(number, ident, file, folder, layout) check_record<ident##Record>(number);
#include "store/tables.def"
}

TEST(TypedRecords, MembersAreNamedLikeTheFields) {
    Imp01Record r;
    r.I13_01 = 1234.56;
    r.Indsobre = "S";
    r.DataParti = Date::from_dmy(5, 3, 2020);
    r.NOVREG = true;
    EXPECT_EQ(r.get("i13_01"), Value(1234.56));
    EXPECT_EQ(r.get("INDSOBRE"), Value("S"));
    EXPECT_EQ(r.get("dataparti"), Value(Date::from_dmy(5, 3, 2020)));
    EXPECT_EQ(r.get("NovReg"), Value(true));

    ConfigRecord c;
    EXPECT_TRUE(c.set("DIRTRAB", Value("/tmp/trab")));
    EXPECT_EQ(c.dirtrab, "/tmp/trab");
    EXPECT_TRUE(c.set("opcfim", Value(1)));
    EXPECT_EQ(c.OPCFIM, 1.0);

    Imp12Record g;
    EXPECT_TRUE(g.set("cpfDEPEN", Value("12345678909")));
    EXPECT_EQ(g.CPFdepen, "12345678909");

    HelpTxtRecord h;
    EXPECT_TRUE(h.set("TEXTO", Value("linha 1\r\nlinha 2")));
    EXPECT_EQ(h.TEXTO, "linha 1\r\nlinha 2");

    // Iteration in layout order through the member table.
    auto fields = Imp01Record::fields();
    EXPECT_STREQ(fields[1].name, "I3_01");
    EXPECT_STREQ(fields[2].name, "I4_01");
    r.*(fields[2].number) = 7.5;
    EXPECT_EQ(r.I4_01, 7.5);

    static_assert(std::is_same_v<TabMuni2Record, TabMuniRecord>);
}

TEST(TypedRecords, BadNamesAndTypesAreRefused) {
    Imp01Record r;
    r.CPF = "12345678909";
    r.I13_01 = 10;
    const std::vector<Value> before = r.to_values();

    EXPECT_FALSE(r.set("I13_52", Value(1.0)));
    EXPECT_FALSE(r.set("", Value("x")));
    EXPECT_FALSE(r.set("CPF ", Value("x")));
    EXPECT_FALSE(r.has("I13_52"));
    EXPECT_EQ(r.get("I13_52"), Value());
    // A value of another type does not fit the field.
    EXPECT_FALSE(r.set("CPF", Value(1.0)));
    EXPECT_FALSE(r.set("I13_01", Value("10")));
    EXPECT_FALSE(r.set("DataParti", Value("01/01/2020")));
    EXPECT_FALSE(r.set("NOVREG", Value(1.0)));
    EXPECT_EQ(r.to_values(), before);

    // Whole-record assignment checks count and every type before changing anything.
    std::vector<Value> short_list(before.begin(), before.end() - 1);
    EXPECT_FALSE(r.from_values(short_list));
    std::vector<Value> wrong = before;
    wrong.front() = Value("98765432100");
    wrong.back() = Value("T");  // NOVREG is logical
    EXPECT_FALSE(r.from_values(wrong));
    EXPECT_EQ(r.to_values(), before);
}

TEST(TypedRecords, DefaultRecordIsEmpty) {
    Imp07Record r;
    for (const Value& v : r.to_values()) {
        if (v.is_text()) EXPECT_EQ(v.text(), "");
        else if (v.is_number()) EXPECT_EQ(v.number(), 0.0);
        else if (v.is_date()) EXPECT_TRUE(v.date().empty());
        else EXPECT_FALSE(v.logical());
    }
}

}  // namespace
}  // namespace tarvo::store
