#include "core/files.h"

#include <fstream>
#include <sstream>

namespace tarvo {

bool read_file_bytes(const std::string& path, std::string& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    out = s.str();
    return true;
}

}  // namespace tarvo
