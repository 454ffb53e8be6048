// Page 12: the client's income statements kept in the statement table of the installation
// (those imported or typed and not yet transferred), one sheet each, in the sections of the
// paying source's statement.
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/names.h"

namespace tarvo::reports {

using namespace detail;

namespace {

// The catalogue number of the statement table, used to find its path and to open and close it.
constexpr int kStatements = 63;

// One line of a section: the label printed and the numeric field read for its amount.
struct Amount {
    const char* label;
    const char* field;
};

void section(PageContext& c, const std::string& title) {
    // QLIN is advanced once before the title, setting each section one line apart from the text
    // above.
    ++c.QLIN;
    line(c, 0, title);
}

void amounts(PageContext& c, store::Table& t, std::initializer_list<Amount> list) {
    // One amount line is written per entry, in the order the list gives.
    for (const Amount& a : list) amount_line(c, a.label, number(t, a.field));
}

void statement(PageContext& c, store::Table& t) {
    // Each statement starts on its own sheet. A new sheet is started only when the current one
    // already has lines, so the first statement on an empty sheet does not waste one.
    if (c.QLIN > 0) new_sheet(c);
    c.QLIN = 0;
    line(c, 0, c.STRING0 + c.LIN_DIV1);
    line(c, 20, "COMPROVANTE DE RENDIMENTOS PAGOS E DE");
    line(c, 20, "RETENCAO DE IMPOSTO DE RENDA NA FONTE");
    line(c, 26, std::string("Ano-calendario de 20") + year::CANOANTER);
    line(c, 0, c.LIN_DIV1);
    // The sections carry the labels of the statement's form.
    section(c, "(1) CNPJ: " + trimmed(t, "CNPJFONTE") + "   Empresa: " + trimmed(t, "NOMEFONTE"));
    section(c, "(2) CPF : " + transform(Value(trimmed(t, "CPF")), "@R 999.999.999-99") + "   Nome: " + trimmed(t, "NOMECONTR"));
    section(c, cp("(3) RENDIMENTOS TRIBUTÁVEIS, DEDUÇÕES E IMPOSTO NA FONTE"));
    amounts(c, t, {{"01. Total dos rendimentos (inclusive ferias)", "RENDIMENT"},
                   {"02. Contribuicao previdenciaria oficial", "PREVOFICA"},
                   {"03. Contribuicao a previdencia complementar", "PREVPRIVA"},
                   {"04. Pensao alimenticia", "PENSAOPAG"},
                   {"05. Imposto sobre a renda retido na fonte", "IRRETIDO"}});
    section(c, cp("(4) RENDIMENTOS ISENTOS E NAO TRIBUTÁVEIS"));
    amounts(c, t, {{"01. Parcela isenta aposentadoria (65 anos ou mais)", "ISENTOAPO"},
                   {"02. Diarias e ajudas de custo", "DIARIAS"},
                   {"03. Aposentadoria por molestia grave", "PENSAOREC"},
                   {"04. Lucros e dividendos", "LUCRODIV"},
                   {"05. Valores pagos ao titular ou socio", "SOCIO"},
                   {"06. Indenizacoes por rescisao, inclusive PDV", "IDENIZA"}});
    amount_line(c, "07. Outros: " + trimmed(t, "OUTROS"), number(t, "VALOUTRO"));
    section(c, cp("(5) RENDIMENTOS SUJEITOS A TRIBUTAÇAO EXCLUSIVA"));
    amounts(c, t, {{"01. Decimo terceiro salario", "DECIMO3RO"}, {"02. Imposto retido sobre o 13o salario", "IRRF13"}});
    amount_line(c, "03. Outros: " + trimmed(t, "OUTROSEXC"), number(t, "VALOUTRE"));
    // The number of months is printed with one decimal and a comma. For example, 12 becomes "12.0"
    // and then "12,0".
    std::string months = trim(STR(number(t, "QTDMES"), 6, 1));
    months.replace(months.find('.'), 1, ",");
    section(c, "(6) RENDIMENTOS RECEBIDO ACULADAMENTE   Nro Meses: " + months);
    amounts(c, t, {{"01. Total dos rendimentos tributaveis", "VALRENRRA"},
                   {"02. Exclusao: despesas com a acao judicial", "VALACAO"},
                   {"03. Deducao: contribuicao previdenciaria oficial", "VALPRERRA"},
                   {"04. Deducao: pensao alimenticia", "VALPENRRA"},
                   {"05. Imposto sobre a renda retido na fonte", "VALIRFRRA"},
                   {"06. Rendimentos isentos de molestia grave", "VALMOLRRA"}});
    section(c, cp("(7) INFORMAÇÕES COMPLEMENTARES"));
    line(c, 3, trimmed(t, "COMPLENTA"));
    line(c, 0, c.LIN_DIV1);
}

}  // namespace

bool FAZ_COMPROV(PageContext& c) {
    // Without an installation access or a declaration there is no client to look up, so nothing is
    // printed.
    if (!c.install || !c.d) return false;
    store::Access& a = *c.install;
    const std::string file = a.path_of(*store::find_table(kStatements)) + ".DBF";
    // A missing statement file prints a two-line note on its own sheet instead of the statements.
    if (store::find_file(file).empty()) {
        if (c.QLIN > 0) new_sheet(c);
        line(c, 0, cp("Não foi criado ainda o arquivo nesta pasta!"));
        line(c, 0, cp("Para criá-lo vá em importação/comprovante."));
        return false;
    }
    if (!a.ABERTURA(kStatements)) return false;
    store::Table& t = a.area(kStatements);
    // Order 0 reads the table in record order, so the client's statements print in the order they
    // were stored.
    t.set_order(0);
    const std::string cpf = trim(c.d->reg.CPF);
    bool printed = false;
    for (t.go_top(); !t.eof(); t.skip()) {
        // Deleted records and other clients' statements are skipped. Each trimmed CPF is compared
        // with the declaration's trimmed CPF.
        if (t.deleted() || trimmed(t, "CPF") != cpf) continue;
        statement(c, t);
        printed = true;
    }
    // The table is closed here, so every call opens it afresh.
    a.close(kStatements);
    // The result is true only when at least one statement was printed. Otherwise a note line says
    // the table holds none for this client.
    if (!printed) {
        if (c.QLIN > 0) new_sheet(c);
        line(c, 0, "Sem informacoes: nenhum comprovante deste contribuinte na tabela de comprovantes.");
    }
    return printed;
}

}  // namespace tarvo::reports
