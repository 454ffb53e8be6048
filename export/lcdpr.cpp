#include "export/lcdpr.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "export/export.h"
#include "export/files.h"
#include "model/declaration.h"
#include "model/lcdpr_layout.h"
#include "store/names.h"
#include "store/table.h"
#include "model/list_scan.h"
#include "store/open_table.h"

namespace tarvo::exporter {
namespace {

using lcdpr::RecordOut;

// Texts as the book writes them: folded to plain letters, trimmed.
std::string plain(const std::string& s) { return trim(CONVCAR(trim(s))); }
std::string digits(const std::string& s) { return trim(TIRA_PONTO(s)); }
std::string date_text(Date d) { return d.empty() ? std::string() : STRZERO(d.day(), 2) + STRZERO(d.month(), 2) + STRZERO(d.year(), 4); }
std::string zeros(double v, int width) { return STRZERO(std::max(0.0, v), width); }

// The seven-digit code of a municipality by its name and state (the municipality tables);
// empty when neither has it.
std::string municipality_code(store::Access& access, const std::string& name, const std::string& uf) {
    const std::string n = UPPER(trim(name)), u = UPPER(trim(uf));
    if (n.empty()) return {};
    for (int number : {64, 94}) {
        store::OpenTable t(access, number);
        if (!t) continue;
        store::Table& table = *t.get();
        for (table.go_top(); !table.eof(); table.skip())
            if (UPPER(trim(table.get("NOMEMUNI").text())) == n && UPPER(trim(table.get("UNIFED").text())) == u)
                return trim(table.get("CODCID").text());
    }
    return {};
}

// The book's lines as they are made, with the failure that stops it.
struct Book {
    Operator& op;
    std::vector<std::string> lines;
    void add(const RecordOut& r) { lines.push_back(r.line()); }
    bool missing(const std::string& text) {
        op.error(text);
        return false;
    }
};

struct Row {
    std::map<std::string, Value> v;
    std::string text(const char* f) const { return trim(v.at(f).text()); }
    double number(const char* f) const { return v.at(f).number(); }
    Date date(const char* f) const { return v.at(f).date(); }
};

// The rows of working copy `n` of the activity in Brazil, in the list's order.
std::vector<Row> brazil_rows(Declaration& d, int n) {
    std::vector<Row> out;
    model::for_each_record(d, n, [&](store::Table& t) {
        if (UPPER(trim(t.get("ATV_BRASIL").text())) == "N") return;
        Row r;
        for (std::size_t i = 0; i < t.field_count(); ++i) r.v[UPPER(t.field(i).name)] = t.get(t.field(i).name);
        out.push_back(std::move(r));
    });
    return out;
}

bool opening(Declaration& d, Book& b) {
    const store::Imp01Record& s = d.sum;
    std::string situation = "0";
    Date special;
    if (UPPER(trim(s.DecFinal)) == "S") {
        situation = "2";
        special = UPPER(trim(s.DecJudi)) == "S" ? s.DataParti : s.DataLavra;
    } else if (UPPER(trim(s.DecSaida)) == "S") {
        situation = "3";
        special = s.DataSaida;
    }
    const std::string year = std::to_string(year::NANOANTER);
    RecordOut r("0000");
    r.set("NOME_ESC", "LCDPR").set("COD_VER", "0013").set("CPF", digits(d.reg.CPF)).set("NOME", plain(d.reg.NOMECONTR));
    r.set("IND_SIT_INI_PER", "0").set("SIT_ESPECIAL", situation).set("DT_SIT_ESP", date_text(special));
    r.set("DT_INI", "0101" + year).set("DT_FIN", special.empty() ? "3112" + year : date_text(special));
    b.add(r);
    b.add(RecordOut("0010").set("FORMA_APUR", UPPER(trim(d.rural.OPT_20)) == "S" ? "2" : "1"));
    return true;
}

bool address(Declaration& d, Book& b) {
    const store::Imp09Record& g = d.reg;
    const std::string city = municipality_code(d.access, g.MUNICIPIO, g.UF);
    if (city.empty()) return b.missing(cp("Cidade não encontrada! Verifique o nome"));
    if (trim(g.EMAIL).empty()) return b.missing(cp("O e-mail é um campo obrigatório! Preenche-o e refaça esse Arquivo"));
    RecordOut r("0030");
    r.set("ENDERECO", plain(trim(g.TIPOEND) + " " + trim(g.ENDERECO))).set("NUM", plain(g.NUMERO)).set("COMPL", plain(g.COMPLEM));
    r.set("BAIRRO", plain(g.BAIRRO)).set("UF", trim(g.UF)).set("COD_MUN", city).set("CEP", digits(g.CEP));
    r.set("NUM_TEL", digits(trim(g.DDDTEL) + trim(g.TELEFO))).set("EMAIL", trim(g.EMAIL));
    b.add(r);
    return true;
}

// One "0040" per property (the rows of one property code, one a partner), each followed by
// the "0045" of its partners.
bool properties(Declaration& d, Book& b) {
    const std::vector<Row> rows = brazil_rows(d, 16);
    if (rows.empty()) return b.missing(cp("Nenhum imovel rural cadastrado!"));
    std::vector<double> codes;
    for (const Row& r : rows)
        if (std::find(codes.begin(), codes.end(), r.number("I2R_00")) == codes.end()) codes.push_back(r.number("I2R_00"));
    for (const double code : codes) {
        const std::string id = STRZERO(code, 3);
        const auto lack = [&](const char* what) { return b.missing(std::string("Falta ") + cp(what) + cp(" no imóvel ") + id); };
        std::vector<const Row*> mine;
        for (const Row& r : rows)
            if (r.number("I2R_00") == code) mine.push_back(&r);
        const Row& p = *mine.front();
        if (p.text("I2R_03").empty()) return lack("o CAFIR");
        if (p.text("CAEPF").empty()) return lack("o CAEPF");
        if (p.text("I2R_01").empty()) return lack("o nome");
        if (p.text("I2R_06").empty()) return lack("o endereço");
        if (p.text("DISTR_IMR").empty()) return lack("a cidade/distrito");
        if (p.text("UF_IMR").empty()) return lack("o Estado (UF)");
        if (p.number("CEP_IMR") == 0) return lack("o CEP");
        if (p.number("I2R_05") == 0) return lack("a condição de exploração");
        if (p.number("I2R_04") == 0) return lack("o % de participação");
        RecordOut r("0040");
        r.set("COD_IMOVEL", id).set("PAIS", "BR").set("MOEDA", "BRL").set("CAD_ITR", digits(p.text("I2R_03")));
        r.set("CAEPF", digits(p.text("CAEPF"))).set("INSCR_ESTADUAL", digits(p.text("INSCR_ES")));
        r.set("NOME_IMOVEL", plain(p.text("I2R_01"))).set("ENDERECO", plain(p.text("I2R_06"))).set("NUM", plain(p.text("NUM_IMR")));
        r.set("COMPL", plain(p.text("COMP_IMR"))).set("BAIRRO", plain(p.text("DISTR_IMR"))).set("UF", p.text("UF_IMR"));
        r.set("COD_MUN", p.text("CODM_IMR")).set("CEP", zeros(p.number("CEP_IMR"), 8));
        r.set("TIPO_EXPLORACAO", zeros(p.number("I2R_05"), 1)).set("PARTICIPACAO", zeros(ROUND(p.number("I2R_04") * 100, 0), 5));
        b.add(r);
        for (const Row* q : mine) {
            if (!(q->number("I2R_04") < 100 || q->number("I2R_05") != 1)) continue;
            if (q->number("TIPO_CONTR") == 0) return lack("a condição de exploração do terceiro");
            if (q->text("CPFPJ_CONT").empty()) return lack("o CPF/CNPJ do terceiro");
            if (q->text("NOME_CONTR").empty()) return lack("o nome do terceiro");
            RecordOut t("0045");
            t.set("COD_IMOVEL", id).set("TIPO_CONTRAPARTE", zeros(q->number("TIPO_CONTR"), 1));
            t.set("ID_CONTRAPARTE", digits(q->text("CPFPJ_CONT"))).set("NOME_CONTRAPARTE", plain(q->text("NOME_CONTR")));
            t.set("PERC_CONTRAPARTE", zeros(ROUND(q->number("PERC_CONTR") * 100, 0), 5));
            b.add(t);
        }
    }
    return true;
}

// The bank accounts; the cash row (code 0) and the rows of code 999 are not accounts.
bool accounts(Declaration& d, Book& b) {
    int written = 0;
    for (const Row& a : brazil_rows(d, 21)) {
        const double code = a.number("COD_CONTA");
        if (code == 0 || code == 999) continue;
        const std::string id = STRZERO(code, 3);
        const auto lack = [&](const char* what) { return b.missing(std::string("Falta ") + cp(what) + " no Banco " + id); };
        if (a.text("NRO_BANCO").empty()) return lack("Nro. do Banco");
        if (a.text("NOM_BANCO").empty()) return lack("Nome do Banco");
        if (a.number("NRO_AGENC") == 0) return lack("Nro.da Agência");
        if (a.number("NRO_CONTA") == 0) return lack("Nro.da Conta");
        RecordOut r("0050");
        r.set("COD_CONTA", id).set("PAIS_CTA", "BR").set("BANCO", a.text("NRO_BANCO")).set("NOME_BANCO", plain(a.text("NOM_BANCO")));
        r.set("AGENCIA", zeros(a.number("NRO_AGENC"), 4)).set("NUM_CONTA", zeros(a.number("NRO_CONTA"), 16));
        b.add(r);
        ++written;
    }
    if (written == 0) return b.missing(cp("Falta o cadastro dos Bancos"));
    return true;
}

// The entries in date order with the running balance.
bool entries(Declaration& d, Book& b) {
    std::vector<Row> rows = brazil_rows(d, 19);
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.date("DT_LC") < y.date("DT_LC"); });
    double balance = 0;
    int receipts = 0, expenses = 0;
    for (const Row& e : rows) {
        const bool expense = UPPER(e.text("TIPOCR")) == "D";
        const int item = expense ? ++expenses : ++receipts;
        const auto lack = [&](const char* what) {
            return b.missing(cp(what) + (expense ? "Despesa " : "Receita ") + "no item " + STR(item, 4));
        };
        const Date when = e.date("DT_LC");
        if (when.empty()) return lack("Falta a data na ");
        if (when.year() != year::NANOANTER) return lack(("Data fora de " + std::to_string(year::NANOANTER) + " na ").c_str());
        if (e.number("TIPODOC") == 0) return lack("Falta o tipo documento na ");
        if (e.text("DESCR").empty()) return lack("Falta a descrição na ");
        if (e.text("ID_PARTIC").empty()) return lack("Falta o CPF/CNPJ na ");
        const double value = e.number("VALOR");
        if (value == 0) return lack("Falta o valor na ");
        balance = ROUND(balance + (expense ? -value : value), 2);
        RecordOut r("Q100");
        r.set("DATA", date_text(when)).set("COD_IMOVEL", e.number("NROIMO") == 0 ? "001" : STRZERO(e.number("NROIMO"), 3));
        r.set("COD_CONTA", STRZERO(e.number("COD_CONTA"), 3)).set("NUM_DOC", plain(e.text("NUM_DOC")));
        r.set("TIPO_DOC", zeros(e.number("TIPODOC"), 1)).set("HISTORICO", plain(e.text("DESCR")));
        r.set("ID_PARTIC", digits(e.text("ID_PARTIC"))).set("TIPO_LANC", expense ? "2" : "1");
        r.set("VL_ENTRADA", lcdpr::amount(expense ? 0 : value)).set("VL_SAIDA", lcdpr::amount(expense ? value : 0));
        r.set("SLD_FIN", lcdpr::amount(balance)).set("NAT_SLD_FIN", lcdpr::nature(balance));
        b.add(r);
    }
    return true;
}

// The twelve months with the balance accumulated up to each month's end.
void months(Declaration& d, Book& b) {
    double balance = 0;
    for (int m = 1; m <= 12; ++m) {
        const std::string mm = STRZERO(m, 2);
        const double in = d.rural.get("I3_" + mm + "OR").number(), out = d.rural.get("I3_" + mm + "OD").number();
        balance = ROUND(balance + in - out, 2);
        RecordOut r("Q200");
        r.set("MES", mm + std::to_string(year::NANOANTER)).set("VL_ENTRADA", lcdpr::amount(in)).set("VL_SAIDA", lcdpr::amount(out));
        r.set("SLD_FIN", lcdpr::amount(balance)).set("NAT_SLD_FIN", lcdpr::nature(balance));
        b.add(r);
    }
}

void closing(Declaration& d, Book& b) {
    const store::Imp15Record& r = d.rural;
    RecordOut c("9999");
    c.set("IDENT_NOM", plain(r.NOME_CONT)).set("IDENT_CPF_CNPJ", digits(r.CPFCNPJ_CO)).set("IND_CRC", plain(r.CRC_CONT));
    c.set("EMAIL", trim(r.EMAIL_CONT)).set("FONE", digits(r.FONE_CONT)).set("QTD_LIN", std::to_string(b.lines.size() + 1));
    b.add(c);
}

}  // namespace

std::string lcdpr_path(const std::string& folder, const std::string& cpf) {
    return store::join_path(folder, "LCDPR" + std::string(year::CANOATUAL) + "-" + trim(cpf) + ".txt");
}

bool lcdpr_text(Declaration& d, std::string& text) {
    Book b{d.access.op(), {}};
    if (!opening(d, b) || !address(d, b) || !properties(d, b) || !accounts(d, b) || !entries(d, b)) return false;
    months(d, b);
    closing(d, b);
    text.clear();
    for (const std::string& l : b.lines) text += cp850_to_cp1252(l) + "\r\n";
    return true;
}

bool GERA_LCDPR(Declaration& d, const std::string& folder) {
    Operator& op = d.access.op();
    std::string text;
    if (!lcdpr_text(d, text)) return false;
    const std::string path = lcdpr_path(folder, d.CPF());
    NewFile file;
    if (!ABRE_DISCO(op, file, path)) return false;
    if (!file.write(text) || !file.commit()) {
        system_error(op, file.error() ? file.error() : EIO, path);
        return false;
    }
    op.message("Arquivo " + path + " gerado com sucesso.");
    return true;
}

}  // namespace tarvo::exporter
