// Files of the export: one written under a temporary name and put in place whole (synced
// and renamed), the operating-system error messages, and the stamping of a file with the
// authority's hashing tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/operator.h"
#include "export/export.h"
#include "store/durable.h"

namespace tarvo::exporter {

// A file written beside its final name and put over it by commit() (the store's durable
// replacement); the temporary file is removed when the object goes without a commit.
class NewFile {
public:
    NewFile();
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    [[nodiscard]] bool create(const std::string& path);  // false: error() holds the errno
    [[nodiscard]] bool write(std::string_view bytes);    // false on a short write
    [[nodiscard]] bool commit();                         // synced, renamed, the folder synced
    int error() const { return error_; }

private:
    std::unique_ptr<store::FileReplacement> file_;
    std::uint64_t written_ = 0;
    int error_ = 0;
};

// ABRE_DISCO: creates the file `path` will become; on failure the VEJAERRO message.
[[nodiscard]] bool ABRE_DISCO(Operator& op, NewFile& file, const std::string& path);

// Copies a whole file into `file` in blocks; false (with its message) on a failure.
[[nodiscard]] bool copy_into(Operator& op, const std::string& from, NewFile& file);

// The outcome of the hashing tool on one file.
struct StampOutcome {
    bool stamped = false;
    bool tool_missing = false;  // the tool's own file (the jar run by java -jar) is not there
    std::string why;            // why not, for the operator (code page 850)
};

// Runs the hashing tool on `xml` and waits (with the time limit); stamped when `conf` exists
// afterwards. A tool that ends without the control file is run once more.
[[nodiscard]] StampOutcome stamp_file(const StampSettings& s, const std::string& xml, const std::string& conf);

// Writes a new `xml` (by `fill`) and stamps it. The earlier pair (xml and conf) is set aside
// first and comes back when the new file cannot be written or stamped; it is removed only
// after the new pair is complete. Messages of write errors are shown here; a failed stamp
// is answered in `outcome` for the caller's message.
[[nodiscard]] bool replace_and_stamp(Operator& op, const StampSettings& s, const std::string& xml, const std::string& conf,
                       const std::function<bool(NewFile&)>& fill, StampOutcome& outcome);

using store::file_exists;

}  // namespace tarvo::exporter
