#include "import/receipt.h"

#include <cctype>

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/field_rules.h"
#include "import/foreign_text.h"
#include "import/values.h"
#include "model/declaration.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::import {
namespace {

// A receipt number with its two check digits.
std::string with_check_digits(const std::string& base) {
    std::string receipt = trim(base);
    if (receipt.find_first_not_of('0') == std::string::npos) return {};  // none: blank or zeros
    ScriptedOperator quiet;
    return VENROREC(quiet, receipt) ? receipt : trim(base);
}

// The entry of `folder` named `name` without regard to case; "" when none.
std::string entry_named(const std::string& folder, const std::string& name) {
    const std::vector<std::string> found =
        store::folder_entries(folder, [&](const std::string& n) { return UPPER(n) == UPPER(name); });
    return found.empty() ? std::string() : found.front();
}

void add_note(Declaration* d, const std::string& text) {
    if (!d || !d->list_open(11)) return;
    store::Table& t = d->list(11);
    if (!t.append_blank()) return;
    t.put("CPF", Value(d->CPF()));
    t.put("OBSERV", Value(text.substr(0, 75)));
    t.put("CODERR", Value(0.0));
    t.commit();
}

std::string date_text(const std::string& dd, const std::string& mm, const std::string& yyyy) { return dd + "/" + mm + "/" + yyyy; }

// The receipt file read for the open declaration: the delivery date, the rectifications and
// the notes into its warnings list.
void apply_receipt_file(Declaration* d, const std::string& path) {
    ReceiptFile r;
    if (!read_receipt_file(path, 1, r)) return;
    if (d && !r.delivered.empty()) d->reg.DENTREGA = r.delivered;
    if (d && r.rectifications >= 0) {
        d->reg.NRETIF = r.rectifications;
        d->reg.RETIFICA = r.rectifications > 0 ? "S" : " ";
    }
    for (const std::string& note : r.notes) add_note(d, note);
}

}  // namespace

bool read_receipt_file(const std::string& path, int mode, ReceiptFile& out) {
    out = {};
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return false;
    for (const std::string& l : text.lines) {
        const std::string type = fixed_field(l, 1, 2);
        if (type == "TC") break;
        if (type == "RC") {
            out.delivered = CTOD(date_text(fixed_field(l, 17, 2), fixed_field(l, 19, 2), fixed_field(l, 21, 4)));
        } else if (type == "NC") {
            if (VAL(fixed_field(l, 3, 3)) <= 0) continue;
            // The fine: 13 digits of cents.
            const double cents = VAL(fixed_field(l, 140, 13));
            out.notes.push_back("Existe multa de R$ " + trim(transform(Value(cents / 100), "@Ez 999,999,999.99")) + " datado de " +
                                date_text(fixed_field(l, 136, 2), fixed_field(l, 134, 2), fixed_field(l, 130, 4)) + " com " +
                                trim(fixed_field(l, 138, 2)) + " meses de atraso");
        } else if (type == "VC") {
            for (int i = 1; i <= 5; ++i)
                if (fixed_field(l, std::size_t(2 + i), 1) == "1")
                    out.notes.push_back("Existe pendencia na declaracao de " + pad_left(std::to_string(year::NANOATUAL - i), 10));
            out.rectifications = int(VAL(fixed_field(l, 8, 3)));
            const std::string when = date_text(fixed_field(l, 12, 2), fixed_field(l, 14, 2), fixed_field(l, 16, 4));
            if (fixed_field(l, 11, 1) == "1")
                out.notes.push_back((mode == 1 ? "Existe debito Pendente em " : "Existe Debito pendente na Receita Federal em ") + when);
            if (fixed_field(l, 20, 1) == "1") out.notes.push_back("Existe Saldo de Restituicao na Receita nao resgatado em " + when);
        } else if (type == "MC") {
            // The message is the line from its third character, less the line's last 12.
            const std::string message = trim(l.size() > 14 ? l.substr(2, l.size() - 14) : std::string());
            for (std::size_t at = 0; at < message.size(); at += 75) out.notes.push_back(CONVCAR(message.substr(at, 75)));
        }
    }
    return true;
}

std::string transmitted_folder(const std::string& rotajava, int mode) {
    if (mode == 2) return transmitted_folder_of(rotajava, year::NANOANTES);
    return transmitted_folder_of(rotajava, 0);
}

std::string transmitted_folder_of(const std::string& rotajava, int exercise) {
    std::string base = trim(rotajava);
    const std::size_t cut = UPPER(base).find("APLICACAO");
    if (cut != std::string::npos) base = base.substr(0, cut);
    if (exercise != 0) {
        // Only the program's own folder "IRPF20xx" of the path takes the other year.
        const std::string upper = UPPER(base);
        std::size_t at = std::string::npos;
        for (std::size_t p = upper.find("IRPF20"); p != std::string::npos; p = upper.find("IRPF20", p + 1)) {
            const bool starts = p == 0 || base[p - 1] == '/';
            const bool ends = p + 8 == base.size() || (p + 8 < base.size() && base[p + 8] == '/');
            if (starts && ends && std::isdigit(static_cast<unsigned char>(base[p + 6])) && std::isdigit(static_cast<unsigned char>(base[p + 7])))
                at = p;
        }
        if (at == std::string::npos) return {};
        base.replace(at + 4, 4, std::to_string(exercise));
    }
    base = folder_path(base);
    const std::string found = entry_named(base, "TRANSMITIDAS");
    return found.empty() ? base + "/TRANSMITIDAS" : found;
}

bool BUSCAREC(Operator& op, Declaration* d, const std::string& rotajava, const std::string& cpf, int mode,
              std::string* RECIBOATE) {
    const std::string folder = transmitted_folder(rotajava, mode);
    if (folder.empty()) {
        op.message("Na pasta " + trim(rotajava) + cp(" não existe nenhuma declaração transmitida!\n") +
                   cp("Confira a pasta local do programa da Receita!"));
        return false;
    }
    const std::string id = trim(cpf);
    const std::vector<std::string> files = store::folder_entries(folder, [&](const std::string& n) {
        const std::string u = UPPER(n);
        return u.size() > id.size() + 4 && u.compare(0, id.size(), id) == 0 && u.ends_with(".DEC");
    });
    if (id.size() != 11 || files.empty()) return false;
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(files.front(), text, fault)) {
        op.error("Erro de leitura: " + files.front());
        return false;
    }
    if (text.lines.empty()) return false;
    const std::string& header = text.lines.front();
    if (mode == 2) {
        if (RECIBOATE) *RECIBOATE = trim(fixed_field(header, 102, 10));
        return true;
    }
    if (d) {
        d->reg.NRORECIBO = fixed_field(header, 21, 1) == "1" ? with_check_digits(fixed_field(header, 124, 10)) : std::string();
        d->reg.RECIBOATU = with_check_digits(fixed_field(header, 165, 10));
        d->reg.RECIBOANT = with_check_digits(fixed_field(header, 204, 10));
    }
    const std::string& dec = files.front();
    const std::string rec = store::find_file(dec.substr(0, dec.size() - 3) + "REC");
    if (!rec.empty()) apply_receipt_file(d, rec);
    return true;
}

}  // namespace tarvo::import
