#include "shell/batch_print.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cp850.h"
#include "core/files.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/value.h"
#include "reports/pdf_render.h"
#include "reports/print_run.h"
#include "shell/commands.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "store/access.h"
#include "utilities/letters.h"
#include "utilities/office_pages.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Reports printed once for the whole folder rather than per client: the fees list, the
// register and the address labels.
bool whole_folder(int report) { return report == 11 || report == 12 || report == 14; }

// The page choices a report has (the menu's list of pages; for the register its forms).
int page_choices(int report) {
    switch (report) {
        case 1: case 2: return 11;
        case 3: return 3;
        case 12: return 3;
        default: return 1;
    }
}

void print_result(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ";") + cp850_to_utf8(f);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// The run's settings: the program's, with a work folder of the batch's own, so that the
// terminal's print file and print copies are left as they are.
reports::PrintSettings settings_of(const Program& p, const std::string& work) {
    reports::PrintSettings s;
    s.terminal = p.NUSU;
    s.work_folder = work;
    s.install_folder = p.ROTADEF;
    s.NOMEIMP = "Sem Impressora";  // nothing is routed: the file is rendered here
    s.NROLINHAS = p.NROLINHAS;
    s.NOMEAG = p.NOMEAG;
    s.NVALDOLAR = p.NVALDOLAR;
    return s;
}

// Runs the page choices of the selection for the run's current client (or the folder) and
// joins what they printed, one after the other on new sheets.
bool print_pages(reports::PrintRun& run, PrintSelection& sel, const BatchPrintOptions& o, std::string& bytes) {
    bytes.clear();
    for (int choice : o.pages) {
        if (o.report == 12) {
            sel.QUEMOD = choice == 3 ? 1 : 2;  // labels, or a list
            run.listing.layout = choice == 2 ? 2 : 1;
            sel.QUEPAG = 1;
        } else {
            sel.QUEPAG = choice;
        }
        reports::SELECIONA(run);
        if (run.stopped) return false;
        std::string part;
        if (!read_file_bytes(run.run_file(), part) || part.empty()) continue;
        if (!bytes.empty()) bytes += "\x0C\x0D";
        bytes += part;
    }
    return true;
}

// Renders the bytes to `folder`/`name`.pdf; the file name, empty when it could not be written.
std::string render(BatchOperator& op, const std::string& bytes, const std::string& folder, const std::string& name) {
    const std::string file = name + ".pdf";
    std::string error;
    if (!reports::render_pdf(bytes, folder + "/" + file, name, &error)) {
        op.error(cp("PDF não gravado ") + folder + "/" + file + ": " + error);
        return {};
    }
    return file;
}

}  // namespace

std::string batch_print_options(const std::string& report, const std::string& pages, const std::string& pdf,
                                const std::string& letter, BatchPrintOptions& out) {
    out = {};
    if (report.empty()) return "falta --relatorio N";
    if (pdf.empty()) return "falta --pdf PASTA";
    const auto number = [](const std::string& text, int& value) {
        if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoi(text);
        return true;
    };
    if (!number(report, out.report) || out.report < 1 || out.report > 16) return cp("relatório inválido ") + report + " (1 a 16)";
    if (out.report == 5) return cp("o relatório 5 (DARF) é impresso por tarvo --batch darf");
    if (out.report == 8 && trim(letter).empty()) return "falta --carta NOME (a carta do relatório 8)";
    if (out.report != 8 && !letter.empty()) return cp("--carta só vale para o relatório 8");
    out.letter = trim(letter);
    const std::string list = pages.empty() ? std::string("1") : pages;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        int choice = 0;
        if (!number(list.substr(at, comma - at), choice) || choice < 1 || choice > page_choices(out.report))
            return cp("páginas inválidas ") + list + cp(" (o relatório ") + std::to_string(out.report) +
                   " tem as escolhas 1 a " + std::to_string(page_choices(out.report)) + ")";
        out.pages.push_back(choice);
        at = comma + 1;
    }
    out.pdf_folder = strip_trailing_slash(pdf);
    if (!fs::is_directory(out.pdf_folder)) return cp("a pasta ") + pdf + cp(" não existe");
    return {};
}

std::vector<std::string> print_clients(Program& p, BatchOperator& op, const BatchPrintOptions& o,
                                       const std::vector<std::string>& args, bool named,
                                       const std::function<std::string(const std::string&)>& cpf_of) {
    std::vector<std::string> failed;
    const fs::path work = fs::temp_directory_path() / ("tarvo-impressao-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) {
        op.error(cp("não foi possível criar a pasta de trabalho ") + work.string() + ": " + ec.message());
        return args;
    }
    PrintSelection sel = p.print;
    sel.QUEIMP = o.report;
    sel.QUEMOD = 1;
    sel.MOSIMP = sel.MOSTEL = "N";
    sel.MOSCPF = "N";
    sel.NRO_VIAS = 1;
    {
        reports::PrintRun run(p.access, sel, settings_of(p, work.string()));
        run.route = false;
        // The letter, the fees list and the labels are the office's pages.
        utilities::OfficeReports office(p.ROTADEF, merge_settings(p));
        office.letter_name = o.letter;
        run.office = &office;
        if (whole_folder(o.report)) {
            // One PDF for the folder: the named clients, or the whole register.
            op.begin("pasta " + p.access.settings.data_folder);
            sel.QUECON = 3;
            if (named)
                for (const std::string& arg : args) {
                    const std::string cpf = cpf_of(arg);
                    if (cpf.empty()) failed.push_back(arg);
                    else run.only_cpfs.push_back(cpf);
                }
            std::string bytes, file;
            const bool nothing_chosen = named && run.only_cpfs.empty();
            if (!nothing_chosen && print_pages(run, sel, o, bytes) && !bytes.empty())
                file = render(op, bytes, o.pdf_folder, reports::document_name(run, 1));
            if (!file.empty()) {
                print_result({"pasta", "impresso", file});
            } else {
                if (bytes.empty()) op.error("nada a imprimir");
                print_result({"pasta", "erro"});
                if (failed.empty()) failed.push_back("pasta");
            }
        } else {
            sel.QUECON = 1;
            for (const std::string& arg : args) {
                op.begin("CPF " + arg);
                const std::string cpf = named ? cpf_of(arg) : trim(arg);
                std::string file;
                if (!cpf.empty()) {
                    op.begin("CPF " + cpf);
                    store::Table& reg = p.access.area(9);
                    reg.set_order(1);
                    std::string bytes;
                    if (!reg.is_open() || !reg.seek(Value(cpf))) {
                        op.error(cp("contribuinte não cadastrado na pasta"));
                    } else {
                        run.CPF = cpf;
                        try {
                            if (print_pages(run, sel, o, bytes) && !bytes.empty())
                                file = render(op, bytes, o.pdf_folder, reports::document_name(run, 1));
                            else if (!run.stopped && bytes.empty())
                                op.error("nada a imprimir");
                        } catch (const std::exception& e) {
                            // A table that failed under this client: reported, the next goes on.
                            op.error(e.what());
                        }
                    }
                }
                if (!file.empty()) {
                    print_result({cpf, "impresso", file});
                } else {
                    failed.push_back(cpf.empty() ? arg : cpf);
                    print_result({failed.back(), "erro"});
                }
            }
        }
    }
    fs::remove_all(work, ec);
    return failed;
}

}  // namespace tarvo
