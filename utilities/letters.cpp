#include "utilities/letters.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/date.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "reports/print_file.h"
#include "reports/print_run.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/names.h"

namespace tarvo::utilities {

namespace {

constexpr char kShade = '\xB2';     // ▓ in code page 850
constexpr char kBar = '\xB3';       // │
constexpr char kOpen850 = '\xAE';   // «
constexpr char kClose850 = '\xAF';  // »
constexpr char kOpen1252 = '\xAB';  // « of a letter written on Windows
constexpr char kClose1252 = '\xBB';

int number_at(std::string_view s, std::size_t from, std::size_t count) {
    return int(VAL(std::string(substr(s, from + 1, count))));
}

// The length of a placeholder mark at `i` (1 or 2 bytes), 0 when there is none.
std::size_t mark_at(std::string_view s, std::size_t i, bool open) {
    const char single850 = open ? kOpen850 : kClose850;
    const char single1252 = open ? kOpen1252 : kClose1252;
    if (s[i] == single850 || s[i] == single1252) return 1;
    if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == single1252) return 2;  // UTF-8
    return 0;
}

std::string clean_value(std::string_view v) {
    std::string out;
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

std::string money(double v) { return trim(transform(Value(v), "@Ez 99,999,999.99")); }

std::string hours_minutes(double seconds) {
    const long s = long(seconds);
    if (s <= 0) return "";
    const long h = s / 3600, m = (s % 3600) / 60;
    return std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

}  // namespace

int LetterLayout::usable_lines() const { return std::max(1, lines - top - bottom); }

std::string layout_header(const LetterLayout& l) {
    std::string h;
    h += kShade;
    h += kBar;
    h += STR(l.left, 3) + STR(l.right, 3) + STR(l.width, 3) + STR(l.lines, 2) + STR(l.top, 2) + STR(l.bottom, 2);
    h += kBar;
    h += kShade;
    return h;
}

Letter parse_letter(std::string_view bytes) {
    Letter letter;
    if (bytes.size() >= 19 && bytes[0] == kShade && bytes[1] == kBar) {
        LetterLayout& l = letter.layout;
        l.left = std::max(0, number_at(bytes, 2, 3));
        l.right = std::max(0, number_at(bytes, 5, 3));
        l.width = number_at(bytes, 8, 3);
        l.lines = number_at(bytes, 11, 2);
        l.top = std::max(0, number_at(bytes, 13, 2));
        l.bottom = std::max(0, number_at(bytes, 15, 2));
        if (l.width <= 0) l.width = 136;
        if (l.lines <= 0) l.lines = 66;
        letter.text = std::string(bytes.substr(19));
    } else {
        letter.text = std::string(bytes);
    }
    return letter;
}

std::string letter_bytes(const Letter& letter) {
    return letter.layout.is_default() ? letter.text : layout_header(letter.layout) + letter.text;
}

Letter new_letter() {
    Letter l;
    l.layout.width = 80;
    return l;
}

const std::vector<std::string>& placeholder_names() {
    static const std::vector<std::string> kNames = {
        "CPF",        "Nome",       "TipoEnd",    "Logradouro", "Numero",     "Complemento", "Bairro",     "CEP",
        "Municipio",  "Estado",     "MudouEnd",   "Email",      "Telefone",   "FAX",         "Celular",    "TelSecr",
        "Titulo",     "Nascimento", "Tempo",      "Area",       "ValorTempo", "ValorArea",   "CustoDecl",  "ValorCobrar",
        "Imposto",    "NroQuotas",  "NroRecibo",  "ReciboAnt",  "CpfConjuge", "Estatus",     "Banco",      "Agen/Conta",
        "Senha",      "Codigo",     "Operador",   "Empresa",    "Reg.Prof",   "NIT",         "VenceSenha", "DataEntrega",
        "Beneficio1", "Beneficio2", "DebAuto"};
    return kNames;
}

std::vector<std::pair<std::string, std::string>> merge_values(const std::function<Value(std::string_view)>& field,
                                                              const MergeSettings& s) {
    const auto text = [&](const char* name) { return trim(field(name).text()); };
    const auto pic = [&](const char* name, const char* picture) {
        const std::string v = text(name);
        return v.empty() ? std::string() : trim(transform(Value(v), picture));
    };
    const auto date = [&](const char* name) {
        const Date d = field(name).date();
        return d.empty() ? std::string() : DTOC(d);
    };
    const double tem = field("TEM_USO").number(), tam = field("TAM_USO").number();
    const double size_cost = tam / 1000.0 * s.VAL_BYTE;
    const double time_cost = tem / 60.0 * s.VAL_SEG;
    double cost = 0;
    if (tem != 0) cost = std::max(size_cost + time_cost, s.VAL_MIN);
    const double balance = field("IMPPGRE").number();
    std::string tax = "Isento ";
    if (balance > 0.004) tax = "Imposto " + trim(transform(Value(balance), "@Ez 999,999,999.99"));
    else if (balance < -0.004) tax = "Devolucao " + trim(transform(Value(-balance), "@Ez 999,999,999.99"));
    const std::string agency = text("AGENCIA");
    std::vector<std::string> v = {
        pic("CPF", "@R 999.999.999-99"),
        text("NOMECONTR"),
        text("TIPOEND"),
        text("ENDERECO"),
        text("NUMERO"),
        text("COMPLEM"),
        text("BAIRRO"),
        pic("CEP", "@R 99999-999"),
        text("MUNICIPIO"),
        text("UF"),
        text("NOVOEND"),
        text("EMAIL"),
        text("DDDTEL") + pic("TELEFO", "@R 99999-9999"),
        text("DDDFAX") + pic("NROFAX", "@R 99999-9999"),
        pic("TELCELU", "@R 99999-9999"),
        pic("TELSECR", "@R 99999-9999"),
        pic("TITULO", "@R 99999999999-99"),
        date("NASCIMENTO"),
        hours_minutes(tem),
        trim(transform(Value(tam), "@Ez 999,999")),
        money(time_cost),
        money(size_cost),
        money(cost),
        money(field("VALOREC").number()),
        tax,
        trim(transform(Value(field("QTD_QUOTA").number()), "@EZ 9")),
        pic("RECIBOATU", "@R 999999999999"),
        pic("RECIBOANT", "@R 999999999999"),
        pic("CPFCONJU", "@R 999.999.999-99"),
        trim(transform(Value(field("ESTATUS").number()), "@Z 99")),
        text("BANCO"),
        "Ag. " + (agency.empty() ? std::string() : trim(transform(Value(agency), "@R !!!!!-!"))) + " CC " + text("CONTACO"),
        text("SENACESSO"),
        text("CODACESSO"),
        text("NOMEAG"),
        text("EMPRESA"),
        text("REGPROF"),
        text("NIT_TIT"),
        date("VALIDSENA"),
        date("DENTREGA"),
        text("NROBEN1"),
        text("NROBEN2"),
        text("DEBITAUT"),
    };
    std::vector<std::pair<std::string, std::string>> out;
    const auto& names = placeholder_names();
    for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i], clean_value(v[i]));
    return out;
}

std::string merge_letter(std::string_view text, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = mark_at(text, i, true);
        if (open > 0) {
            // The name runs to the closing mark on the same line (at most 30 characters).
            std::size_t j = i + open;
            std::size_t close = 0;
            while (j < text.size() && j - i <= 32 && text[j] != '\r' && text[j] != '\n') {
                close = mark_at(text, j, false);
                if (close > 0 || mark_at(text, j, true) > 0) break;
                ++j;
            }
            if (close > 0) {
                const std::string name = UPPER(trim(text.substr(i + open, j - i - open)));
                const auto it = std::find_if(values.begin(), values.end(),
                                             [&](const auto& p) { return UPPER(p.first) == name; });
                if (it != values.end()) {
                    out += clean_value(it->second);
                    i = j + close;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::vector<std::string> wrap_letter(const Letter& letter) {
    const std::size_t width = std::size_t(std::max(1, letter.layout.width));
    std::vector<std::string> out;
    std::string paragraph;
    const auto flush = [&](const std::string& para) {
        // Tabs to the next multiple of 4.
        std::string p;
        for (char c : para) {
            if (c == '\t') p += std::string(4 - p.size() % 4, ' ');
            else if (static_cast<unsigned char>(c) >= 0x20 || c == '\x0F' || c == '\x12') p += c;
        }
        if (p.empty()) {
            out.emplace_back();
            return;
        }
        while (p.size() > width) {
            std::size_t cut = p.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) {
                out.push_back(p.substr(0, width));
                p = p.substr(width);
            } else {
                out.push_back(trim_right(p.substr(0, cut)));
                p = p.substr(cut + 1);
            }
        }
        out.push_back(trim_right(p));
    };
    const std::string& t = letter.text;
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t end = t.find('\n', start);
        if (end == std::string::npos) end = t.size();
        std::string line = t.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == t.size() && line.empty() && start > 0) break;  // the text's final line end
        flush(line);
        start = end + 1;
    }
    return out;
}

int IMPR_EDT(reports::PrintFile& out, const Letter& letter) {
    if (out.row() > 0 || out.col() > 0) out.eject();
    const LetterLayout& l = letter.layout;
    const int usable = l.usable_lines();
    int n = 0, row = l.top;
    for (const std::string& line : wrap_letter(letter)) {
        if (n == usable) {
            out.eject();
            n = 0;
        }
        row = l.top + n;
        if (!line.empty()) out.at(row, std::max(0, l.left), line);
        ++n;
    }
    return row + 1;
}

std::vector<std::string> letter_files(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& path : store::folder_entries(folder, [](const std::string& name) {
             return name.size() > 4 && UPPER(name.substr(name.size() - 4)) == ".TXT";
         }))
        names.push_back(store::name_of(path));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return UPPER(a) < UPPER(b); });
    return names;
}

std::string letter_file_name(std::string_view typed) {
    std::string name = reports::safe_file_name(typed);
    if (name.empty()) return name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) name += ".txt";
    return name;
}

std::string find_letter(const std::string& folder, std::string_view name) {
    const std::string safe = letter_file_name(name);
    if (safe.empty()) return {};
    return store::find_file(store::join_path(folder, safe));
}

bool read_letter(const std::string& path, Letter& letter) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    letter = parse_letter(bytes);
    return true;
}

bool write_letter(const std::string& path, const Letter& letter) {
    try {
        return store::write_file_atomically(path, letter_bytes(letter));
    } catch (const store::StoreError&) {
        return false;
    }
}

}  // namespace tarvo::utilities
