#include "export/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cp850.h"
#include "core/myrun.h"
#include "core/numbers.h"
#include "core/system_error.h"
#include "store/error.h"

namespace tarvo::exporter {
namespace {

std::string aside(const std::string& path) { return path + ".ANT"; }

// Renames a file of the pair (durably: the folder is synced); false with errno set.
bool rename_file(const std::string& from, const std::string& to) {
    try {
        store::replace_file(from, to);
        return true;
    } catch (const store::StoreError& e) {
        errno = e.code();
        return false;
    }
}

void remove_quietly(const std::string& path) {
    try {
        store::remove_file(path);
    } catch (const store::StoreError&) {
    }
}

void sync_folder_of(const std::string& path) {
    try {
        store::sync_folder(store::folder_of(path));
    } catch (const store::StoreError&) {
    }
}

// The folder where a new pair is written and stamped before it replaces the earlier one.
std::string staging_folder(const std::string& xml) { return store::join_path(store::folder_of(xml), ".TARVO_NOVO"); }

// An earlier replacement cut short (the program stopped): a new pair whose document was
// already switched in gets its control file too; a pair not yet switched is dropped, the
// earlier one being still in place. Pairs set aside as ".ANT" by older versions come back
// unless a complete pair is in place.
void recover_interrupted(const std::string& xml, const std::string& conf) {
    const std::string staging = staging_folder(xml);
    if (::access(staging.c_str(), F_OK) == 0) {
        const std::string new_xml = store::join_path(staging, store::name_of(xml));
        const std::string new_conf = store::join_path(staging, store::name_of(conf));
        if (!file_exists(new_xml) && file_exists(new_conf)) rename_file(new_conf, conf);
        for (const std::string& f : store::folder_entries(staging, [](const std::string&) { return true; }))
            remove_quietly(f);
        ::rmdir(staging.c_str());
        sync_folder_of(xml);
    }
    if (!file_exists(aside(xml)) && !file_exists(aside(conf))) return;
    if (file_exists(xml) && file_exists(conf)) {
        remove_quietly(aside(xml));
        remove_quietly(aside(conf));
        return;
    }
    for (const std::string& f : {xml, conf})
        if (file_exists(aside(f))) {
            remove_quietly(f);
            rename_file(aside(f), f);
        }
}

}  // namespace

NewFile::NewFile() = default;

NewFile::~NewFile() = default;

bool NewFile::create(const std::string& path) {
    try {
        file_ = std::make_unique<store::FileReplacement>(path);
        written_ = 0;
        return true;
    } catch (const store::StoreError& e) {
        error_ = e.code();
        return false;
    }
}

bool NewFile::write(std::string_view bytes) {
    if (!file_) return false;
    try {
        file_->file().write_at(written_, bytes);
        written_ += bytes.size();
        return true;
    } catch (const store::StoreError& e) {
        error_ = e.code() ? e.code() : ENOSPC;
        return false;
    }
}

bool NewFile::commit() {
    if (!file_) return false;
    try {
        file_->commit();
        file_.reset();
        return true;
    } catch (const store::StoreError& e) {
        error_ = e.code();
        file_.reset();
        return false;
    }
}

int dos_error(int e) {
    switch (e) {
        case 0: return 0;
        case ENOENT: return 3;  // a file being created: its folder is missing
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EROFS: case ETXTBSY: return 5;
        default: return e;
    }
}

bool VEJAERRO(Operator& op, int code, const std::string& name, int system_error) {
    if (code == 0) return true;
    // What the system said, with the path, where it is known: a folder that is read only or
    // full is no other terminal's doing.
    const std::string said = system_error ? "\n" + system_error_text(system_error) + ": " + name : std::string();
    switch (code) {
        case 2: op.error(cp("Erro! Arquivo ") + name + cp(" não encontrado")); break;
        case 3: op.error(cp("Erro! Caminho não encontrado") + said); break;
        case 4: op.error(cp("Erro! Muitos arquivos abertos. Confira o Config e Autoexec.") + said); break;
        case 5:
            op.error(system_error ? cp("Erro! Acesso negado.") + said : cp("Erro! Acesso negado. Outro terminal usando? "));
            break;
        default: op.error("Erro nro: " + STR(code, 3) + said); break;
    }
    return false;
}

bool system_error(Operator& op, int errno_value, const std::string& path) {
    return VEJAERRO(op, dos_error(errno_value), path, errno_value);
}

bool ABRE_DISCO(Operator& op, NewFile& file, const std::string& path) {
    if (file.create(path)) return true;
    return system_error(op, file.error(), path);
}

bool copy_into(Operator& op, const std::string& from, NewFile& file) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        if (errno == ENOENT) VEJAERRO(op, 2, from);
        else system_error(op, errno, from);
        return false;
    }
    char block[1024];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        if (n > 0 && !file.write(std::string_view(block, n))) {
            op.error(cp("Problemas na gravação da Declaração."));
            ok = false;
            break;
        }
        if (n < sizeof block) {
            if (std::ferror(in)) {
                op.error(cp("Erro de leitura ") + from);
                ok = false;
            }
            break;
        }
    }
    std::fclose(in);
    return ok;
}

StampOutcome stamp_file(const StampSettings& s, const std::string& xml, const std::string& conf) {
    StampOutcome out;
    if (s.command.empty()) {
        out.why = cp("O programa de assinatura da Receita não está configurado.");
        return out;
    }
    // "java -jar FILE": a missing FILE is the cause to name (Java would only say it cannot
    // open it).
    for (std::size_t i = 0; i + 1 < s.command.size(); ++i) {
        if (s.command[i] != "-jar") continue;
        std::string jar = s.command[i + 1];
        if (!jar.empty() && jar.front() != '/' && !s.working_dir.empty()) jar = s.working_dir + "/" + jar;
        if (file_exists(jar)) break;
        const std::string folder = store::folder_of(jar);
        out.tool_missing = true;
        out.why = cp("O arquivo ") + store::name_of(jar) + cp(" não foi encontrado na pasta ") +
                  (folder.empty() ? "." : folder);
        return out;
    }
    RunOptions run;
    run.argv = s.command;
    run.argv.push_back(xml);
    run.timeout = s.timeout;
    run.working_dir = s.working_dir;
    for (int attempt = 0; attempt < 2; ++attempt) {
        remove_quietly(conf);  // only a control file the tool writes now counts
        const RunResult r = run_program(run);
        // Stamped: the tool ended by itself with success and left the control file. A control
        // file of a tool that failed, or was stopped, is not trusted.
        if (r.started && r.exited && r.exit_code == 0 && file_exists(conf)) {
            out.stamped = true;
            out.why.clear();
            return out;
        }
        remove_quietly(conf);
        if (!r.started) {
            out.why = cp("Não foi possível iniciar ") + s.command.front() + " (" + system_error_text(r.error) + ")";
            return out;
        }
        if (r.timed_out) {
            out.why = cp("O programa de assinatura não terminou em ") +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(s.timeout).count()) +
                      " segundos.";
            return out;  // a tool that hung would hang again
        }
        if (r.exit_code < 0) out.why = cp("O programa de assinatura foi interrompido (sinal ") + std::to_string(-r.exit_code) + ").";
        else if (r.exit_code != 0) out.why = cp("O programa de assinatura terminou com o código ") + std::to_string(r.exit_code) + ".";
        else out.why = cp("O programa de assinatura não gravou o arquivo de controle.");
    }
    return out;
}

bool replace_and_stamp(Operator& op, const StampSettings& s, const std::string& xml, const std::string& conf,
                       const std::function<bool(NewFile&)>& fill, StampOutcome& outcome) {
    recover_interrupted(xml, conf);
    // The new pair is written and stamped in a folder of its own beside the earlier pair, which
    // stays in place (the filing program sees a stamped pair all along) until the switch.
    const std::string staging = staging_folder(xml);
    const std::string new_xml = store::join_path(staging, store::name_of(xml));
    const std::string new_conf = store::join_path(staging, store::name_of(conf));
    if (::mkdir(staging.c_str(), 0755) != 0) return system_error(op, errno, staging);
    const auto discard = [&] {
        remove_quietly(new_xml);
        remove_quietly(new_conf);
        ::rmdir(staging.c_str());
    };
    {
        NewFile file;
        if (!ABRE_DISCO(op, file, new_xml) || !fill(file)) {
            discard();
            return false;
        }
        if (!file.commit()) {
            const int e = file.error();
            discard();
            return system_error(op, e, new_xml);
        }
    }
    outcome = stamp_file(s, new_xml, new_conf);
    if (!outcome.stamped) {
        discard();
        return false;
    }
    // The switch: the document, then its control file (a stop in between is completed by the
    // next export, recover_interrupted()).
    if (!rename_file(new_xml, xml)) {
        const int e = errno;
        discard();
        return system_error(op, e, xml);
    }
    if (!rename_file(new_conf, conf)) return system_error(op, errno, conf);
    ::rmdir(staging.c_str());
    sync_folder_of(xml);
    return true;
}

}  // namespace tarvo::exporter
