#include "reports/print_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/files.h"
#include "core/ids.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/pdf_render.h"
#include "reports/print_service.h"
#include "reports/viewer.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/durable.h"
#include "store/error.h"
#include "ui/prompts.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo::reports {

namespace fs = std::filesystem;

PrintRun::PrintRun(store::Access& a, PrintSelection& selection, PrintSettings s, Ui* u)
    : access(a), sel(selection), settings(std::move(s)), ui(u) {}

PrintRun::~PrintRun() = default;

Operator& PrintRun::op() { return access.op(); }

std::string PrintRun::work(const std::string& name) const {
    const std::string& w = settings.work_folder;
    return w.empty() ? name : (w.back() == '/' ? w + name : w + "/" + name);
}

Declaration* PrintRun::declaration() { return decl_.get(); }

namespace {

PrintService& service_of(PrintRun& r) { return r.service ? *r.service : print_service(); }

bool append_file(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!read_file_bytes(from, bytes)) return true;  // nothing written for this client
    std::ofstream out(to, std::ios::binary | std::ios::app);
    out << bytes;
    out.flush();
    return bool(out);
}

// A document name made safe as a file name: letters, digits, blank, '-' and '_'.
std::string safe_name(const std::string& name) {
    std::string out;
    for (char ch : CONVCAR(name)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == ' ' || c == '-' || c == '_') out.push_back(ch);
    }
    out = trim(out);
    return out.empty() ? std::string("IMPRESSAO") : out;
}

bool single_client(const PrintRun& r) { return r.sel.QUECON == 1; }

void write_error(PrintRun& r, const std::string& path, const std::string& why) {
    r.op().error(cp("Erro ao gravar o arquivo de impressão ") + path + ": " + why + cp("\nNada foi impresso."));
}

// With a copy per client the pages go to PROV-DOS.TXT; what IMP_NOMES has not yet moved
// into the run's file joins it before the run's file is routed. False (with the message)
// when the print file could not be written whole.
bool close_print_file(PrintRun& r) {
    if (!r.file.is_open()) return true;
    const std::string path = r.file.path();
    if (!r.file.close()) {
        write_error(r, path, r.file.error());
        return false;
    }
    if (path == r.client_file()) {
        const bool joined = append_file(path, r.run_file());
        std::error_code ec;
        fs::remove(path, ec);
        if (!joined) {
            write_error(r, r.run_file(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace

bool print_write_failed(PrintRun& r) {
    if (!r.file.failed()) return false;
    const std::string path = r.file.path();
    const std::string why = r.file.error();
    (void)r.file.close();  // it failed already: the error below says so
    write_error(r, path, why);
    r.stopped = true;
    return true;
}

bool PREP_IMP(PrintRun& r) {
    r.ARQ_IMP = r.sel.MOSCPF == "S" ? r.client_file() : r.run_file();
    if (!r.file.create(r.ARQ_IMP)) {
        r.op().error(cp("Não foi possível criar o arquivo de impressão\n") + r.ARQ_IMP + "\n" + r.file.error());
        r.ARQ_IMP = " ";
        return false;
    }
    r.page.out = &r.file;
    r.page.QLIN = 0;
    return true;
}

bool PAREIMP(PrintRun& r) {
    if (r.op().escape_pressed()) {
        if (r.ui) r.ui->screen.hide_cursor();
        if (r.op().ask_yes_no(cp("Abandona a impressão ?"), 'N') == 'S') {
            (void)r.file.close();  // abandoned: what it holds is not printed
            r.CAN_IMP = true;
        } else {
            r.CAN_IMP = false;
        }
    }
    r.page.CAN_IMP = r.CAN_IMP;
    return r.CAN_IMP;
}

std::string copy_file_name(const std::string& cpf, const std::string& name) {
    const std::string n = trim(name);
    std::string part = n;
    const std::size_t first = n.find(' ');
    if (first != std::string::npos) part = n.substr(0, first + 1) + n.substr(n.rfind(' ') + 1);
    return safe_name(trim(cpf) + part) + ".TXT";
}

void IMP_NOMES(PrintRun& r) {
    if (r.sel.MOSCPF != "S" || !r.file.is_open()) return;
    const std::string prov = r.client_file();
    if (!r.file.close()) {
        write_error(r, prov, r.file.error());
        r.stopped = true;
        return;
    }
    if (!append_file(prov, r.run_file())) {
        write_error(r, r.run_file(), std::strerror(errno));
        r.stopped = true;
        return;
    }
    std::error_code ec;
    fs::rename(prov, r.work(copy_file_name(r.CPF, r.NOMECONTR)), ec);
    if (ec) r.op().error(cp("Não foi possível guardar a cópia ") + copy_file_name(r.CPF, r.NOMECONTR) + ": " + ec.message());
    if (!r.file.create(prov)) {
        r.op().error(cp("Não foi possível criar o arquivo de impressão\n") + prov + "\n" + r.file.error());
        r.stopped = true;
    }
}

std::string document_name(const PrintRun& r, int kind) {
    const std::string cpf = trim(r.CPF);
    if (kind == 0) return cpf;
    const std::string year = year::CANOATUAL;
    switch (r.sel.QUEIMP) {
        case 5: return "Darf-" + year + "-" + cpf;
        case 3: return "ARural-" + year + "-" + cpf;
        case 4:
        case 10: return "LCaixa-" + year + "-" + cpf;
        case 9: return "Anota-" + year + "-" + cpf;
        case 12: return "Cadastro-" + year;  // the folder's register, not one client's
        default: return "Decla-" + year + "-" + cpf;
    }
}

bool READSTREAM(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size <= 0) return false;
    if (size >= 2) {
        f.seekg(size - 2);
        char tail[2];
        f.read(tail, 2);
        if (tail[0] == kFormFeed) {
            f.seekp(size - 2);
            f.put(' ');
        }
    }
    return bool(f);
}

bool IMP_TXT(PrintRun& r, const std::string& document) {
    if (!close_print_file(r)) return false;
    const std::string path = r.run_file();
    if (!READSTREAM(path)) {
        if (single_client(r)) r.op().error("Nada para imprimir!!");
        return false;
    }
    std::string& output = r.settings.NOMEIMP;
    if (output == "NAO DOS") {
        std::error_code ec;
        fs::copy_file(path, r.work(safe_name(document) + ".txt"), fs::copy_options::overwrite_existing, ec);
        return CHAMA_NDOS(r, path, document);
    }
    if (output == "Sem Impressora") {
        CHAMA_NOTEPAD(r, path);
        return true;
    }
    if (r.sel.MOSIMP == "S") CONFIMP(r, 2);
    if (r.sel.MOSTEL == "S") CHAMA_NOTEPAD(r, path);
    if (output == "NAO DOS") return CHAMA_NDOS(r, path, document);
    if (output == "Sem Impressora") return true;
    return IMPRIMEX(r, path, output, document);
}

void CHAMA_NOTEPAD(PrintRun& r, const std::string& path) {
    std::string bytes;
    if (!r.ui || !read_file_bytes(path, bytes)) return;
    show_print_file(*r.ui, bytes, fs::path(path).filename().string());
}

bool CHAMA_NDOS(PrintRun& r, const std::string& path, const std::string& document) {
    PrintService& service = service_of(r);
    if (r.sel.MOSTEL == "S") CHAMA_NOTEPAD(r, path);
    std::string queue;
    if (r.sel.MOSIMP == "S" && r.ui) {
        const std::vector<std::string> queues = service.printers();
        if (!queues.empty()) {
            PickOptions o;
            o.top = 3;
            o.left = 20;
            o.width = 32;
            o.max_rows = 15;
            const int chosen = pick_list(*r.ui, cp("   Impressora de texto"), queues, 1, o);
            if (chosen == 0) return false;
            queue = queues[std::size_t(chosen - 1)];
        }
    } else {
        queue = service.default_printer();
    }
    if (queue.empty()) {
        r.op().error(cp("Não há impressora de texto disponível.\nO texto está em ") + path);
        return false;
    }
    std::string error;
    if (service.submit(queue, path, document, true, 1, &error) == 0) {
        r.op().error(cp("ATENÇÃO !!! Não foi possível Iniciar a Impressão\n \t Favor Verificar a Impressora\n") + error);
        return false;
    }
    return true;
}

bool IMPRIMEX(PrintRun& r, const std::string& path, const std::string& printer, const std::string& document) {
    std::string bytes;
    if (!read_file_bytes(path, bytes)) {
        r.op().error("Erro de leitura");
        return false;
    }
    if (bytes.empty()) {
        if (single_client(r)) r.op().error(cp("Arquivo de impressão vazio!"));
        return false;
    }
    const std::string pdf = r.work(safe_name(document) + ".pdf");
    std::string error;
    if (!render_pdf(bytes, pdf, document, &error)) {
        r.op().error(cp("ATENÇÃO !!! Não foi possível iniciar a impressão\nVerifique se a Impressora está ligada.\n") + error);
        return false;
    }
    if (service_of(r).submit(printer, pdf, document, false, 1, &error) == 0) {
        r.op().error(cp("ATENÇÃO !!! Não foi possível Iniciar a Impressão\n \t Favor Verificar a Impressora\n") + error);
        return false;
    }
    return true;
}

std::string ESC_IMP(PrintRun& r) {
    // A machine without printers is offered the two outputs that need none, without an
    // error: the list itself shows there is no printer to choose.
    std::vector<std::string> names = service_of(r).printers();
    names.push_back("NAO DOS");
    names.push_back("Sem Impressora");
    int start = 3;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == r.settings.NOMEIMP) start = int(i) + 1;
    if (!r.ui) return r.settings.NOMEIMP;
    PickOptions o;
    o.top = 3;
    o.left = 20;
    o.width = 32;
    o.max_rows = 15;
    o.escape = false;
    const int chosen = pick_list(*r.ui, cp("   Seleção da impressora"), names, std::min(start, int(names.size())), o);
    return chosen > 0 ? names[std::size_t(chosen - 1)] : r.settings.NOMEIMP;
}

void CONFIMP(PrintRun& r, int mode) {
    (void)mode;
    store::Access& a = r.access;
    const bool was_open = a.is_open({57, store::Role::Table});
    if (!was_open && !a.ABERTURA(57)) return;
    store::Table& t = a.area(57);
    if (t.is_open() && t.seek(Value(r.settings.terminal))) r.settings.NOMEIMP = trim(t.get("NOMEIMP").text());
    const std::string chosen = ESC_IMP(r);
    if (t.is_open() && t.seek(Value(r.settings.terminal)) && a.REC_LOCK(t, 5)) {
        t.put("NOMEIMP", Value(chosen));
        t.put("SEQ0", Value(std::string(1, kCondensed)));
        t.put("SEQ1", Value(std::string(1, kNormal)));
        t.unlock();
    }
    if (!was_open) a.close(57);
    if (chosen != r.settings.NOMEIMP) {
        r.settings.NOMEIMP = chosen;
        if (r.services) r.services->printer_changed(chosen);
    }
}

namespace {

// A month typed in a small dialog, within first..12; false on Esc.
bool ask_month(PrintRun& r, const std::string& prompt, int& month, int first) {
    Value v{double(month)};
    for (;;) {
        if (!entry_dialog(*r.ui, "Selecione", {{prompt, &v, "99", cp("Mês entre ") + STR(first, 2) + " e 12"}}))
            return false;
        const int typed = int(v.number());
        if (typed >= first && typed <= 12) {
            month = typed;
            return true;
        }
        r.op().error(cp("Mês fora dos limites: entre ") + std::to_string(first) + " e 12");
    }
}

}  // namespace

bool ESCOLHE_MES(PrintRun& r) {
    MonthChoice& m = r.months;
    if (r.ui) {
        const std::vector<std::string> lines = {
            " Todos os meses", cp(" Somente o Mês ") + STR(m.MES_INIC, 2),
            cp(" Faixa de meses do mês ") + STR(m.MES_INIC, 2) + " ao " + STR(m.MES_FINAL, 2)};
        PickOptions o;
        o.top = 0;
        o.left = 0;
        const int chosen = pick_list(*r.ui, "Selecione", lines, std::clamp(m.QUEMES, 1, 3), o);
        if (chosen == 0) return false;  // the previous choice stays
        MonthChoice edited = m;
        edited.QUEMES = chosen;
        if (chosen == 2 && !ask_month(r, cp("Somente o Mês "), edited.MES_INIC, 1)) return false;
        if (chosen == 3) {
            if (!ask_month(r, cp("Do mês "), edited.MES_INIC, 1)) return false;
            edited.MES_FINAL = std::max(edited.MES_FINAL, edited.MES_INIC);
            if (!ask_month(r, "ao ", edited.MES_FINAL, edited.MES_INIC)) return false;
        }
        m = edited;
    }
    if (m.QUEMES == 1) m.MES_INIC = 1;
    return true;
}

bool ESCOLHE_COMO(PrintRun& r, int kind) {
    MonthChoice& m = r.months;
    // On the screen the choice starts from the whole year; without one the months preset
    // by the caller stand.
    if (r.ui) {
        m.MES_INIC = 1;
        m.MES_FINAL = 12;
    }
    if (!ESCOLHE_MES(r)) return false;
    if (m.QUEMES == 2) m.AVANCA_PAG = "S";
    else m.AVANCA_PAG = std::string(1, r.op().ask_yes_no(cp("Avança página em cada mês ?"), 'S'));
    if (m.MES_INIC == 1) m.CALC_SALD = "N";
    else m.CALC_SALD = std::string(1, r.op().ask_yes_no("Calcula e Imprime saldo anterior ?", 'N'));
    if (kind == 2) m.IMPR_RESU = std::string(1, r.op().ask_yes_no("Deseja imprimir o Resumo de Todos os meses?", 'N'));
    return true;
}

std::string safe_file_name(std::string_view name) {
    std::string s(name);
    const std::size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != ':' && c != '*' && c != '?' && c != '"' && c != '<' &&
            c != '>' && c != '|')
            out += c;
    for (std::size_t at; (at = out.find("..")) != std::string::npos;) out.erase(at, 1);
    out = trim(out);
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
    return out;
}

std::vector<std::string> read_group(const std::string& path, int* refused) {
    std::string bytes;
    std::vector<std::string> out;
    if (refused) *refused = 0;
    if (!read_file_bytes(path, bytes)) return out;
    // One CPF a line, in quotes; lines end with CR LF (or LF alone).
    std::istringstream in(bytes);
    std::string l;
    while (std::getline(in, l)) {
        std::string cpf;
        for (char c : l)
            if (c != '"' && c != '\r' && c != ' ' && c != '\t') cpf += c;
        if (cpf.empty()) continue;
        bool digits = cpf.size() == 11;
        for (char c : cpf) digits = digits && c >= '0' && c <= '9';
        if (digits && cpf_check_digits(cpf.substr(0, 9)) == cpf.substr(9)) {
            out.push_back(cpf);
        } else if (refused) {
            ++*refused;
        }
    }
    return out;
}

bool write_group(const std::string& path, const std::vector<std::string>& cpfs) {
    std::string text;
    for (const std::string& c : cpfs) text += '"' + pad_right(trim(c), 11) + "\"\r\n";
    try {
        return store::write_file_atomically(path, text);
    } catch (const store::StoreError&) {
        return false;
    }
}

}  // namespace tarvo::reports
