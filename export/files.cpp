#include "export/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cp850.h"
#include "core/myrun.h"
#include "core/numbers.h"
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

// An earlier replacement cut short (the program stopped between setting the earlier pair
// aside and finishing): a complete pair in place wins, otherwise the earlier pair returns.
void recover_interrupted(const std::string& xml, const std::string& conf) {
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

bool VEJAERRO(Operator& op, int code, const std::string& name) {
    switch (code) {
        case 0: return true;
        case 2: op.error(cp("Erro! Arquivo ") + name + cp(" não encontrado")); break;
        case 3: op.error(cp("Erro! Caminho não encontrado")); break;
        case 4: op.error(cp("Erro! Muitos arquivos abertos. Confira o Config e Autoexec.")); break;
        case 5: op.error(cp("Erro! Acesso negado. Outro terminal usando? ")); break;
        default: op.error("Erro nro: " + STR(code, 3)); break;
    }
    return false;
}

bool ABRE_DISCO(Operator& op, NewFile& file, const std::string& path) {
    if (file.create(path)) return true;
    return VEJAERRO(op, dos_error(file.error()), path);
}

bool copy_into(Operator& op, const std::string& from, NewFile& file) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        VEJAERRO(op, errno == ENOENT ? 2 : dos_error(errno), from);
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
        const RunResult r = run_program(run);
        if (file_exists(conf)) {
            out.stamped = true;
            out.why.clear();
            return out;
        }
        if (!r.started) {
            out.why = cp("Não foi possível iniciar ") + s.command.front() + " (" + std::strerror(r.error) + ")";
            return out;
        }
        if (r.timed_out) {
            out.why = cp("O programa de assinatura não terminou em ") +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(s.timeout).count()) +
                      " segundos.";
            return out;  // a tool that hung would hang again
        }
        out.why = r.exit_code != 0 ? cp("O programa de assinatura terminou com o código ") + std::to_string(r.exit_code) + "."
                                   : cp("O programa de assinatura não gravou o arquivo de controle.");
    }
    return out;
}

bool replace_and_stamp(Operator& op, const StampSettings& s, const std::string& xml, const std::string& conf,
                       const std::function<bool(NewFile&)>& fill, StampOutcome& outcome) {
    recover_interrupted(xml, conf);
    // The earlier pair waits aside; it comes back unless the new pair is complete.
    bool moved_xml = false, moved_conf = false;
    const auto put_back = [&] {
        remove_quietly(xml);
        remove_quietly(conf);
        if (moved_xml) rename_file(aside(xml), xml);
        if (moved_conf) rename_file(aside(conf), conf);
        sync_folder_of(xml);
    };
    if (file_exists(xml)) {
        if (!rename_file(xml, aside(xml))) return VEJAERRO(op, dos_error(errno), xml);
        moved_xml = true;
    }
    if (file_exists(conf)) {
        if (!rename_file(conf, aside(conf))) {
            const int e = errno;
            put_back();
            return VEJAERRO(op, dos_error(e), conf);
        }
        moved_conf = true;
    }
    {
        NewFile file;
        if (!ABRE_DISCO(op, file, xml) || !fill(file)) {
            put_back();
            return false;
        }
        if (!file.commit()) {
            const int e = file.error();
            put_back();
            return VEJAERRO(op, dos_error(e), xml);
        }
    }
    outcome = stamp_file(s, xml, conf);
    if (!outcome.stamped) {
        put_back();
        return false;
    }
    if (moved_xml) remove_quietly(aside(xml));
    if (moved_conf) remove_quietly(aside(conf));
    sync_folder_of(xml);
    return true;
}

}  // namespace tarvo::exporter
