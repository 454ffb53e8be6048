// The shipped reference tables, built into the program from the CSV files of this folder.
#pragma once

#include <string_view>
#include <vector>

namespace tarvo {

struct EmbeddedFile {
    std::string_view name;     // file name, e.g. "CODBENS.csv"
    std::string_view content;  // the file's bytes (UTF-8 CSV)
};

const std::vector<EmbeddedFile>& embedded_data_files();

}  // namespace tarvo
