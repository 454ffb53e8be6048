// The filing program's data folder: the declaration copied into its CPF folder and
// stamped (DISQUETE), and the program's index of declarations rebuilt (RECUP_INDICE).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cp850.h"
#include "core/files.h"
#include "core/text.h"
#include "core/year.h"
#include "core/system_error.h"
#include "export/files.h"
#include "export/format.h"

namespace tarvo::exporter {
namespace {

namespace fs = std::filesystem;

bool folder_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string without_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The first file of `folder` named cpf + "-" + ten characters + extension, by name.
std::string first_match(const fs::path& folder, const std::string& cpf, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == cpf.size() + 11 + extension.size() && name.compare(0, cpf.size(), cpf) == 0 &&
            name[cpf.size()] == '-' && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

}  // namespace

bool DISQUETE(Operator& op, const ExportSettings& s, const std::string& cpf) {
    const std::string folder = declaration_folder(s, cpf);
    bool created = false;
    if (!folder_exists(folder)) {
        if (::mkdir(folder.c_str(), 0755) != 0) {
            const int e = errno;
            op.error(cp("Problemas ao criar a pasta indicada abaixo. Confira se o \n"
                        "programa da Receita foi instalado nesse micro e na pasta indicada abaixo\n"
                        " Não sendo igual, corrija esse endereço no menu Env. Receita        \n") +
                     folder + "\n" + system_error_text(e));
            return false;
        }
        created = true;
    }
    const std::string xml = declaration_file(s, cpf, ".xml");
    const std::string conf = declaration_file(s, cpf, ".conf");
    StampOutcome outcome;
    outcome.stamped = true;
    const bool done = replace_and_stamp(op, s.stamp, xml, conf,
                                        [&](NewFile& f) { return copy_into(op, work_file(s), f); }, outcome);
    if (!done) {
        if (created) ::rmdir(folder.c_str());  // only a folder this export made, and only when empty
        if (outcome.tool_missing)
            op.error(cp("A declaração não foi transferida\n") + outcome.why);
        else if (!outcome.stamped)
            op.error(cp("A declaração não foi transferida\nConfira se a pasta de instalação do IRPF é: \n") +
                     without_slash(s.LOCIRPF) +
                     cp("\nNão sendo igual, corrija esse endereço no menu Env. Receita\n"
                        "Verifique também se o JAVA está instalado\n") +
                     outcome.why);
        return false;
    }
    ::unlink(declaration_file(s, cpf, ".BKP").c_str());
    return true;
}

bool RECUP_INDICE(Operator& op, const ExportSettings& s, int ask) {
    if (ask == 1 &&
        op.ask_yes_no(cp("Essa opção deve ser usada para recuperar a lista dos CPFs\n"
                         "perdidos nas declarações da Receita IRPF 20") +
                          year::CANOATUAL + "\n Continua?") != 'S')
        return false;
    const std::string root = without_slash(s.LOCIRPF);
    std::vector<std::string> folders;
    std::size_t entries = 0;
    std::error_code ec;
    if (!root.empty() && folder_exists(root)) {
        for (const auto& e : fs::directory_iterator(root, ec)) {
            ++entries;
            const std::string name = e.path().filename().string();
            if (name.size() == 11 && name[0] >= '0' && name[0] <= '9' && e.is_directory(ec)) folders.push_back(name);
        }
    }
    if (entries == 0) {
        op.error(cp("Não existem arquivos para serem recuperados! A Pasta esta correta?"));
        return false;
    }
    std::sort(folders.begin(), folders.end());

    std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe xmlns=" + exporter::quoted(xml_safe(s.xml_namespace)) +
                        " classeJava=\"serpro.ppgd.irpf.ColecaoIdDeclaracao\""
                        " tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\">";
    int without_conf = 0, defective = 0, in_progress = 0, transmitted = 0;
    std::vector<std::string> unstamped;
    for (const std::string& cpf : folders) {
        const fs::path folder = fs::path(root) / cpf;
        const std::string xml = first_match(folder, cpf, ".xml");
        const std::string conf = first_match(folder, cpf, ".conf");
        if (xml.empty() || conf.empty()) {
            // Left as it is: the filing program's own files are not this program's to delete.
            ++without_conf;
            unstamped.push_back(cpf);
            continue;
        }
        std::string text;
        const bool read = read_file_bytes((folder / xml).string(), text);
        const std::string marker = "<copiaIdentificador";
        const std::size_t at = text.find(marker);
        const std::size_t from = at + marker.size();
        if (!read || at == std::string::npos || text.size() < from + 9 ||
            text.compare(text.size() - 9, 9, "</classe>") != 0) {
            op.error(cp("Erro de leitura ") + (folder / xml).string());
            ++defective;
            continue;
        }
        index += "<item" + text.substr(from, text.size() - 9 - from);
        if (xml.compare(cpf.size() + 1, 10, "0000000000") != 0) ++transmitted;
        else ++in_progress;
    }
    index += "</classe>";

    const std::string path = root + "/iddeclaracoes.xml";
    StampOutcome outcome;
    outcome.stamped = true;
    const bool done = replace_and_stamp(op, s.stamp, path, root + "/iddeclaracoes.conf", [&](NewFile& f) {
        if (f.write(index)) return true;
        op.error(cp("Problemas na gravação da Declaração."));
        return false;
    }, outcome);
    if (!done) {
        if (outcome.tool_missing)
            op.error(outcome.why);
        else if (!outcome.stamped)
            op.error(cp("Confira a versão do Java! \nConfira se a pasta de instalação do IRPF é: \n") + root + "\n" +
                     outcome.why);
        return false;
    }
    if (ask != 1) return true;
    const int total = int(folders.size());
    std::string report = cp("Recuperação de CPF´s do programa da Receita\n");
    report += "    Do total de " + std::to_string(total) + " pastas foram:";
    const auto line = [&report](int n, const std::string& before, const std::string& after) {
        if (n > 0) report += "\n" + before + std::to_string(n) + after;
    };
    line(total - without_conf - defective, "    Recuperadas ", cp(" declarações"));
    line(without_conf + defective, cp("Não recuperadas "), " sendo:");
    line(without_conf, "   Pasta Vazia  ", " sem arquivo CONF");
    for (std::size_t i = 0; i < unstamped.size() && i < 10; ++i) report += "\n      " + unstamped[i];
    if (unstamped.size() > 10) report += "\n      ...";
    line(defective, "   Arquivo XML  ", " com defeito");
    line(in_progress, "  Em preenchimento ", " OK ");
    line(transmitted, cp("  Já Transmitidas  "), " OK ");
    op.message(report);
    return true;
}

}  // namespace tarvo::exporter
