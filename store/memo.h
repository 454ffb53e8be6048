// Memo files: dBASE III ".DBT" (512-byte blocks, text ended by 0x1A 0x1A) read and
// appended to; dBASE IV ".DBT" and FoxPro ".FPT" read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/dbf.h"
#include "store/file.h"

namespace tarvo::store {

class MemoFile {
public:
    MemoFile() = default;
    // Opens the memo file of a table (".DBT" or ".FPT" beside it, found without regard
    // to case); throws StoreError when it is missing.
    static MemoFile open(const std::string& table_path, MemoKind kind, bool writable);
    // Puts an empty dBASE III memo file at `path` (written beside it, then renamed).
    static void create_empty(const std::string& path);
    static std::string path_for(const std::string& table_path, MemoKind kind);

    bool is_open() const { return file_.is_open(); }
    // The text at a block (0 = none).
    std::string read(std::uint32_t block) const;
    // Appends a text in new blocks and returns the first block; dBASE III files only.
    // Takes a short lock on the memo file, so shared users append safely.
    std::uint32_t append(std::string_view text);
    void close() { file_.close(); }

private:
    File file_;
    MemoKind kind_ = MemoKind::None;
    std::uint32_t block_size_ = 512;
};

}  // namespace tarvo::store
