// Whole files read into memory (small files: print files, program outputs, exported XML).
#pragma once

#include <string>

namespace tarvo {

// The bytes of the file at `path`; false (out empty) when it cannot be opened or read.
[[nodiscard]] bool read_file_bytes(const std::string& path, std::string& out);

}  // namespace tarvo
