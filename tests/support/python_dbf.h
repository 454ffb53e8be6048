// Tables written by another program: python3-dbf (the system's python) builds them from the
// catalogue's layouts, as a foreign program would, with no index files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/catalogue.h"

namespace tarvo::test {

// The system's python, which has python3-dbf when it is installed.
inline std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Runs a shell command; its exit status (-1 when it did not exit).
inline int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool python_dbf_installed() { return run(python() + " -c 'import dbf' 2>/dev/null") == 0; }

// A python3-dbf field list for a table of the catalogue: "CPF C(11); I1_4 N(12,2); ...".
inline std::string python_fields(const store::TableDef& t) {
    std::string out;
    for (const auto& f : t.fields) {
        if (!out.empty()) out += "; ";
        out += f.name + " ";
        switch (f.type) {
            case store::FieldType::Character: out += "C(" + std::to_string(f.length) + ")"; break;
            case store::FieldType::Numeric: out += "N(" + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")"; break;
            case store::FieldType::Date: out += "D"; break;
            case store::FieldType::Logical: out += "L"; break;
            case store::FieldType::Memo: out += "M"; break;
        }
    }
    return out;
}

// Runs the script make.py written into `dir`, which writes its tables there, and removes it.
inline int run_folder_script(const std::filesystem::path& dir) {
    const int status = run(python() + " " + (dir / "make.py").string() + " " + dir.string());
    std::filesystem::remove(dir / "make.py");
    return status;
}

}  // namespace tarvo::test
