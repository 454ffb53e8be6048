#include "import/filing_file.h"

#include <zlib.h>

#include <algorithm>

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "import/foreign_text.h"

namespace tarvo::import {
namespace {

constexpr std::size_t kControl = 10;

bool all_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// The declaration's code in the header: the exercise's own codes (3000 adjustment, 3020
// departure, 3021 estate's final) and those of the earlier editions (2420, 2421).
void declaration_kind(FilingFile& f) {
    const std::string first = UPPER(f.header.text.substr(0, 4));
    f.exit = f.code == "3020" || f.code == "2420" || first == "SAID";
    f.final_estate = f.code == "3021" || f.code == "2421" || first == "ESPL";
}

}  // namespace

std::string AJUS_CAR(std::string_view text, int mode) { return mode == 2 ? cp850_to_cp1252(text) : cp1252_to_cp850(text); }

std::string control_number(std::string_view bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    std::string digits = std::to_string(static_cast<unsigned long>(crc));
    return std::string(kControl - digits.size(), '0') + digits;
}

std::string header_control_prefix(const std::string& file_name) {
    const std::size_t dot = file_name.rfind('.');
    const std::string stem = dot == std::string::npos ? file_name : file_name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file_name.substr(dot + 1);
    return UPPER(stem.substr(0, 8) + ext);
}

std::string FilingRecord::field(std::size_t first, std::size_t count) const { return trim(fixed_field(text, first, count)); }

bool read_filing_file(const std::string& path, FilingFile& out, Fault& fault, bool prefilled, int exercise) {
    out = {};
    out.prefilled = prefilled;
    const std::size_t slash = path.find_last_of('/');
    out.name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string bytes;
    if (!read_file_bytes(path, bytes, fault)) return false;
    while (!bytes.empty() && bytes.back() == 0x1A) bytes.pop_back();
    if (bytes.empty()) {
        fault = {0, "", "arquivo vazio"};
        return false;
    }
    // The records, each checked against its control number before it is converted.
    std::vector<FilingRecord> lines;
    std::size_t at = 0;
    int line = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string_view raw(bytes.data() + at, end - at);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++line;
        at = end + 1;
        if (raw.empty()) {
            if (last || bytes.find_first_not_of("\r\n", at) == std::string::npos) break;  // blank lines at the end
            fault = {line, "", "linha vazia no meio do arquivo"};
            return false;
        }
        if (raw.size() > kMaxLineBytes) {
            fault = {line, "", "linha com " + std::to_string(raw.size()) + " caracteres, acima do limite"};
            return false;
        }
        if (raw.size() <= kControl || !all_digits(raw.substr(raw.size() - kControl))) {
            fault = {line, "controle", cp("registro truncado: não termina com o número de controle")};
            return false;
        }
        const std::string_view body = raw.substr(0, raw.size() - kControl);
        const std::string covered = line == 1 ? header_control_prefix(out.name) + std::string(body) : std::string(body);
        if (control_number(covered) != raw.substr(raw.size() - kControl)) {
            fault = {line, "controle", cp("número de controle não confere: registro danificado ou truncado")};
            return false;
        }
        for (const char c : body)
            if (static_cast<unsigned char>(c) < 0x20) {
                fault = {line, "", cp("caractere de controle no registro")};
                return false;
            }
        lines.push_back({line, AJUS_CAR(body, 1)});
    }
    if (lines.empty()) {
        fault = {0, "", "arquivo vazio"};
        return false;
    }
    out.header = lines.front();
    const std::string year = out.header.field(prefilled ? 20 : 9, 4);
    out.year = all_digits(year) ? std::stoi(year) : 0;
    if (exercise != 0 && out.year == exercise) out.NANOCONV = out.year == year::NANOANTER ? 1 : out.year == year::NANOATUAL ? 2 : 0;
    else if (exercise != 0) {
        fault = {1, "exercicio", "declaração do exercício " + (year.empty() ? std::string("?") : year) + ", não de " + std::to_string(exercise)};
        fault.why = cp(fault.why);
        return false;
    } else if (prefilled && (out.year == year::NANOATUAL || out.year == year::NANOANTER)) out.NANOCONV = 2;
    else if (out.year == year::NANOATUAL) out.NANOCONV = 2;
    else if (out.year == year::NANOANTER) out.NANOCONV = 1;
    else {
        fault = {1, "exercicio", "declaração do exercício " + (year.empty() ? std::string("?") : year) + ", não de " +
                                     std::to_string(year::NANOANTER) + " nem de " + std::to_string(year::NANOATUAL)};
        fault.why = cp(fault.why);
        return false;
    }
    if (!prefilled) {
        out.code = out.header.field(17, 4);
        out.rectifying = out.header.field(21, 1) == "1";
    }
    declaration_kind(out);
    // The identification: the second line, the third of a pre-filled declaration.
    const std::size_t first = prefilled ? 2 : 1;
    if (lines.size() <= first || lines[first].type() != "16") {
        fault = {lines.size() <= first ? int(first) + 1 : lines[first].line, "", cp("Leiaute diferente do esperado.Não é possível converter")};
        return false;
    }
    const std::string cpf = lines[first].field(3, 11);
    for (std::size_t i = first; i < lines.size(); ++i) {
        out.records.push_back(lines[i]);
        if (lines[i].type() == "T9") {
            if (i + 1 < lines.size()) {
                fault = {lines[i + 1].line, "", cp("registro depois do encerramento (T9)")};
                return false;
            }
            return true;
        }
        if (lines[i].field(3, 11) != cpf) {
            fault = {lines[i].line, "CPF", cp("registro de outro CPF que o da identificação (16)")};
            return false;
        }
    }
    fault = {lines.back().line + 1, "", cp("arquivo incompleto: falta o encerramento (T9)")};
    return false;
}

std::vector<bool> hidden_by_rectifying(const std::vector<DeclarationKey>& found) {
    std::vector<bool> hidden(found.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i)
        hidden[i] = !found[i].rectifying && std::any_of(found.begin(), found.end(), [&](const DeclarationKey& e) {
            return e.rectifying && e.cpf == found[i].cpf && e.year == found[i].year;
        });
    return hidden;
}

std::string receipt_with_check_digits(std::string_view ten) {
    const std::string base = trim(ten);
    if (base.find_first_not_of('0') == std::string::npos || !all_digits(base)) return {};
    const std::string d1 = MODULO_11(base, 0);
    return base + d1 + MODULO_11(base + d1, 0);
}

}  // namespace tarvo::import
