#include "store/memo.h"

#include <cstring>

#include "store/bytes.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/lock.h"

namespace tarvo::store {
namespace {

constexpr std::size_t kMaxMemo = 16u << 20;

}  // namespace

std::string MemoFile::path_for(const std::string& table_path, MemoKind kind) {
    std::string base = table_path;
    auto dot = name_of(base).rfind('.');
    if (dot != std::string::npos) base.resize(base.size() - (name_of(base).size() - dot));
    return base + (kind == MemoKind::Fpt ? ".FPT" : ".DBT");
}

MemoFile MemoFile::open(const std::string& table_path, MemoKind kind, bool writable) {
    MemoFile m;
    m.kind_ = kind;
    const std::string wanted = path_for(table_path, kind);
    const std::string path = find_file(wanted);
    if (path.empty()) throw StoreError(cp("falta o arquivo de memos ") + wanted);
    m.file_ = File::open(path, writable && kind == MemoKind::Dbt3);
    unsigned char head[32] = {};
    m.file_.read_at(0, head, sizeof head);
    if (kind == MemoKind::Dbt4) {
        std::uint32_t bs = std::uint32_t(head[20] | (head[21] << 8));
        m.block_size_ = bs >= 32 ? bs : 512;
    } else if (kind == MemoKind::Fpt) {
        std::uint32_t bs = std::uint32_t((head[6] << 8) | head[7]);
        m.block_size_ = bs > 0 ? bs : 64;
    }
    return m;
}

void MemoFile::create_empty(const std::string& path) {
    std::string head(512, '\0');
    head[0] = 1;   // next free block
    head[16] = 3;  // dBASE III
    (void)write_file_atomically(path, head);  // replacing: a failure throws
}

std::string MemoFile::read(std::uint32_t block) const {
    if (block == 0 || !file_.is_open()) return "";
    const std::uint64_t at = std::uint64_t(block) * block_size_;
    if (kind_ == MemoKind::Dbt4 || kind_ == MemoKind::Fpt) {
        unsigned char head[8];
        if (file_.read_at(at, head, 8) != 8) return "";
        std::uint32_t len;
        std::uint64_t start;
        if (kind_ == MemoKind::Fpt) {
            len = be32(head + 4);
            start = at + 8;
        } else {
            if (head[0] != 0xFF || head[1] != 0xFF) return "";
            len = le32(head + 4);
            len = len >= 8 ? len - 8 : 0;
            start = at + 8;
        }
        if (len > kMaxMemo) throw StoreError(cp("o arquivo de memos ") + file_.path() + cp(" está danificado"));
        std::string out(len, '\0');
        out.resize(file_.read_at(start, out.data(), len));
        return out;
    }
    std::string out;
    char chunk[512];
    std::uint64_t pos = at;
    while (out.size() < kMaxMemo) {
        std::size_t n = file_.read_at(pos, chunk, sizeof chunk);
        if (n == 0) break;
        const void* end = std::memchr(chunk, 0x1A, n);
        if (end) {
            out.append(chunk, std::size_t(static_cast<const char*>(end) - chunk));
            break;
        }
        out.append(chunk, n);
        pos += n;
    }
    return out;
}

std::uint32_t MemoFile::append(std::string_view text) {
    if (kind_ != MemoKind::Dbt3) throw StoreError("memo file " + file_.path() + " cannot be written");
    wait_lock(file_.fd(), LockKind::Write, lock_at::kHeader);
    try {
        unsigned char head[4] = {};
        file_.read_at(0, head, 4);
        std::uint32_t next = le32(head);
        const std::uint64_t size_blocks = (file_.size() + 511) / 512;
        if (next < 1 || next < size_blocks) next = std::uint32_t(std::max<std::uint64_t>(1, size_blocks));
        std::string data(text);
        data.push_back(char(0x1A));
        data.push_back(char(0x1A));
        data.resize((data.size() + 511) / 512 * 512, '\0');
        file_.write_at(std::uint64_t(next) * 512, data);
        const std::uint32_t after = next + std::uint32_t(data.size() / 512);
        unsigned char out[4] = {std::uint8_t(after), std::uint8_t(after >> 8), std::uint8_t(after >> 16),
                                std::uint8_t(after >> 24)};
        file_.write_at(0, out, 4);
        unlock(file_.fd(), lock_at::kHeader);
        return next;
    } catch (...) {
        unlock(file_.fd(), lock_at::kHeader);
        throw;
    }
}

}  // namespace tarvo::store
