#include "export/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cp850.h"
#include "core/myrun.h"
#include "core/numbers.h"

namespace tarvo::exporter {
namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void sync_folder(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string aside(const std::string& path) { return path + ".ANT"; }

bool rename_file(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// An earlier replacement cut short (the program stopped between setting the earlier pair
// aside and finishing): a complete pair in place wins, otherwise the earlier pair returns.
void recover_interrupted(const std::string& xml, const std::string& conf) {
    if (!file_exists(aside(xml)) && !file_exists(aside(conf))) return;
    if (file_exists(xml) && file_exists(conf)) {
        ::unlink(aside(xml).c_str());
        ::unlink(aside(conf).c_str());
        return;
    }
    for (const std::string& f : {xml, conf})
        if (file_exists(aside(f))) {
            ::unlink(f.c_str());
            rename_file(aside(f), f);
        }
}

}  // namespace

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool NewFile::create(const std::string& path) {
    path_ = path;
    temp_ = path + ".TMP";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = errno;
        temp_.clear();
        return false;
    }
    return true;
}

bool NewFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool NewFile::commit() {
    if (fd_ < 0) return false;
    const bool synced = ::fsync(fd_) == 0;
    if (!synced) error_ = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || !rename_file(temp_, path_)) {
        if (error_ == 0) error_ = errno;
        return false;
    }
    temp_.clear();
    sync_folder(path_);
    return true;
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
        const auto slash = jar.find_last_of('/');
        out.tool_missing = true;
        out.why = cp("O arquivo ") + (slash == std::string::npos ? jar : jar.substr(slash + 1)) +
                  cp(" não foi encontrado na pasta ") + folder_of(jar);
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
        ::unlink(xml.c_str());
        ::unlink(conf.c_str());
        if (moved_xml) rename_file(aside(xml), xml);
        if (moved_conf) rename_file(aside(conf), conf);
        sync_folder(xml);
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
    if (moved_xml) ::unlink(aside(xml).c_str());
    if (moved_conf) ::unlink(aside(conf).c_str());
    sync_folder(xml);
    return true;
}

}  // namespace tarvo::exporter
