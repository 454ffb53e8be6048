/*
 * Builds the income-statement form and runs it over the statement table. statement_form turns each
 * name of kOrder into a form field with its picture, its hint from the layout help and its when
 * and valid rules, then places the fields as kLayout draws them. The local FASE decides which
 * fields can be read: only the CPF at 0, every other field at 1. PEGACOM opens the table, then
 * loops: it clears the form, reads the CPF and seeks it in the table. It then loads the stored
 * statement or only the name, reads the other fields and stores them through GRAVA_DADO once the
 * operator confirms.
 */
#include "import/statements_form.h"

#include "core/cp850.h"
#include "core/ids.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "entry/field_rules.h"
#include "entry/form_layout.h"
#include "entry/services.h"
#include "import/statements.h"
#include "import/values.h"
#include "import/window.h"
#include "model/declaration.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo::import {
namespace {

// The picture of every numeric field except the number of months, which statement_form gives its
// own picture.
constexpr const char* kAmount = "@Ez 99,999,999.99";

// The statement's sections, each line numbered as on the paper statement. The fields
// are the statement table's; QM is its number of months (a key shorter than the field).
constexpr const char* kLayout = R"(
(1) CNPJ: @CNPJFONTE........ Empresa: @NOMEFONTE..........................
(2) CPF : @CPF..........    Nome: @NOMECONTR..............................
{3}(3) RENDIMENTOS TRIBUTÁVEIS, DEDUÇÕES E IMPOSTO NA FONTE{}
 01 Rendimentos          @RENDIMENT...  02 Previdencia Oficial  @PREVOFICA...
 03 Previdencia Privada  @PREVPRIVA...  04 Pensao paga          @PENSAOPAG...
 05 Imposto Retido fonte @IRRETIDO....
{3}(4) RENDIMENTOS ISENTOS E NAO TRIBUTÁVEIS{}
 01 Aposentad. 65 anos   @ISENTOAPO...  02 Diarias              @DIARIAS.....
 03 Aposen. molestia     @PENSAOREC...  04 Lucro e Dividendo    @LUCRODIV....
 05 Socio                @SOCIO.......  06 Indenizacao/PDV      @IDENIZA.....
 07 @OUTROS.............................   Valor outros isentos @VALOUTRO....
{3}(5) RENDIMENTOS SUJEITOS A TRIBUTAÇAO EXCLUSIVA{}
 01 13ro salario         @DECIMO3RO...  02 IR sobre o 13ro      @IRRF13......
 03 @OUTROSEXC..........................   Valor outros t.fonte @VALOUTRE....
{3}(6) RENDIMENTOS RECEBIDO ACULADAMENTE{}      Nro Meses                   @QM...
 01 Rendimento no RRA    @VALRENRRA...  02 Acao p/ receber RRA  @VALACAO.....
 03 Previdencia no RRA   @VALPRERRA...  04 Pensao paga RRA      @VALPENRRA...
 05 IR retido RRA        @VALIRFRRA...  06 Molestia Grave RRA   @VALMOLRRA...
{3}(7) INFORMAÇÕES COMPLEMENTARES{}
 01 @COMPLENTA..............................
)";

// The fields in the order they are typed: the CPF alone, then the paying source, the
// name and the statement's lines.
constexpr const char* kOrder[] = {"CPF",       "CNPJFONTE", "NOMEFONTE", "NOMECONTR", "RENDIMENT", "PREVOFICA",
                                  "PREVPRIVA", "PENSAOPAG", "IRRETIDO",  "ISENTOAPO", "DIARIAS",   "PENSAOREC",
                                  "LUCRODIV",  "SOCIO",     "IDENIZA",   "OUTROS",    "VALOUTRO",  "DECIMO3RO",
                                  "IRRF13",    "OUTROSEXC", "VALOUTRE",  "QTDMES",    "VALRENRRA", "VALACAO",
                                  "VALPRERRA", "VALPENRRA", "VALIRFRRA", "VALMOLRRA", "COMPLENTA"};

// Every caller passes a name from kOrder or statement_fields(), so the name is expected to be a
// field of the statement table's catalogue layout.
const store::FieldDef& statement_field(const std::string& name) {
    const store::DbfLayout& l = declarations::catalogue_layout(kStatementTable);
    return l.field(std::size_t(l.find(name)));
}

bool is_number(const std::string& name) { return statement_field(name).type == store::FieldType::Numeric; }

// A numeric field clears to 0 and a text field to spaces filling its length, so a text field of
// length 14 becomes 14 spaces.
Value blank(const std::string& name) {
    const store::FieldDef& f = statement_field(name);
    return f.type == store::FieldType::Numeric ? Value(0.0) : Value(std::string(std::size_t(f.length), ' '));
}

// The hint of a field is its layout help text, or empty when the layout list has no entry for it.
std::string help_of(const std::string& name) {
    for (const StatementField& f : statement_fields())
        if (name == f.field) return f.help;
    return {};
}

// FASE 1 means the CPF is taken. The when rules of all fields test it: the CPF is readable only at
// 0 and the rest only at 1.
bool statement_phase(FormRun& run) { return run.number("FASE") == 1; }

// Every field of the statement blank, the CPF to be asked.
void clear_statement(FormRun& run) {
    for (const StatementField& f : statement_fields()) run.set(f.field, blank(f.field));
    // Back to 0 so that the next read offers only the CPF.
    run.set("FASE", Value(0.0));
}

// The statement as stored from the form's fields.
Row statement_of(FormRun& run) {
    Row st(kStatementTable);
    // The faults of put are dropped here because GRAVA_DADO judges the statement again and reports
    // its own faults.
    Faults ignored;
    for (const StatementField& f : statement_fields()) {
        Value v = run.get(f.field);
        // Text is trimmed so that the padding from blank() and from the field width is not stored.
        if (v.is_text()) v = Value(trim(v.text()));
        st.put(f.field, v, ignored, 0);
    }
    return st;
}

}  // namespace

FormDef statement_form() {
    FormDef f;
    f.id = "statement";
    f.window = 4;
    f.title = cp("Comprovante de Rendimentos");
    f.top = 1;
    f.left = 0;
    f.bottom = 24;
    f.right = 79;
    f.frame = 2;
    // FASE starts at 0, so only the CPF is editable when the form opens.
    f.locals["FASE"] = Value(0.0);
    std::vector<LayoutItem> items;
    for (const char* name : kOrder) {
        const std::string n = name;
        const store::FieldDef& def = statement_field(n);
        // The CPF is shown punctuated, the months with one decimal and the amounts with thousands.
        // The long texts scroll in 36 or 40 columns and the CNPJ in 18.
        const std::string picture = n == "CPF"         ? "@R 999.999.999-99"
                                    : n == "QTDMES"    ? "@Z 9999.9"
                                    : is_number(n)     ? kAmount
                                    : n == "NOMEFONTE" || n == "OUTROS" || n == "OUTROSEXC" ? "@S36"
                                    : n == "CNPJFONTE" ? "@S18"
                                                       : "@S40";
        FormField field = entry_field(n, picture);
        // A text field takes the full stored length, even when an @S picture shows fewer columns.
        if (!is_number(n)) field.width = def.length;
        field.hint = cp(help_of(n));
        if (n == "CPF") {
            field = with_when(std::move(field), [](FormRun& run) { return !statement_phase(run); });
            field = with_valid(std::move(field), field_check("VAL_CPF"));
        } else {
            // The CNPJ is checked by CPFCGC1, and each numeric field refuses a negative value with
            // an error before the cursor leaves it.
            field = with_when(std::move(field), statement_phase);
            if (n == "CNPJFONTE") field = with_valid(std::move(field), field_check("CPFCGC1"));
            if (is_number(n))
                field = with_valid(std::move(field), [n](FormRun& run, Get&) {
                    if (run.number(n) >= 0) return true;
                    run.op().error(cp("O valor não pode ser negativo."));
                    return false;
                });
        }
        f.locals[n] = blank(n);
        // The layout names the months field QM, a key shorter than QTDMES, so the item is filed
        // under that key.
        items.push_back({n == "QTDMES" ? "QM" : n, std::move(field)});
    }
    apply_layout(f, kLayout, items);
    return f;
}

void PEGACOM(ImportHost& host) {
    store::Access& access = host.access();
    Operator& op = access.op();
    // The table is closed, then reopened with the second argument true. If either test fails, the
    // table is reported as in use on another terminal.
    access.close(kStatementTable);
    if (!access.ABERTURA(kStatementTable, true) || !access.is_open(store::WorkArea{kStatementTable, store::Role::Table})) {
        op.error(cp("A tabela de comprovantes está em uso em outro terminal."));
        return;
    }
    store::Table& t = access.area(kStatementTable);
    // A declaration without a client backs the form environment, since the form uses no
    // declaration data and no entry services.
    Declaration none(access);
    FormEnv env(host.ui(), none, EntryServices::none());
    FormRun f(env, statement_form());
    f.screen_keys = false;
    f.open();
    // Each confirmation round rereads from the first field after the CPF, so the CPF cannot change
    // once taken.
    const int first_line = f.field_index("CNPJFONTE");
    bool done = false;
    while (!done) {
        clear_statement(f);
        f.paint_values();
        // The CPF alone: Esc or an empty CPF ends the form.
        const FormRead who = f.read(f.field_index("CPF"));
        const std::string cpf = trim(f.text("CPF"));
        if (who.escaped || cpf.empty()) break;
        std::uint32_t edited = 0;
        t.set_order(1);
        // The table's order 1 is searched with the CPF padded to 11 characters.
        if (t.seek(Value(pad_right(cpf, 11)))) {
            const std::uint32_t found = t.recno();
            // Answering 'S' means another paying source: only the name is carried and edited stays
            // 0, so GRAVA_DADO appends. Any other answer loads the found statement and stores over
            // its record.
            if (op.ask_yes_no(cp("CPF já existente! Outra fonte de Renda? (S/N)"), 'N') == 'S') {
                f.set("NOMECONTR", t.get("NOMECONTR"));
            } else {
                for (const StatementField& s : statement_fields()) f.set(s.field, t.get(s.field));
                edited = found;
            }
        }
        f.set("FASE", Value(1.0));
        f.paint_values();
        for (;;) {
            (void)f.read(first_line);
            // 'I' ends the whole form without storing. An answer other than 'S' goes back to the
            // fields. 'S' stores, and on success the loop starts a new CPF.
            const char answer = op.ask_yes_no_cancel(cp("Confirma os dados? "), 'N');
            if (answer == 'I') {
                done = true;
                break;
            }
            if (answer != 'S') continue;
            Faults faults;
            if (GRAVA_DADO(t, statement_of(f), edited, faults)) break;
            std::string text = cp("O comprovante não foi gravado:");
            // Each fault is shown on its own line, prefixed by its field when it has one.
            for (const Fault& fault : faults) text += "\n" + (fault.field.empty() ? "" : fault.field + ": ") + fault.why;
            op.error(text);
        }
    }
    f.close();
    // The table is closed again so the exclusive open does not outlive the form.
    access.close(kStatementTable);
}

}  // namespace tarvo::import
