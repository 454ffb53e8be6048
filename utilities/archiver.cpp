#include "utilities/archiver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "core/cp850.h"
#include "core/files.h"
#include "core/myrun.h"
#include "core/text.h"
#include "store/durable.h"
#include "store/names.h"

namespace tarvo::utilities {
namespace {

// Runs the archiver with `args`; its standard output to `output` when given. False with
// why unless it ended with status 0.
bool run_7z(const std::vector<std::string>& args, const std::string& working_dir, std::string& why,
            const std::string& output = {}) {
    RunOptions o;
    o.argv.push_back(archiver_program());
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.working_dir = working_dir;
    o.output_file = output;
    o.die_with_caller = true;
    const RunResult r = run_program(o);
    if (!r.started) {
        why = r.error == ENOENT ? cp("o compactador ") + o.argv[0] + cp(" não foi encontrado: instale o pacote p7zip-full")
                                : cp("o compactador ") + o.argv[0] + cp(" não pôde ser iniciado (erro ") +
                                      std::to_string(r.error) + ")";
        return false;
    }
    if (r.exit_code != 0) {
        why = cp("o compactador terminou com o código ") + std::to_string(r.exit_code) +
              (r.exit_code == 2 ? cp(" (erro fatal: arquivo danificado, disco cheio ou sem acesso)")
               : r.exit_code == 1 ? cp(" (aviso: algum arquivo não pôde ser lido)")
               : r.exit_code == 8 ? cp(" (memória insuficiente)")
                                  : std::string());
        return false;
    }
    return true;
}

}  // namespace

std::string archiver_program() {
    const char* e = std::getenv("TARVO_7Z");
    return e && *e ? std::string(e) : std::string("7z");
}

bool archiver_available(std::string& why) {
    const std::string program = archiver_program();
    auto missing = [&] {
        why = cp("o compactador ") + program +
              cp(" não foi encontrado: instale o pacote p7zip-full (apt-get install p7zip-full)");
        return false;
    };
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 || missing();
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return missing();
}

bool archive_files(const std::string& archive, const std::string& format_name, const std::string& folder,
                   const std::vector<std::string>& names, std::string& why) {
    const bool zip = UPPER(format_name).ends_with(".ZIP");
    // The archiver runs inside `folder`: the archive named from here.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(archive, ec);
    std::vector<std::string> args = {"a", zip ? "-tzip" : "-t7z", "-bd", "-y", "-ssc", ec ? archive : where.string(), "--"};
    args.insert(args.end(), names.begin(), names.end());
    return run_7z(args, folder, why);
}

bool test_archive(const std::string& archive, std::string& why) {
    return run_7z({"t", "-bd", "-y", "--", archive}, {}, why);
}

bool list_archive(const std::string& archive, std::vector<ArchiveEntry>& entries, std::string& why) {
    const std::string out = store::temp_path_for(archive + ".lst");
    const bool ok = run_7z({"l", "-slt", "-ba", "--", archive}, {}, why, out);
    std::string text;
    const bool read = read_file_bytes(out, text);
    store::remove_file(out);
    if (!ok) return false;
    if (!read) {
        why = cp("a lista do arquivo compactado não pôde ser lida");
        return false;
    }
    entries.clear();
    std::istringstream in(text);
    std::string line;
    ArchiveEntry* cur = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 3);
        if (key == "Path") {
            entries.push_back({});
            cur = &entries.back();
            cur->name = value;
        } else if (!cur) {
            continue;
        } else if (key == "Size") {
            cur->size = std::strtoull(value.c_str(), nullptr, 10);
        } else if (key == "CRC") {
            cur->crc = UPPER(value);
        } else if (key == "Folder") {
            cur->folder = value == "+";
        } else if (key == "Attributes") {
            cur->folder = cur->folder || (!value.empty() && value[0] == 'D');
        }
    }
    return true;
}

bool extract_archive(const std::string& archive, const std::string& folder, const std::vector<std::string>& names,
                     std::string& why) {
    std::vector<std::string> args = {"x", "-bd", "-y", "-aoa", "-ssc", "-o" + folder, "--", archive};
    args.insert(args.end(), names.begin(), names.end());
    return run_7z(args, {}, why);
}

std::string file_crc(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::string buffer(1 << 16, '\0');
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize n = in.gcount();
        if (n > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(crc & 0xFFFFFFFFu));
    return hex;
}

}  // namespace tarvo::utilities
