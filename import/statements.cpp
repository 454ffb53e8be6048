#include "import/statements.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/cp850.h"
#include "core/csv.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "core/ids.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"
#include "store/catalogue.h"
#include "store/table.h"

namespace tarvo::import {
namespace {

// The texts of the statement that the transfer writes into a declaration: plain ASCII.
bool transliterated(const std::string& field) {
    return field == "NOMECONTR" || field == "NOMEFONTE" || field == "COMPLENTA" || field == "OUTROS" || field == "OUTROSEXC";
}

const store::FieldDef& field_def(const std::string& name) {
    const store::DbfLayout& l = declarations::catalogue_layout(kStatementTable);
    return l.field(std::size_t(l.find(name)));
}

double num(const Row& r, std::string_view field) {
    const Value v = r.get(field);
    return v.is_number() ? v.number() : 0.0;
}

bool same_id(const std::string& a, const std::string& b) {
    std::string da, db;
    for (char c : a)
        if (c >= '0' && c <= '9') da.push_back(c);
    for (char c : b)
        if (c >= '0' && c <= '9') db.push_back(c);
    return !da.empty() && da == db;
}

std::string cpf_shown(const std::string& cpf) { return transform(Value(cpf), "@R 999.999.999-99"); }

}  // namespace

const std::vector<StatementField>& statement_fields() {
    static const std::vector<StatementField> fields = {
        {"CPF", "Cpf do contribuinte"},       {"NOMECONTR", "Nome contribuinte"},    {"NOMEFONTE", "Nome fonte pagadora"},
        {"CNPJFONTE", "Cnpj fonte pagadora"}, {"RENDIMENT", "Rendimentos"},          {"PREVOFICA", "Previdencia Oficial"},
        {"PREVPRIVA", "Previdencia Privada"}, {"PENSAOPAG", "Pensao paga"},          {"IRRETIDO", "Imposto Retido fonte"},
        {"ISENTOAPO", "Aposentad. 65 anos"},  {"DIARIAS", "Diarias"},                {"PENSAOREC", "Aposen. molestia"},
        {"LUCRODIV", "Lucro e Dividendo"},    {"SOCIO", "Socio"},                    {"IDENIZA", "Indenizacao/PDV"},
        {"DECIMO3RO", "13ro salario"},        {"COMPLENTA", "Complemento"},          {"OUTROS", "Desc. outros isento"},
        {"OUTROSEXC", "Desc. outros t.fonte"}, {"VALOUTRO", "Valor outros isentos"}, {"VALOUTRE", "Valor outros t.fonte"},
        {"IRRF13", "IR sobre o 13ro"},        {"VALRENRRA", "Rendimento no RRA"},    {"VALACAO", "Acao p/ receber RRA"},
        {"VALPRERRA", "Previdencia no RRA"},  {"VALPENRRA", "Pensao paga RRA"},      {"VALIRFRRA", "IR retido RRA"},
        {"VALMOLRRA", "Molestia Grave RRA"},  {"QTDMES", "Quant.de meses RRA"},
    };
    return fields;
}

std::vector<std::string> statement_layout_help() {
    std::vector<std::string> out{"Conteudo            Tipo tamanho", std::string(33, '-')};
    for (const StatementField& f : statement_fields()) {
        const store::FieldDef& d = field_def(f.field);
        const std::string size = d.type == store::FieldType::Numeric
                                     ? std::to_string(d.length) + "," + std::to_string(d.decimals)
                                     : std::to_string(d.length);
        out.push_back(pad_right(f.help, 21) + pad_right(d.type == store::FieldType::Numeric ? "N" : "C", 5) + size);
    }
    return out;
}

void judge_statement(const Row& st, Faults& faults, int line) {
    std::string digits, why;
    const std::string cpf = st.text("CPF");
    if (cpf.empty()) faults.push_back({line, "CPF", cp("CPF do contribuinte vazio")});
    else if (!check_cpf(cpf, digits, why)) faults.push_back({line, "CPF", why});
    const std::string cnpj = st.text("CNPJFONTE");
    if (cnpj.empty()) faults.push_back({line, "CNPJFONTE", cp("CNPJ da fonte pagadora vazio")});
    else if (!check_cpf_cnpj(cnpj, digits, why)) faults.push_back({line, "CNPJFONTE", why});
    for (const StatementField& f : statement_fields()) {
        if (field_def(f.field).type != store::FieldType::Numeric) continue;
        if (num(st, f.field) < 0) faults.push_back({line, f.field, cp("valor negativo ") + trim(STR(num(st, f.field), 15, 2))});
    }
}

bool read_statements(const std::string& path, std::vector<Statement>& good, Faults& faults) {
    good.clear();
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) {
        faults.push_back(fault);
        return false;
    }
    const std::vector<StatementField>& layout = statement_fields();
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const int line = int(i) + 1;
        if (trim(text.lines[i]).empty()) continue;
        bool ok = true;
        const std::vector<std::vector<std::string>> parsed = parse_csv(text.lines[i], &ok);
        if (!ok || parsed.size() != 1) {
            faults.push_back({line, "", cp("aspas de um texto sem fechamento")});
            continue;
        }
        const std::vector<std::string>& values = parsed.front();
        if (values.size() != layout.size()) {
            faults.push_back({line, "", "linha com " + std::to_string(values.size()) + " campos; o leiaute tem " +
                                            std::to_string(layout.size())});
            continue;
        }
        Faults mine;
        Statement st;
        st.line = line;
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const std::string field = layout[k].field;
            const std::string value = trim(values[k]);
            std::string why, digits;
            if (field_def(field).type == store::FieldType::Numeric) {
                double n = 0;
                if (value.find('-') != std::string::npos) mine.push_back({line, field, cp("valor negativo \"") + value + "\""});
                else if (!plain_number(value, n, why)) mine.push_back({line, field, why});
                else st.row.put(field, Value(n), mine, line);
            } else if (field == "CPF") {
                if (value.empty()) mine.push_back({line, field, cp("CPF do contribuinte vazio")});
                else if (!check_cpf(value, digits, why)) mine.push_back({line, field, why});
                else st.row.put(field, Value(digits), mine, line);
            } else if (field == "CNPJFONTE") {
                if (value.empty()) mine.push_back({line, field, cp("CNPJ da fonte pagadora vazio")});
                else if (!check_cpf_cnpj(value, digits, why)) mine.push_back({line, field, why});
                else st.row.put(field, Value(trim(CONTAPONTO(digits))), mine, line);
            } else {
                st.row.put(field, Value(transliterated(field) ? CONVCAR(value) : value), mine, line);
            }
        }
        if (mine.empty()) good.push_back(std::move(st));
        faults.insert(faults.end(), mine.begin(), mine.end());
    }
    return true;
}

Outcome IMPORTA(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    Outcome o;
    std::vector<Statement> good;
    Faults faults;
    if (!read_statements(path, good, faults)) return refuse(op, name, o, faults);
    if (good.empty()) {
        if (faults.empty()) faults.push_back({0, "", cp("arquivo sem nenhum comprovante")});
        return refuse(op, name, o, faults);
    }
    // The statements of the file take the place of those of the same taxpayer and paying
    // source; the table's other statements (not yet transferred) stay.
    const store::TableDef& def = *store::find_table(kStatementTable);
    const std::string table_path = env.access.path_of(def);
    const store::DbfLayout& layout = declarations::catalogue_layout(kStatementTable);
    std::string records;
    env.access.close(kStatementTable);
    if (!env.access.ABERTURA(kStatementTable, true)) {
        o.why = cp("a tabela de comprovantes está em uso em outro terminal");
        op.error(o.why + cp(". Nada foi importado de ") + name);
        return o;
    }
    {
        store::Table& t = env.access.area(kStatementTable);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            const Row old(kStatementTable, std::string(t.record_image()));
            const bool replaced = std::any_of(good.begin(), good.end(), [&](const Statement& s) {
                return s.row.text("CPF") == old.text("CPF") && same_id(s.row.text("CNPJFONTE"), old.text("CNPJFONTE"));
            });
            if (!replaced) records += old.image();
        }
    }
    env.access.close(kStatementTable);
    for (const Statement& s : good) records += s.row.image();
    if (!store::Table::write_whole(table_path, layout.fields(), records, true)) {
        o.why = cp("a tabela de comprovantes está em uso em outro terminal");
        op.error(o.why + cp(". Nada foi importado de ") + name);
        return o;
    }
    o.records = int(good.size());
    const bool plural = good.size() > 1;
    op.message(std::string("Importado") + (plural ? "s" : "") + " " + STR(double(good.size()), 4) + " contribuinte" +
               (plural ? "s" : ""));
    if (!faults.empty()) {
        std::string text = cp("Comprovantes recusados (ficaram fora da tabela):");
        for (std::size_t i = 0; i < faults.size() && i < 20; ++i) text += "\n" + fault_text(name, faults[i]);
        if (faults.size() > 20) text += "\n... e mais " + std::to_string(faults.size() - 20) + " erro(s)";
        op.error(text);
        o.why = fault_text(name, faults.front());
    }
    o.imported = faults.empty();
    return o;
}

bool GRAVA_DADO(store::Table& t, const Row& st, std::uint32_t edited, Faults& faults) {
    judge_statement(st, faults, 0);
    if (!faults.empty()) return false;
    if (edited != 0) {
        t.go_to(edited);
        if (!t.eof() && !t.deleted()) {
            t.put_record_image(st.image());
            t.commit();
            return true;
        }
    }
    if (!t.append_blank()) {
        faults.push_back({0, "", cp("o comprovante não pôde ser incluído na tabela")});
        return false;
    }
    t.put_record_image(st.image());
    t.commit();
    return true;
}

void GRAVA_VALOR(const Row& st, const std::string& cpf, std::vector<Row>& items, std::vector<Row>& payments) {
    Faults ignored;
    const std::string cnpj = st.text("CNPJFONTE");
    const auto is_payer = [&](const Row& r) { return r.text("I1_1") == "J" && same_id(r.text("I1_3"), cnpj); };
    auto first = std::find_if(items.begin(), items.end(), is_payer);
    if (first == items.end()) {
        items.emplace_back(2);
        first = items.end() - 1;
    } else {
        // The described items written for this payer by an earlier transfer are written
        // anew below: kept, they would count their amounts twice.
        const std::size_t at = std::size_t(first - items.begin());
        for (std::size_t i = items.size(); i-- > at + 1;)
            if (is_payer(items[i]) && num(items[i], "I1_4") == 0 && !items[i].text("I1_35").empty())
                items.erase(items.begin() + std::ptrdiff_t(i));
        first = items.begin() + std::ptrdiff_t(at);
    }
    std::size_t payer = std::size_t(first - items.begin());
    {
        Row& r = items[payer];
        r.put("CPF", Value(cpf), ignored, 0);
        r.put("I1_1", Value("J"), ignored, 0);
        r.put("I1_2", Value(st.text("NOMEFONTE")), ignored, 0);
        r.put("I1_3", Value(cnpj), ignored, 0);
        const std::pair<const char*, const char*> copied[] = {
            {"I1_4", "RENDIMENT"}, {"I1_5", "IRRETIDO"}, {"I1_6", "PREVOFICA"}, {"I1_7", "DECIMO3RO"},
            {"I1_15", "LUCRODIV"}, {"I1_16", "SOCIO"},   {"I1_17", "ISENTOAPO"}, {"I1_18", "PENSAOREC"},
            {"I1_30", "IDENIZA"},
        };
        for (const auto& [to, from] : copied) r.put(to, Value(num(st, from)), ignored, 0);
        r.put("I1_9", Value(0.0), ignored, 0);
        r.put("I1_34", Value(0.0), ignored, 0);
        r.put("I1_35", Value(""), ignored, 0);
    }
    struct Described {
        const char* field;
        double amount;
        std::string text;
    };
    std::vector<Described> described;
    if (num(st, "DIARIAS") > 0) described.push_back({"I1_9", num(st, "DIARIAS"), "DIARIAS E AJUDA DE CUSTO"});
    if (num(st, "VALOUTRO") > 0) described.push_back({"I1_9", num(st, "VALOUTRO"), st.text("OUTROS")});
    if (num(st, "VALOUTRE") > 0) described.push_back({"I1_34", num(st, "VALOUTRE"), st.text("OUTROSEXC")});
    std::size_t last = payer;
    for (std::size_t i = 0; i < described.size(); ++i) {
        if (i > 0) {
            Row extra(2);
            extra.put("CPF", Value(cpf), ignored, 0);
            extra.put("I1_1", Value("J"), ignored, 0);
            extra.put("I1_2", Value(st.text("NOMEFONTE")), ignored, 0);
            extra.put("I1_3", Value(cnpj), ignored, 0);
            items.insert(items.begin() + std::ptrdiff_t(last + 1), std::move(extra));
            ++last;
        }
        items[last].put(described[i].field, Value(described[i].amount), ignored, 0);
        items[last].put("I1_35", Value(described[i].text), ignored, 0);
    }
    if (num(st, "VALRENRRA") > 0 || num(st, "VALMOLRRA") > 0) {
        // The serious-illness part of the cumulative income is exempt: added to the item
        // written just before (which a new transfer writes afresh), never in place of what
        // it holds.
        if (num(st, "VALMOLRRA") > 0)
            items[last].put("I1_18", Value(num(items[last], "I1_18") + num(st, "VALMOLRRA")), ignored, 0);
        auto rra = std::find_if(items.begin(), items.end(),
                                [&](const Row& r) { return r.text("I1_1") == "A" && same_id(r.text("I1_3"), cnpj); });
        if (rra == items.end()) {
            items.emplace_back(2);
            rra = items.end() - 1;
        }
        Row& r = *rra;
        r.put("CPF", Value(cpf), ignored, 0);
        r.put("I1_1", Value("A"), ignored, 0);
        r.put("I1_11", Value("S"), ignored, 0);
        r.put("I1_36", Value("12"), ignored, 0);
        r.put("TIPOCR", Value("N"), ignored, 0);
        r.put("I1_2", Value(st.text("NOMEFONTE")), ignored, 0);
        r.put("I1_3", Value(cnpj), ignored, 0);
        r.put("I1_21", Value(num(st, "QTDMES")), ignored, 0);
        r.put("I1_4", Value(std::max(0.0, num(st, "VALRENRRA") - num(st, "VALACAO"))), ignored, 0);
        r.put("I1_5", Value(num(st, "VALIRFRRA")), ignored, 0);
        r.put("I1_6", Value(num(st, "VALPRERRA")), ignored, 0);
        r.put("I1_12", Value(num(st, "VALPENRRA")), ignored, 0);
    }
    const auto payment = [&](int code, double amount) {
        if (amount <= 0) return;
        auto p = std::find_if(payments.begin(), payments.end(),
                              [&](const Row& r) { return std::lround(num(r, "I6_3")) == code; });
        if (p == payments.end()) {
            Row r(6);
            r.put("CPF", Value(cpf), ignored, 0);
            r.put("I6_3", Value(code), ignored, 0);
            r.put("I6_1", Value(st.text("COMPLENTA")), ignored, 0);
            payments.push_back(std::move(r));
            p = payments.end() - 1;
        }
        p->put("I6_4", Value(amount), ignored, 0);
    };
    payment(30, num(st, "PENSAOPAG"));
    payment(38, num(st, "PREVPRIVA"));
}

namespace {

enum class Written { Done, Failed, NotRegistered, Skipped };

// One statement into the client of `access`'s data folder. `create` registers a client
// not found; `skip_registered` leaves a registered one alone.
Written write_statement(store::Access& access, const Row& st, bool create, bool skip_registered, std::string& why) {
    const std::string cpf = st.text("CPF");
    ClientChange change(access);
    if (!change.begin(cpf, why)) return change.registered() && skip_registered ? Written::Skipped : Written::Failed;
    if (!change.registered() && !create) return Written::NotRegistered;
    if (change.registered() && skip_registered) return Written::Skipped;
    access.op().status("Transferindo o cpf " + cpf + " " + st.text("NOMECONTR").substr(0, 20));
    std::vector<Row> items, payments;
    if (change.registered() && (!change.rows(2, items, why) || !change.rows(6, payments, why))) return Written::Failed;
    if (!change.registered()) {
        Row reg(9);
        Faults ignored;
        reg.put("CPF", Value(cpf), ignored, 0);
        reg.put("NOMECONTR", Value(st.text("NOMECONTR")), ignored, 0);
        reg.put("ESTATUS", Value(1), ignored, 0);
        change.write_register(reg);
    }
    GRAVA_VALOR(st, cpf, items, payments);
    Faults faults;
    for (const Row& r : items) r.judge(faults, 0);
    for (const Row& r : payments) r.judge(faults, 0);
    if (!faults.empty()) {
        why = faults.front().field + ": " + faults.front().why;
        return Written::Failed;
    }
    change.replace(2, items);
    change.replace(6, payments);
    if (!change.commit()) {
        why = cp("a gravação não foi concluída");
        return Written::Failed;
    }
    return Written::Done;
}

}  // namespace

TransferCounts TRANSFERE(ImportEnv& env, TransferAnswers answers) {
    Operator& op = env.access.op();
    TransferCounts c;
    env.access.close(kStatementTable);
    if (!env.access.ABERTURA(kStatementTable, true)) {
        op.error(cp("A tabela de comprovantes está em uso em outro terminal."));
        c.abandoned = true;
        return c;
    }
    std::vector<std::pair<std::uint32_t, Row>> statements;
    {
        store::Table& t = env.access.area(kStatementTable);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted()) statements.emplace_back(t.recno(), Row(kStatementTable, std::string(t.record_image())));
    }
    std::vector<std::uint32_t> handled;
    const auto leave = [&](const Row& st, const std::string& why) {
        c.left.push_back(st.text("CPF") + ";" + st.text("CNPJFONTE") + ";" + why);
    };
    std::size_t i = 0;
    for (; i < statements.size(); ++i) {
        const Row& st = statements[i].second;
        const std::string cpf = st.text("CPF");
        if (op.escape_pressed() && op.ask_yes_no(cp("Sai da tranferência?"), 'S') == 'S') {
            c.abandoned = true;
            break;
        }
        ++c.read;
        op.status(STR(double(c.read), 4) + " - " + cpf_shown(cpf) + " " + st.text("NOMECONTR"));
        Faults faults;
        judge_statement(st, faults, 0);
        if (!faults.empty()) {
            ++c.invalid;
            leave(st, faults.front().field + ": " + faults.front().why);
            continue;
        }
        std::string why;
        Written w = write_statement(env.access, st, false, answers.skip_registered, why);
        bool fresh = false;
        if (w == Written::NotRegistered) {
            // Another data folder of the list where the client is registered.
            for (const std::string& folder : env.other_folders) {
                if (folder_path(folder) == folder_path(env.access.settings.data_folder)) continue;
                store::Access other(op);
                other.settings = env.access.settings;
                other.settings.data_folder = folder_path(folder);
                why.clear();
                w = write_statement(other, st, false, false, why);
                other.close_all();
                if (w != Written::NotRegistered) break;
            }
            fresh = w == Written::Done;
        }
        if (w == Written::NotRegistered) {
            int choice = answers.unregistered == 1 ? 1 : answers.unregistered == 2 ? 3 : 0;
            if (choice == 0) {
                const int b = op.choose("O CPF " + cpf_shown(cpf) + " - " + st.text("NOMECONTR").substr(0, 25) +
                                            cp("\nnão está cadastrado nas pastas indicadas."),
                                        {"Inclui", "inclui Todos", "Salta", "Pula todos", "Abandona"}, 4);
                switch (b) {
                    case 1: choice = 1; break;
                    case 2: choice = 1; answers.unregistered = 1; break;
                    case 3: choice = 2; break;
                    case 5: choice = 4; break;
                    default: choice = 3; answers.unregistered = 2; break;  // "Pula todos", Esc
                }
            }
            if (choice == 4) {
                --c.read;
                c.abandoned = true;
                break;
            }
            if (choice == 1) {
                w = write_statement(env.access, st, true, false, why);
                fresh = w == Written::Done;
            } else {
                ++c.skipped;
                leave(st, cp("não cadastrado; saltado"));
                continue;
            }
        }
        switch (w) {
            case Written::Done:
                ++c.written;
                if (fresh) ++c.fresh;
                handled.push_back(statements[i].first);
                break;
            case Written::Skipped:
                ++c.skipped;
                handled.push_back(statements[i].first);
                break;
            default:
                leave(st, why.empty() ? cp("não gravado") : why);
                break;
        }
        // Each statement leaves the table as soon as it is handled: a stop after this
        // point does not write it twice.
        if (!handled.empty() && handled.back() == statements[i].first) {
            store::Table& t = env.access.area(kStatementTable);
            t.go_to(handled.back());
            t.delete_record();
            t.commit();
        }
    }
    if (c.abandoned)
        for (std::size_t k = i; k < statements.size(); ++k) leave(statements[k].second, cp("não transferido (interrompido)"));
    if (!handled.empty()) env.access.area(kStatementTable).pack();
    env.access.close(kStatementTable);
    op.message(cp("Transferência\n") + "De ..........." + STR(double(c.read), 4) + " registros\nSaltou........" +
               STR(double(c.skipped), 4) + "\nCPF Invalido.." + STR(double(c.invalid), 4) + "\nLancou........" +
               STR(double(c.written), 4) + "\nNovos........." + STR(double(c.fresh), 4));
    if (!c.left.empty()) {
        std::string text = cp("Comprovantes que ficaram na tabela:");
        for (std::size_t k = 0; k < c.left.size() && k < 20; ++k) text += "\n" + c.left[k];
        if (c.left.size() > 20) text += "\n... e mais " + std::to_string(c.left.size() - 20);
        op.message(text);
    }
    return c;
}

}  // namespace tarvo::import
