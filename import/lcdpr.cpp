// LE_LCDPR, CONV_LCDPR and GRAV_FAZEN: the digital rural cash book into the client it names.
// The whole book is read and judged first (records in the layout's order, from "0000" to
// "9999", each value as the rural forms accept it); only a complete, sound book replaces
// the client's properties, bank accounts and entries, in one step with its months and the
// register's rural activity.
#include "import/readers.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/field_rules.h"
#include "core/ids.h"
#include "import/assets.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"
#include "model/lcdpr_layout.h"
#include "store/file.h"
#include "store/municipalities.h"
#include "tax/rural.h"

namespace tarvo::import {
namespace {

struct Record {
    int line = 0;
    lcdpr::RecordIn r;
};

struct Property {
    Record record;
    std::vector<Record> partners;
};

// The book as read: each record with its line, in the layout's order.
struct Book {
    std::optional<Record> opening, taxation, address, accountant;
    std::vector<Property> properties;
    std::vector<Record> accounts, entries, months;
};

// Where a record may stand: the stage it needs the book to be in and the stage it leaves.
enum Stage { kStart, kOpened, kTaxed, kAddressed, kProperties, kAccounts, kEntries, kMonths, kClosed };

// Reads the records in order; false with the fault of the first one out of place.
bool read_book(const std::vector<std::string>& lines, Book& book, Fault& fault) {
    Stage stage = kStart;
    int last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = int(i) + 1;
        if (trim(lines[i]).empty()) continue;
        last = line;
        Record rec{line, lcdpr::RecordIn(lines[i])};
        const std::string type = rec.r.type();
        if (stage == kClosed) {
            fault = {line, "", cp("registro depois do encerramento (9999)")};
            return false;
        }
        if (!rec.r.known()) {
            fault = {line, "", cp("tipo de registro desconhecido \"") + type.substr(0, 10) + "\""};
            return false;
        }
        const std::size_t expected = lcdpr::record_layout(type)->fields.size();
        if (rec.r.field_count() < expected) {
            fault = {line, type, "registro com " + std::to_string(rec.r.field_count()) + " campos; o leiaute tem " +
                                     std::to_string(expected)};
            return false;
        }
        // The records the book cannot lack, in their order.
        const char* missing = stage == kStart ? "0000" : stage == kOpened ? "0010" : stage == kTaxed ? "0030"
                                                       : stage == kAddressed ? "0040" : nullptr;
        if (missing && type != missing) {
            fault = {line, "", std::string("falta o registro ") + missing + " antes do " + type};
            return false;
        }
        const auto out_of_order = [&] {
            fault = {line, "", "registro " + type + cp(" fora de ordem")};
            return false;
        };
        if (type == "0000") book.opening = rec, stage = kOpened;
        else if (type == "0010") book.taxation = rec, stage = kTaxed;
        else if (type == "0030") book.address = rec, stage = kAddressed;
        else if (type == "0040") {
            if (stage != kAddressed && stage != kProperties) return out_of_order();
            book.properties.push_back({rec, {}});
            stage = kProperties;
        } else if (type == "0045") {
            if (stage != kProperties) return out_of_order();
            if (rec.r.get("COD_IMOVEL") != book.properties.back().record.r.get("COD_IMOVEL")) {
                fault = {line, "COD_IMOVEL", cp("terceiro de outro imóvel que o do registro 0040 anterior")};
                return false;
            }
            book.properties.back().partners.push_back(rec);
        } else if (type == "0050") {
            if (stage != kProperties && stage != kAccounts) return out_of_order();
            book.accounts.push_back(rec);
            stage = kAccounts;
        } else if (type == "Q100") {
            if (stage < kProperties || stage > kEntries) return out_of_order();
            book.entries.push_back(rec);
            stage = kEntries;
        } else if (type == "Q200") {
            if (stage < kProperties || stage > kMonths) return out_of_order();
            book.months.push_back(rec);
            stage = kMonths;
        } else if (type == "9999") {
            book.accountant = rec;
            stage = kClosed;
        }
    }
    if (stage != kClosed) {
        fault = {last + 1, "", stage < kAddressed ? std::string("arquivo sem os registros iniciais (0000, 0010, 0030, 0040)")
                                                  : std::string(cp("arquivo incompleto: falta o encerramento (9999)"))};
        return false;
    }
    return true;
}

// The judge of a book's values: each value of a record into its row, its faults named by
// the record's line and the layout's field.
struct Judge {
    Faults& faults;
    CodeTables& codes;

    void fault(const Record& rec, const char* field, std::string why) {
        faults.push_back({rec.line, rec.r.type() + " " + field, std::move(why)});
    }
    std::string text(const Record& rec, const char* field) { return trim(rec.r.get(field)); }
    std::string name(const Record& rec, const char* field) { return CONVCAR(text(rec, field)); }
    // A number of digits (at most `width`); 0 when empty.
    double number(const Record& rec, const char* field, std::size_t width) {
        std::string digits, why;
        if (!digits_only(text(rec, field), digits, why)) fault(rec, field, why);
        else if (digits.size() > width) fault(rec, field, "mais de " + std::to_string(width) + cp(" dígitos"));
        else if (!digits.empty()) return std::stod(digits);
        return 0;
    }
    double cents(const Record& rec, const char* field) {
        double v = 0;
        std::string why;
        if (!money_cents(text(rec, field), v, why)) fault(rec, field, why);
        return v;
    }
    Date date(const Record& rec, const char* field) {
        Date d;
        std::string why;
        if (!file_date(text(rec, field), false, d, why)) fault(rec, field, why);
        return d;
    }
    // A CPF or CNPJ, punctuated as the forms store it; empty stays empty.
    std::string id(const Record& rec, const char* field) {
        const std::string t = text(rec, field);
        std::string digits, why;
        if (t.empty()) return {};
        if (!check_cpf_cnpj(t, digits, why)) fault(rec, field, why);
        return CONTAPONTO(digits);
    }
    std::string state(const Record& rec, const char* field) {
        std::string why;
        if (!check_state(text(rec, field), why)) fault(rec, field, why);
        return UPPER(text(rec, field));
    }
    // A one-digit kind within `low`..`high`.
    double kind(const Record& rec, const char* field, int low, int high) {
        const std::string t = text(rec, field);
        if (t.size() != 1 || t[0] < '0' + low || t[0] > '0' + high) {
            fault(rec, field, cp("valor \"") + t + cp("\" fora de ") + std::to_string(low) + " a " + std::to_string(high));
            return low;
        }
        return t[0] - '0';
    }
};

void put(Row& row, const char* field, const Value& v, Faults& faults, const Record& rec, const char* label) {
    row.put(field, v, faults, rec.line, rec.r.type() + " " + label);
}

// The property row of a "0040" record (GRAV_FAZEN).
Row property_row(Judge& j, const Record& rec) {
    Row r(16);
    const std::string country = UPPER(j.text(rec, "PAIS"));
    if (country.size() != 2) j.fault(rec, "PAIS", cp("país deve ter duas letras"));
    put(r, "ATV_BRASIL", Value(std::string(country == "BR" ? "S" : "N")), j.faults, rec, "PAIS");
    put(r, "I2R_00", Value(j.number(rec, "COD_IMOVEL", 3)), j.faults, rec, "COD_IMOVEL");
    std::string nirf = j.text(rec, "CAD_ITR");
    ScriptedOperator quiet;
    if (!field_rule("VENIRF")(quiet, nirf)) j.fault(rec, "CAD_ITR", cp("CAFIR (NIRF) inválido \"") + nirf + "\"");
    put(r, "I2R_03", Value(nirf), j.faults, rec, "CAD_ITR");
    const std::string caepf = j.text(rec, "CAEPF");
    if (!caepf.empty() && !VAL_CPF(quiet, caepf, false, 2)) j.fault(rec, "CAEPF", cp("CAEPF inválido \"") + caepf + "\"");
    put(r, "CAEPF", Value(caepf), j.faults, rec, "CAEPF");
    put(r, "INSCR_ES", Value(j.text(rec, "INSCR_ESTADUAL")), j.faults, rec, "INSCR_ESTADUAL");
    put(r, "I2R_01", Value(j.name(rec, "NOME_IMOVEL")), j.faults, rec, "NOME_IMOVEL");
    put(r, "I2R_06", Value(j.name(rec, "ENDERECO")), j.faults, rec, "ENDERECO");
    put(r, "NUM_IMR", Value(j.text(rec, "NUM")), j.faults, rec, "NUM");
    put(r, "COMP_IMR", Value(j.name(rec, "COMPL")), j.faults, rec, "COMPL");
    std::string district = j.name(rec, "BAIRRO");
    const std::string city = j.text(rec, "COD_MUN");
    if (!city.empty()) {
        if (const std::optional<std::string> found = j.codes.municipality(city)) district = *found;
        else if (country == "BR") j.fault(rec, "COD_MUN", cp("município ") + city + cp(" inexistente na tabela de municípios"));
    }
    put(r, "DISTR_IMR", Value(district), j.faults, rec, "BAIRRO");
    put(r, "UF_IMR", Value(j.state(rec, "UF")), j.faults, rec, "UF");
    put(r, "CODM_IMR", Value(city), j.faults, rec, "COD_MUN");
    put(r, "CEP_IMR", Value(j.number(rec, "CEP", 8)), j.faults, rec, "CEP");
    put(r, "I2R_05", Value(j.kind(rec, "TIPO_EXPLORACAO", 1, 6)), j.faults, rec, "TIPO_EXPLORACAO");
    put(r, "I2R_04", Value(j.number(rec, "PARTICIPACAO", 5) / 100), j.faults, rec, "PARTICIPACAO");
    return r;
}

void add_partner(Row& r, Judge& j, const Record& rec) {
    put(r, "TIPO_CONTR", Value(j.kind(rec, "TIPO_CONTRAPARTE", 1, 9)), j.faults, rec, "TIPO_CONTRAPARTE");
    const std::string id = j.id(rec, "ID_CONTRAPARTE");
    if (id.empty()) j.fault(rec, "ID_CONTRAPARTE", cp("CPF/CNPJ do terceiro ausente"));
    put(r, "CPFPJ_CONT", Value(id), j.faults, rec, "ID_CONTRAPARTE");
    put(r, "NOME_CONTR", Value(j.name(rec, "NOME_CONTRAPARTE")), j.faults, rec, "NOME_CONTRAPARTE");
    put(r, "PERC_CONTR", Value(j.number(rec, "PERC_CONTRAPARTE", 5) / 100), j.faults, rec, "PERC_CONTRAPARTE");
}

Row account_row(Judge& j, const Record& rec) {
    Row r(21);
    const std::string country = UPPER(j.text(rec, "PAIS_CTA"));
    put(r, "ATV_BRASIL", Value(std::string(country.empty() || country == "BR" ? "S" : "N")), j.faults, rec, "PAIS_CTA");
    put(r, "PAIS_CTA", Value(country.empty() ? std::string("BR") : country), j.faults, rec, "PAIS_CTA");
    put(r, "COD_CONTA", Value(j.number(rec, "COD_CONTA", 3)), j.faults, rec, "COD_CONTA");
    const double bank = j.number(rec, "BANCO", 3);
    put(r, "NRO_BANCO", Value(STRZERO(bank, 3)), j.faults, rec, "BANCO");
    put(r, "NOM_BANCO", Value(j.name(rec, "NOME_BANCO")), j.faults, rec, "NOME_BANCO");
    put(r, "NRO_AGENC", Value(j.number(rec, "AGENCIA", 4)), j.faults, rec, "AGENCIA");
    put(r, "NRO_CONTA", Value(j.number(rec, "NUM_CONTA", 16)), j.faults, rec, "NUM_CONTA");
    return r;
}

Row entry_row(Judge& j, const Record& rec, const std::set<int>& properties, const std::set<int>& accounts) {
    Row r(19);
    put(r, "ATV_BRASIL", Value(std::string("S")), j.faults, rec, "DATA");
    put(r, "DT_LC", Value(j.date(rec, "DATA")), j.faults, rec, "DATA");
    const double property = j.number(rec, "COD_IMOVEL", 3);
    if (!properties.count(int(property))) j.fault(rec, "COD_IMOVEL", cp("imóvel ") + j.text(rec, "COD_IMOVEL") + cp(" não cadastrado (0040)"));
    put(r, "NROIMO", Value(property), j.faults, rec, "COD_IMOVEL");
    const double account = j.number(rec, "COD_CONTA", 3);
    if (account != 0 && !accounts.count(int(account))) j.fault(rec, "COD_CONTA", "conta " + j.text(rec, "COD_CONTA") + cp(" não cadastrada (0050)"));
    put(r, "COD_CONTA", Value(account), j.faults, rec, "COD_CONTA");
    put(r, "NUM_DOC", Value(j.text(rec, "NUM_DOC")), j.faults, rec, "NUM_DOC");
    put(r, "TIPODOC", Value(j.kind(rec, "TIPO_DOC", 1, 9)), j.faults, rec, "TIPO_DOC");
    put(r, "DESCR", Value(j.name(rec, "HISTORICO")), j.faults, rec, "HISTORICO");
    put(r, "ID_PARTIC", Value(j.id(rec, "ID_PARTIC")), j.faults, rec, "ID_PARTIC");
    const double kind = j.kind(rec, "TIPO_LANC", 1, 3);
    const double in = j.cents(rec, "VL_ENTRADA"), out = j.cents(rec, "VL_SAIDA");
    const bool expense = kind == 2;
    if ((expense && in != 0) || (!expense && out != 0)) j.fault(rec, "TIPO_LANC", cp("valor de entrada e de saída no mesmo lançamento"));
    put(r, "TIPOCR", Value(std::string(expense ? "D" : "C")), j.faults, rec, "TIPO_LANC");
    put(r, "VALOR", Value(expense ? out : in), j.faults, rec, expense ? "VL_SAIDA" : "VL_ENTRADA");
    return r;
}

// The first line of a file (at most 4 KB read), code page 850.
std::string first_line(const std::string& path) {
    try {
        store::File f = store::File::open(path, false);
        std::string bytes(4096, '\0');
        bytes.resize(f.read_at(0, bytes.data(), bytes.size()));
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.erase(0, 3);
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end != std::string::npos) bytes.resize(end);
        return foreign_to_cp850(bytes, looks_utf8(bytes));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

bool LCDPR_HEADER(const std::string& path, LcdprHeader& out) {
    const lcdpr::RecordIn r(first_line(path));
    if (r.type() != "0000") return false;
    out.cpf = trim(r.get("CPF"));
    out.name = trim(r.get("NOME"));
    out.kind = trim(r.get("NOME_ESC"));
    const std::string end = trim(r.get("DT_FIN"));
    out.year = end.size() == 8 ? end.substr(4) : std::string();
    return true;
}

Outcome LE_LCDPR(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    Outcome o;
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return refuse(op, name, o, fault);
    Book book;
    if (!read_book(text.lines, book, fault)) return refuse(op, name, o, fault);

    Faults faults;
    CodeTables codes(env.access);
    Judge j{faults, codes};
    // Opening: the producer and the year of the book.
    const Record& opening = *book.opening;
    std::string why;
    if (UPPER(j.text(opening, "NOME_ESC")) != "LCDPR") j.fault(opening, "NOME_ESC", cp("deve ser LCDPR"));
    if (!check_cpf(j.text(opening, "CPF"), o.cpf, why)) j.fault(opening, "CPF", why);
    const Date first = j.date(opening, "DT_INI"), last = j.date(opening, "DT_FIN");
    if (first.year() != year::NANOANTER || last.year() != year::NANOANTER)
        j.fault(opening, "DT_INI", cp("livro de outro ano que ") + std::to_string(year::NANOANTER));
    if (!faults.empty()) return refuse(op, name, o, faults);

    // The properties, one row per partner; the accounts, the cash row first; the entries.
    std::vector<Row> properties, accounts, entries;
    std::set<int> property_codes, account_codes;
    for (const Property& p : book.properties) {
        Row base = property_row(j, p.record);
        if (!property_codes.insert(int(base.get("I2R_00").number())).second)
            j.fault(p.record, "COD_IMOVEL", cp("imóvel repetido"));
        if (p.partners.empty()) {
            base.judge(faults, p.record.line);
            properties.push_back(base);
        }
        for (const Record& partner : p.partners) {
            Row r = base;
            add_partner(r, j, partner);
            r.judge(faults, partner.line);
            properties.push_back(r);
        }
    }
    for (const Record& a : book.accounts) {
        accounts.push_back(account_row(j, a));
        accounts.back().judge(faults, a.line);
        if (!account_codes.insert(int(accounts.back().get("COD_CONTA").number())).second)
            j.fault(a, "COD_CONTA", cp("conta repetida"));
    }
    if (!account_codes.count(0)) {
        Row cash(21);
        for (const auto& [field, value] : tax::cash_account()) cash.put(field, value, faults, 0);
        accounts.insert(accounts.begin(), cash);
    }
    for (const Record& e : book.entries) {
        entries.push_back(entry_row(j, e, property_codes, account_codes));
        entries.back().judge(faults, e.line);
    }

    // The months and the accountant go to the Brazil result record.
    std::map<int, std::pair<double, double>> months;
    for (const Record& m : book.months) {
        const std::string when = j.text(m, "MES");
        const bool shape = when.size() == 6 && when.find_first_not_of("0123456789") == std::string::npos;
        const int month = shape ? std::stoi(when.substr(0, 2)) : 0;
        if (month < 1 || month > 12 || when.substr(2) != std::to_string(year::NANOANTER)) {
            j.fault(m, "MES", cp("mês \"") + when + cp("\" fora de ") + std::to_string(year::NANOANTER));
            continue;
        }
        if (!months.emplace(month, std::make_pair(j.cents(m, "VL_ENTRADA"), j.cents(m, "VL_SAIDA"))).second)
            j.fault(m, "MES", cp("mês repetido"));
    }
    const Record& closing = *book.accountant;
    const std::string accountant_id = j.id(closing, "IDENT_CPF_CNPJ");
    std::string phone;
    if (!digits_only(j.text(closing, "FONE"), phone, why)) j.fault(closing, "FONE", why);
    const std::string taxation = j.text(*book.taxation, "FORMA_APUR");
    if (taxation != "1" && taxation != "2") j.fault(*book.taxation, "FORMA_APUR", cp("deve ser 1 ou 2"));
    if (!faults.empty()) return refuse(op, name, o, faults);

    // CONV_LCDPR: the client, then its rows replaced in one step.
    ClientChange change(env.access);
    std::vector<Row> results;
    if (!change.begin(o.cpf, why) || (change.registered() && !change.rows(15, results, why))) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + name);
        o.why = why;
        return o;
    }
    Row reg = change.register_row();
    if (!change.registered()) {
        if (op.ask_yes_no(cp("Não encontrado o CPF ") + transform(Value(o.cpf), "@R 999.999.999-99") +
                              cp("! Crie um cadastro novo?"),
                          'N') != 'S') {
            o.why = cp("contribuinte não cadastrado");
            return o;
        }
        reg = Row(9);
        reg.put("NOMECONTR", Value(j.name(opening, "NOME")), faults, opening.line, "0000 NOME");
    }
    // The address of the book, for a register that has none.
    if (reg.text("ENDERECO").empty()) {
        const Record& a = *book.address;
        const std::string street = j.name(a, "ENDERECO");
        const std::size_t blank = street.find(' ');
        const auto put_reg = [&](const char* field, const std::string& v, const char* label) { put(reg, field, Value(v), faults, a, label); };
        put_reg("TIPOEND", blank == std::string::npos ? std::string() : street.substr(0, blank), "ENDERECO");
        put_reg("ENDERECO", blank == std::string::npos ? street : trim(street.substr(blank + 1)), "ENDERECO");
        put_reg("NUMERO", j.text(a, "NUM"), "NUM");
        put_reg("COMPLEM", j.name(a, "COMPL"), "COMPL");
        put_reg("BAIRRO", j.name(a, "BAIRRO"), "BAIRRO");
        put_reg("UF", j.state(a, "UF"), "UF");
        std::string cep;
        if (!digits_only(j.text(a, "CEP"), cep, why) || cep.size() > 8) j.fault(a, "CEP", why.empty() ? cp("CEP com mais de 8 dígitos") : why);
        put_reg("CEP", cep, "CEP");
        if (const std::optional<std::string> city = codes.municipality(j.text(a, "COD_MUN"))) {
            put_reg("MUNICIPIO", *city, "COD_MUN");
            put_reg("CODMUNI", store::municipality_code(env.access, *city, j.text(a, "UF")), "COD_MUN");
        }
        if (reg.text("EMAIL").empty()) put_reg("EMAIL", j.text(a, "EMAIL"), "EMAIL");
        std::string tel;
        if (digits_only(j.text(a, "NUM_TEL"), tel, why) && tel.size() >= 10 && reg.text("TELEFO").empty()) {
            put_reg("DDDTEL", tel.substr(0, 2), "NUM_TEL");
            put_reg("TELEFO", tel.substr(2), "NUM_TEL");
        }
    }
    // The rural activity in Brazil, whatever the register held.
    put(reg, "TEMRURAL", Value(std::string("S")), faults, opening, "CPF");
    put(reg, "ATV_BRASIL", Value(std::string("S")), faults, opening, "CPF");

    Row* brazil = nullptr;
    for (Row& r : results)
        if (r.text("ATV_BRASIL") != "N") brazil = &r;
    if (!brazil) {
        results.emplace_back(15);
        brazil = &results.back();
        put(*brazil, "ATV_BRASIL", Value(std::string("S")), faults, opening, "CPF");
    }
    for (int m = 1; m <= 12; ++m) {
        const auto it = months.find(m);
        const std::string mm = STRZERO(m, 2);
        brazil->put("I3_" + mm + "OR", Value(it == months.end() ? 0.0 : it->second.first), faults, 0);
        brazil->put("I3_" + mm + "OD", Value(it == months.end() ? 0.0 : it->second.second), faults, 0);
    }
    put(*brazil, "OPT_20", Value(std::string(taxation == "2" ? "S" : "N")), faults, *book.taxation, "FORMA_APUR");
    put(*brazil, "NOME_CONT", Value(j.name(closing, "IDENT_NOM")), faults, closing, "IDENT_NOM");
    put(*brazil, "CPFCNPJ_CO", Value(accountant_id), faults, closing, "IDENT_CPF_CNPJ");
    put(*brazil, "CRC_CONT", Value(j.text(closing, "IND_CRC")), faults, closing, "IND_CRC");
    put(*brazil, "EMAIL_CONT", Value(j.text(closing, "EMAIL")), faults, closing, "EMAIL");
    put(*brazil, "FONE_CONT", Value(phone), faults, closing, "FONE");
    put(*brazil, "TIPO_LANCA", Value(2.0), faults, closing, "QTD_LIN");
    brazil->judge(faults, 0);
    reg.judge(faults, 0);
    if (!faults.empty()) return refuse(op, name, o, faults);

    // The book is the activity in Brazil: the client's rows abroad stay, before the book's.
    const auto abroad_and = [&](int table, const std::vector<Row>& book_rows, std::vector<Row>& out) {
        out.clear();
        std::vector<Row> held;
        if (change.registered() && !change.rows(table, held, why)) return false;
        for (Row& r : held)
            if (r.text("ATV_BRASIL") == "N") out.push_back(std::move(r));
        out.insert(out.end(), book_rows.begin(), book_rows.end());
        return true;
    };
    std::vector<Row> all_properties, all_entries, all_accounts;
    if (!abroad_and(16, properties, all_properties) || !abroad_and(19, entries, all_entries) ||
        !abroad_and(21, accounts, all_accounts)) {
        op.error("CPF " + o.cpf + ": " + why + cp(". Nada foi importado de ") + name);
        o.why = why;
        return o;
    }
    change.replace(15, results);
    change.replace(16, all_properties);
    change.replace(19, all_entries);
    change.replace(21, all_accounts);
    change.write_register(reg);
    if (change.unchanged()) return already_held(op, name, o);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = int(properties.size() + accounts.size() + entries.size());
    return o;
}

}  // namespace tarvo::import
