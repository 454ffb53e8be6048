#include "import/assets.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/field_rules.h"
#include "core/ids.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"
#include "tax/asset_rules.h"

namespace tarvo::import {
namespace {

constexpr int kTextFields = 30;
constexpr int kPropertyFields = 23;  // the properties' file; fewer ends the file

// One asset as the file gives it: the texts of fields 1-30 (code page 850), by index.
struct AssetItem {
    int line = 0;
    std::array<std::string, kTextFields + 1> f;
    std::string bank;  // XML "Banco": the institution of a deposit (REG_AVI)
};

// ---------------------------------------------------------------- one asset into a row

bool yes_no_blank(const std::string& v) { return v.empty() || v == "S" || v == "N"; }

// The row of table 4 an item gives (its line number becomes I7_0 = 10 x `position`), with
// the faults of its values.
Row item_row(const AssetItem& it, int variant, int position, CodeTables& codes, Faults& faults) {
    Row r(4);
    const int line = it.line;
    const auto label = [](int i) { return "(" + std::to_string(i) + ") " + asset_attributes()[std::size_t(i - 1)].xml; };
    const auto text = [&](int i) { return trim(it.f[std::size_t(i)]); };
    const auto put = [&](const char* field, const Value& v, int i) { r.put(field, v, faults, line, label(i)); };
    std::string why;
    const auto fault = [&](int i, std::string text) {
        faults.push_back({line, label(i), std::move(text)});
        why.clear();
    };

    put("I7_0", Value(10.0 * position), 2);
    std::string digits;
    if (!digits_only(text(2), digits, why)) fault(2, why);
    else put("I7_1", Value(digits.empty() ? 0.0 : std::stod(digits)), 2);
    put("I7_2", Value(text(3)), 3);
    double before = 0, now = 0;
    if (!money_cents(text(4), before, why)) fault(4, why);
    if (!money_cents(text(5), now, why)) fault(5, why);
    put("I7_3", Value(before), 4);
    put("I7_9", Value(before), 4);
    put("I7_4", Value(now), 5);
    int code = 0;
    if (!digits_only(text(6), digits, why)) fault(6, why);
    else if (!digits.empty() && digits.size() <= 3) code = std::stoi(digits);
    if (digits.size() > 3 || (code != 0 && !codes.asset_code(code)))
        fault(6, cp("código de bem ") + digits + cp(" inexistente na tabela de códigos"));
    put("I7_5", Value(double(code)), 6);
    put("ENDEIMO", Value(text(7)), 7);
    put("NUMIMO", Value(text(8)), 8);
    put("COMPIMO", Value(text(9)), 9);
    put("BAIRIMO", Value(text(10)), 10);
    if (!digits_only(text(11), digits, why)) fault(11, why);
    else if (digits.size() > 8) fault(11, cp("CEP com mais de 8 dígitos"));
    else put("CEPIMO", Value(digits.empty() ? std::string() : pad_left(digits, 8, '0')), 11);
    put("MUNICIMO", Value(text(12)), 12);
    if (!check_state(text(13), why)) fault(13, why);
    put("UFIMO", Value(UPPER(text(13))), 13);
    // The country: none (or zeros) and 105 are Brazil; any other a country of the table.
    std::string country;
    if (!digits_only(text(14), country, why)) fault(14, why);
    if (!country.empty() && country.find_first_not_of('0') == std::string::npos) country.clear();
    if (!country.empty()) country = pad_left(country, 3, '0');
    if (!country.empty() && !codes.country(country)) fault(14, cp("país ") + country + cp(" inexistente na tabela de países"));
    put("I7_7", Value(std::string(country.empty() || country == "105" ? " " : "S")), 14);
    put("I7_8", Value(country), 14);
    put("REG_IPTU", Value(text(15)), 15);
    std::string nirf = text(16);
    ScriptedOperator quiet;
    if (!field_rule("VENIRF")(quiet, nirf)) fault(16, cp("NIRF inválido \"") + text(16) + "\"");
    put("REG_NIRF", Value(text(16)), 16);
    Date bought;
    if (!file_date(text(17), true, bought, why)) fault(17, why);
    else if (!bought.empty() && bought > Date::from_dmy(31, 12, year::NANOANTER))
        fault(17, "data " + DTOC(bought) + cp(" posterior a 31/12/") + std::to_string(year::NANOANTER));
    put("DATA_IMO", Value(bought), 17);
    double area = 0;
    if (!plain_number(text(18), area, why)) fault(18, why);
    put("AREAIMO", Value(area), 18);
    const std::string unit = UPPER(text(19)), registered = UPPER(text(20));
    if (!yes_no_blank(unit)) fault(19, cp("unidade deve ser S (m²) ou N (hectares)"));
    if (!yes_no_blank(registered)) fault(20, cp("deve ser S ou N"));
    put("UNIDADE", Value(unit), 19);
    put("REGISTRO", Value(registered), 20);
    put("MATRICU", Value(text(21)), 21);
    put("LIVRORG", Value(text(22)), 22);
    put("CARTORIO", Value(text(23)), 23);
    if (variant == 1) return r;

    std::string renavam = text(24);
    if (!renavam.empty()) {
        if (!digits_only(renavam, digits, why) || digits.size() > 11 || !VERENAVAM(quiet, renavam))
            fault(24, cp("RENAVAM inválido \"") + text(24) + "\"");
    }
    put("RENAVAM", Value(renavam), 24);
    put("REG_BAR", Value(text(25)), 25);
    // The aircraft's registration, or for the other codes the institution of the XML's "Banco".
    put("REG_AVI", Value(code == 22 || it.bank.empty() ? text(26) : trim(it.bank)), 26);
    const auto account_part = [&](const char* field, int i, std::size_t width) {
        if (text(i).size() > width) fault(i, "mais de " + std::to_string(width) + cp(" caracteres"));
        else put(field, Value(text(i)), i);
    };
    account_part("AGENCBAN", 27, 4);
    if (text(28).size() > 13) fault(28, cp("mais de 13 caracteres"));
    else put("CONTABAN", Value(tax::stored_account(text(28))), 28);
    account_part("DVBAN", 29, 2);
    const std::string id = text(30);
    if (!id.empty()) {
        if (!check_cpf_cnpj(id, digits, why)) fault(30, why);
        else put("CPF_CNPJ", Value(code == 51 && id.size() == 14 ? id : digits), 30);
    }
    return r;
}

// The client's new list: with variant 1 the file's assets replace those of the same item
// number (the fields the file gives) and the others are added; otherwise the file's list.
std::vector<Row> placed(const std::vector<Row>& current, const std::vector<Row>& from_file, int variant) {
    if (variant != 1) return from_file;
    std::vector<Row> out = current;
    for (const Row& r : from_file) {
        bool replaced = false;
        for (Row& old : out) {
            if (old.get("I7_1").number() != r.get("I7_1").number()) continue;
            Faults ignored;
            for (const AssetAttribute& a : asset_attributes())
                if (a.index <= kPropertyFields && *a.field) old.put(a.field, r.get(a.field), ignored, 0);
            for (const char* f : {"I7_9", "I7_7"}) old.put(f, r.get(f), ignored, 0);
            replaced = true;
            break;
        }
        if (!replaced) out.push_back(r);
    }
    return out;
}

// The items of a file into the client: judged, then written in one step.
Outcome import_items(ImportEnv& env, Outcome o, const std::string& path, const std::vector<AssetItem>& items,
                     int variant, bool xml) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    if (items.empty()) return refuse(op, name, o, {{0, "", cp("o arquivo não traz nenhum bem")}});
    CodeTables codes(env.access);
    Faults faults;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Row r = item_row(items[i], variant, int(i) + 1, codes, faults);
        r.judge(faults, items[i].line);
        const std::string cpf_in_line = trim(items[i].f[1]);
        if (!xml || !cpf_in_line.empty()) {
            std::string digits, why;
            if (!digits_only(cpf_in_line, digits, why)) faults.push_back({items[i].line, "(1) CPF", why});
            else if (pad_left(digits, 11, '0') != o.cpf)
                faults.push_back({items[i].line, "(1) CPF", cp("CPF ") + pad_left(digits, 11, '0') + cp(" diferente do CPF do arquivo")});
        }
        rows.push_back(std::move(r));
    }
    if (!faults.empty()) return refuse(op, name, o, faults);
    ClientChange change(env.access);
    std::vector<Row> current;
    if (!change.begin_registered(o.cpf, 4, current, name, o.why)) return o;
    if (xml && current.empty() &&
        op.ask_yes_no(cp("Declaração de Bens do CPF ") + o.cpf + cp("\nnão encontrada! Cria uma nova?"), 'S') != 'S') {
        o.why = cp("lista de bens não criada");
        return o;
    }
    change.replace(4, placed(current, rows, variant));
    if (change.unchanged()) return already_held(op, name, o);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = int(rows.size());
    return o;
}

// ---------------------------------------------------------------- writing

std::string money_text(double v) { return trim(format_money(v)); }

// The text of field `a` of an asset for the files.
std::string attribute_text(const Row& r, const AssetAttribute& a, bool xml) {
    const int code = int(r.get("I7_5").number());
    switch (a.index) {
        case 1: return r.text("CPF");
        case 2: return r.get("I7_1").number() == 0 ? std::string() : trim(STR(r.get("I7_1").number(), 3));
        case 4: return money_text(r.get("I7_3").number());
        case 5: return money_text(r.get("I7_4").number());
        case 6: return code == 0 ? std::string() : trim(STR(code, 3));
        case 17: return r.get("DATA_IMO").date().empty() ? std::string() : DTOC(r.get("DATA_IMO").date());
        case 18: {
            const double area = r.get("AREAIMO").number();
            if (area == 0) return {};
            std::string t = trim(STR(area, 12, 1));
            t[t.size() - 2] = ',';
            return t;
        }
        case 26: return !xml || code == 22 ? r.text("REG_AVI") : std::string();
        default: return *a.field ? r.text(a.field) : std::string();
    }
}

std::string xml_escaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': case '\n': case '\r': out += ' '; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

const std::vector<AssetAttribute>& asset_attributes() {
    static const std::vector<AssetAttribute> a = {
        {1, "CPF", ""},
        {2, "nItem", "I7_1"},
        {3, "Discriminacao", "I7_2"},
        {4, "ExercicioAnter", "I7_3"},
        {5, "ExercicioAtual", "I7_4"},
        {6, "codigo", "I7_5"},
        {7, "logradouro", "ENDEIMO"},
        {8, "numero", "NUMIMO"},
        {9, "complemento", "COMPIMO"},
        {10, "bairro", "BAIRIMO"},
        {11, "cep", "CEPIMO"},
        {12, "nomeMunicipio", "MUNICIMO"},
        {13, "uf", "UFIMO"},
        {14, "Codpais", "I7_8"},
        {15, "NroIptu", "REG_IPTU"},
        {16, "NIRF", "REG_NIRF"},
        {17, "dataAquisicao", "DATA_IMO"},
        {18, "areaTotal", "AREAIMO"},
        {19, "Metros2", "UNIDADE"},
        {20, "Registrado", "REGISTRO"},
        {21, "Matricula", "MATRICU"},
        {22, "Registro", "LIVRORG"},
        {23, "nomeCartorio", "CARTORIO"},
        {24, "Renavam", "RENAVAM"},
        {25, "RegBarco", "REG_BAR"},
        {26, "RegAviao", "REG_AVI"},
        {27, "agencia", "AGENCBAN"},
        {28, "conta", "CONTABAN"},
        {29, "dvConta", "DVBAN"},
        {30, "CnpjCPF", "CPF_CNPJ"},
    };
    return a;
}

std::string cpf_of_name(const std::string& name, std::size_t first) {
    const std::string candidate = fixed_field(name, first, 11);
    std::string digits, why;
    return check_cpf(candidate, digits, why) && candidate == digits ? digits : std::string();
}

Outcome LE_TXT(ImportEnv& env, const std::string& path, int variant) {
    Operator& op = env.access.op();
    Outcome o;
    o.cpf = cpf_of_name(file_name(path), 5);
    if (o.cpf.empty()) return refuse(op, file_name(path), o, {0, "", cp("o nome do arquivo não traz um CPF válido (Bens + CPF + .TXT)")});
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return refuse(op, file_name(path), o, fault);
    std::vector<AssetItem> items;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::vector<std::string_view> fields = split_fields(text.lines[i], '\t');
        const std::string cpf = trim(field_at(fields, 1));
        // The end of the list: a short line, an empty one, a CPF of zeros.
        if (fields.size() < std::size_t(kPropertyFields) || trim(text.lines[i]).empty() ||
            (!cpf.empty() && cpf.find_first_not_of('0') == std::string::npos)) {
            if (!trim(text.lines[i]).empty() && i + 1 < text.lines.size())
                op.status(cp("Leitura encerrada na linha ") + std::to_string(i + 1) + " de " + file_name(path));
            break;
        }
        AssetItem it;
        it.line = int(i) + 1;
        for (int k = 1; k <= kTextFields; ++k) {
            const std::string v(field_at(fields, std::size_t(k)));
            it.f[std::size_t(k)] = trim(v) == "," ? std::string() : v;
        }
        items.push_back(std::move(it));
    }
    return import_items(env, o, path, items, variant == 1 ? 1 : 2, false);
}

Outcome LE_XML(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    Outcome o;
    o.cpf = cpf_of_name(file_name(path), 5);
    if (o.cpf.empty()) return refuse(op, file_name(path), o, {0, "", cp("o nome do arquivo não traz um CPF válido (Bens + CPF + .XML)")});
    std::string bytes;
    Fault fault;
    if (!read_file_bytes(path, bytes, fault)) return refuse(op, file_name(path), o, fault);
    const auto line_of = [&](std::ptrdiff_t offset) {
        return 1 + int(std::count(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(offset, std::ptrdiff_t(bytes.size())), '\n'));
    };
    // The encoding its declaration names: Latin-1 and Windows-1252 are converted here, anything
    // else must be UTF-8.
    const std::string head = UPPER(bytes.substr(0, std::min<std::size_t>(bytes.size(), 200)));
    const bool western = head.find("ISO-8859-1") != std::string::npos || head.find("WINDOWS-1252") != std::string::npos ||
                         head.find("LATIN1") != std::string::npos || head.find("CP1252") != std::string::npos;
    std::string utf8;
    if (western) {
        const std::string cp850 = foreign_to_cp850(bytes, false);
        utf8 = cp850_to_utf8(cp850);
    } else {
        if (!valid_utf8(bytes)) {
            std::size_t i = 0;
            while (i < bytes.size()) {
                const std::size_t at = i;
                if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                    ++i;
                    continue;
                }
                if (decode_utf8(bytes, i) == 0xFFFD) {
                    i = at;
                    break;
                }
            }
            return refuse(op, file_name(path), o, {line_of(std::ptrdiff_t(i)), "", cp("byte que não é UTF-8 num arquivo XML UTF-8")});
        }
        utf8 = bytes;
    }
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return refuse(op, file_name(path), o, {line_of(std::ptrdiff_t(i)), "", cp("caractere de controle no arquivo XML")});
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    const auto line_in_utf8 = [&](std::ptrdiff_t offset) {
        return 1 + int(std::count(utf8.begin(), utf8.begin() + std::min<std::ptrdiff_t>(offset, std::ptrdiff_t(utf8.size())), '\n'));
    };
    if (!parsed) return refuse(op, file_name(path), o, {line_in_utf8(parsed.offset), "", cp("XML mal formado: ") + parsed.description()});
    const pugi::xml_node root = doc.child("bens");
    if (!root) return refuse(op, file_name(path), o, {0, "", cp("o arquivo não tem o elemento <bens>")});
    std::vector<AssetItem> items;
    for (const pugi::xml_node item : root.children("item")) {
        AssetItem it;
        it.line = line_in_utf8(item.offset_debug());
        for (const AssetAttribute& a : asset_attributes()) {
            // An attribute that is absent, empty or written "..." is empty.
            const pugi::xml_attribute at = item.attribute(a.xml);
            std::string v = utf8_to_cp850(at.value()).text;
            if (trim(v) == "...") v.clear();
            it.f[std::size_t(a.index)] = v;
        }
        std::string bank = utf8_to_cp850(item.attribute("Banco").value()).text;
        it.bank = trim(bank) == "..." ? std::string() : bank;
        // The XML's amounts carry their decimals after ',': as the text file's digits.
        for (int k : {4, 5}) {
            double v = 0;
            std::string why;
            if (plain_number(it.f[std::size_t(k)], v, why)) it.f[std::size_t(k)] = trim(STR(v * 100, 20, 0));
        }
        items.push_back(std::move(it));
    }
    return import_items(env, o, path, items, 2, true);
}

std::string assets_text(const std::vector<Row>& assets) {
    std::string out;
    for (const Row& r : assets) {
        std::string line;
        for (const AssetAttribute& a : asset_attributes()) {
            std::string v = attribute_text(r, a, false);
            for (char& c : v)
                if (c == '\t' || c == '\r' || c == '\n') c = ' ';
            line += (a.index > 1 ? "\t" : "") + v;
        }
        out += cp850_to_cp1252(line) + "\r\n";
    }
    return out;
}

std::string assets_xml(const std::vector<Row>& assets) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bens>\n";
    for (const Row& r : assets) {
        out += "<item";
        const auto attribute = [&](const char* name, const std::string& cp850) {
            const std::string v = trim(cp850);
            out += std::string(" ") + name + "=\"" + (v.empty() ? std::string("...") : xml_escaped(cp850_to_utf8(v))) + "\"";
        };
        for (const AssetAttribute& a : asset_attributes()) attribute(a.xml, attribute_text(r, a, true));
        attribute("Banco", int(r.get("I7_5").number()) == 22 ? std::string() : r.text("REG_AVI"));
        out += "/>\n";
    }
    return out + "</bens>\n";
}

}  // namespace tarvo::import
