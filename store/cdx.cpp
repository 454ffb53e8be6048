#include "store/cdx.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/cp850.h"
#include "core/text.h"
#include "store/bytes.h"
#include "store/cdx_page.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/lock.h"

namespace tarvo::store {
namespace {

// The page codec (cdx_page.h).
using cdx_page::compare;
using cdx_page::damaged;
using cdx_page::decode_page;
using cdx_page::encode_interior;
using cdx_page::encode_leaf;
using cdx_page::interior_capacity;
using cdx_page::kLeafSpace;
using cdx_page::kNone;
using cdx_page::kPage;
using cdx_page::leaf_bits;
using cdx_page::leaf_size;
using cdx_page::shared_prefix;
using cdx_page::trailing;
using cdx_page::u;

// The engine's mark in the reserved part of the file header.
constexpr std::size_t kMarkAt = 480;
constexpr char kMark[] = "TARVOCDX";
constexpr std::size_t kDirtyAt = 488;
constexpr std::size_t kGenerationAt = 492;
// The table's stamp: size (8), time of last change (8), a check of both (4), four zeros,
// so that bytes left there by another program do not pass for a stamp. Bytes 464-475 held
// the stamp of earlier versions (the record count and the header's date): cleared, so that
// such a file is rebuilt once.
constexpr std::size_t kStampAt = 440;
constexpr std::size_t kOldStampAt = 464;
constexpr std::uint32_t kStampCheck = 0x4D54494Du;
// Fixed places of a new file.
constexpr std::uint32_t kDirectoryRoot = 1024;
constexpr std::uint32_t kTagHeader = 1536;
constexpr std::uint32_t kFirstPage = 2560;
constexpr std::size_t kTagNameLength = 10;

void put64(char* p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}

std::uint64_t le64(const char* p) { return std::uint64_t(le32(u(p))) | std::uint64_t(le32(u(p + 4))) << 32; }

std::uint32_t stamp_check(const TableStamp& st) {
    const auto t = std::uint64_t(st.mtime_ns);
    return std::uint32_t(st.size) ^ std::uint32_t(st.size >> 32) ^ std::uint32_t(t) ^ std::uint32_t(t >> 32) ^ kStampCheck;
}

void put_stamp(char* head, const TableStamp& st) {
    put64(head + kStampAt, st.size);
    put64(head + kStampAt + 8, std::uint64_t(st.mtime_ns));
    put32(head + kStampAt + 16, stamp_check(st));
    std::memset(head + kStampAt + 20, 0, 4);
    std::memset(head + kOldStampAt, 0, 12);
}

// The stamp a header holds; false when it holds none.
bool get_stamp(const char* head, TableStamp& st) {
    st.size = le64(head + kStampAt);
    st.mtime_ns = std::int64_t(le64(head + kStampAt + 8));
    return le32(u(head + kStampAt + 16)) == stamp_check(st) && le32(u(head + kStampAt + 20)) == 0;
}

}  // namespace

void KeyBatch::add(std::string_view key, std::uint32_t recno) {
    const std::size_t at = keys.size();
    keys.append(key.substr(0, key_length));
    keys.resize(at + key_length, ' ');
    recnos.push_back(recno);
}

// ---------------------------------------------------------------- opening and building

std::string CdxIndex::tag_name_for(const std::string& path) {
    std::string t = UPPER(base_name(path));
    if (t.size() > kTagNameLength) t.resize(kTagNameLength);
    return t;
}

CdxIndex::~CdxIndex() {
    try {
        if (!shared_) flush();
    } catch (...) {
        // The "being modified" flag stays set: the index is rebuilt at the next open.
    }
}

IndexStatus CdxIndex::open(const std::string& wanted, const KeyExpr& expr, const DbfLayout& layout,
                           std::uint32_t generation, const StampReader& table_stamp, bool shared,
                           std::unique_ptr<CdxIndex>& out, std::string* why) {
    out.reset();
    // `reason`: this program's own UTF-8 text, then bytes read from the file as they are.
    auto stale = [&](const char* reason, const std::string& found = {}) {
        if (why) *why = cp(reason) + found;
        return IndexStatus::Stale;
    };
    const std::string path = find_file(wanted);
    if (path.empty()) {
        if (why) *why = cp("não existe");
        return IndexStatus::Missing;
    }
    std::unique_ptr<CdxIndex> x(new CdxIndex());
    x->file_ = File::open(path);
    x->shared_ = shared;
    struct stat st;
    if (::fstat(x->file_.fd(), &st) == 0) x->identity_ = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    if (shared) wait_lock(x->file_.fd(), LockKind::Read, lock_at::kIndex);
    struct Unlock {
        CdxIndex* x;
        bool shared;
        ~Unlock() { if (shared) unlock(x->file_.fd(), lock_at::kIndex); }
    } unlock_at_end{x.get(), shared};

    const std::uint64_t size = x->file_.size();
    if (size < kFirstPage || size % kPage != 0) return stale("tamanho do arquivo");
    std::string head(1024, '\0');
    x->file_.read_exact(0, head.data(), head.size());
    if (std::memcmp(&head[kMarkAt], kMark, 8) != 0) return stale("não foi feito por este sistema");
    if (head[kDirtyAt] != 0) return stale("ficou pela metade numa alteração");
    if (le32(u(&head[kGenerationAt])) != generation) return stale("feito para outra cópia da tabela");
    // Read under this file's lock: a user changing the table holds the write lock of every
    // index while its count or date and their stamps change.
    TableStamp built;
    if (!get_stamp(head.data(), built)) return stale("sem a marca da sua tabela");
    if (built != table_stamp(true)) return stale("a tabela foi gravada depois da última atualização do índice");
    x->table_stamp_ = table_stamp;

    // Find the tag in the directory (a small B-tree of tag names).
    const std::string tag = tag_name_for(path);
    std::uint32_t at = le32(u(&head[0]));
    Page dir;
    for (int guard = 0;; ++guard) {
        if (guard > 16 || at % kPage != 0 || at + kPage > size) return stale("diretório de ordens");
        char buf[kPage];
        x->file_.read_exact(at, buf, kPage);
        try {
            decode_page(buf, kTagNameLength, ' ', path, dir);
        } catch (const IndexDamaged&) {
            return stale("diretório de ordens");
        }
        if (dir.leaf) break;
        if (dir.n() == 0) return stale("diretório de ordens");
        at = dir.children[0];
    }
    // The tag named after the file; a file holding a single tag (copied under another
    // name) answers with that one.
    std::uint32_t tag_at = 0, only = 0;
    std::size_t tags = 0;
    std::string tag_found;
    for (int guard = 0; tag_at == 0; ++guard) {
        for (std::size_t i = 0; i < dir.n(); ++i) {
            const std::string name = trim_right(std::string_view(dir.keys).substr(i * kTagNameLength, kTagNameLength));
            if (name == tag) tag_at = dir.recnos[i];
            if (++tags == 1) {
                only = dir.recnos[i];
                tag_found = name;
            }
        }
        if (tag_at || dir.right == kNone || guard > 64) break;
        char buf[kPage];
        if (dir.right % kPage != 0 || dir.right + kPage > size) return stale("diretório de ordens");
        x->file_.read_exact(dir.right, buf, kPage);
        decode_page(buf, kTagNameLength, ' ', path, dir);
    }
    if (tag_at == 0 && tags == 1) tag_at = only;
    else tag_found = tag;
    if (tag_at == 0 || tag_at % kPage != 0 || tag_at + 1024 > size) return stale("sem a ordem ", tag);

    std::string th(1024, '\0');
    x->file_.read_exact(tag_at, th.data(), th.size());
    const std::size_t kl = le16(u(&th[12]));
    const std::uint8_t options = std::uint8_t(th[14]);
    if (options & 0x08) return stale("tem uma condição FOR");
    if (le16(u(&th[502])) != 0) return stale("é descendente");
    if (kl != expr.length()) return stale("tamanho da chave");
    const std::string stored(th.c_str() + 512);
    try {
        if (KeyExpr::parse(stored, layout).canonical() != expr.canonical())
            return stale("expressão de chave ", stored + cp(" em vez de ") + expr.text());
    } catch (const StoreError&) {
        return stale("expressão de chave ", stored);
    }
    x->tag_ = tag_found;
    x->key_length_ = kl;
    x->numeric_ = expr.numeric();
    x->fill_ = x->numeric_ ? '\0' : ' ';
    x->tag_header_ = tag_at;
    x->head_ = head.substr(0, kPage);
    x->root_ = le32(u(&th[0]));
    x->free_head_ = le32(u(&head[4]));
    x->version_ = be32(u(&head[8]));
    x->file_end_ = size;
    if (x->root_ % kPage != 0 || x->root_ < kFirstPage || x->root_ + kPage > size) return stale("raiz");
    if (why) why->clear();
    out = std::move(x);
    return IndexStatus::Ok;
}

void CdxIndex::build(const std::string& path, const KeyExpr& expr, std::uint32_t generation,
                     const TableStamp& stamp, KeyBatch& batch, bool durable) {
    const std::size_t kl = expr.length();
    if (batch.key_length != kl) throw StoreError("index build: key length mismatch");
    const char fill = expr.numeric() ? '\0' : ' ';
    const std::size_t n = batch.size();

    // Sort the entries by key, then record number.
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const char* kb = batch.keys.data();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        int c = std::memcmp(kb + std::size_t(a) * kl, kb + std::size_t(b) * kl, kl);
        if (c != 0) return c < 0;
        return batch.recnos[a] < batch.recnos[b];
    });
    std::string keys(n * kl, '\0');
    std::vector<std::uint32_t> recnos(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(&keys[i * kl], kb + std::size_t(order[i]) * kl, kl);
        recnos[i] = batch.recnos[order[i]];
    }
    batch = KeyBatch(kl);  // free the input early

    // Leaves filled as far as they go, then levels of interior pages over them.
    struct Level {
        std::vector<std::size_t> bounds;  // entry ranges per page: [bounds[i], bounds[i+1])
    };
    std::vector<std::size_t> leaf_bounds{0};
    {
        std::size_t start = 0, data = 0;
        std::uint32_t max_rec = 0;
        const char* prev = nullptr;
        std::size_t prev_trail = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char* k = keys.data() + i * kl;
            const std::size_t t = trailing(k, kl, fill);
            std::size_t d = prev ? shared_prefix(prev, prev_trail, k, t, kl) : 0;
            std::uint32_t m = std::max(max_rec, recnos[i]);
            std::size_t size = (i - start + 1) * std::size_t(leaf_bits(kl, m).bytes) + data + kl - t - d;
            if (size > kLeafSpace && i > start) {
                leaf_bounds.push_back(i);
                start = i;
                data = 0;
                d = 0;
                m = recnos[i];
            }
            data += kl - t - d;
            max_rec = m;
            prev = k;
            prev_trail = t;
        }
        if (n > 0) leaf_bounds.push_back(n);
    }
    const std::size_t leaves = n == 0 ? 1 : leaf_bounds.size() - 1;
    // Page offsets: leaves first, then each interior level.
    std::string image(kFirstPage, '\0');
    auto page_at = [](std::size_t index) { return std::uint32_t(kFirstPage + index * kPage); };
    std::size_t next_page = 0;
    struct Node {
        std::uint32_t offset;
        std::string last_key;
        std::uint32_t last_rec;
    };
    std::vector<Node> level;
    const bool single = leaves == 1;
    for (std::size_t i = 0; i < leaves; ++i) {
        const std::uint32_t off = page_at(next_page++);
        const std::size_t from = n == 0 ? 0 : leaf_bounds[i], to = n == 0 ? 0 : leaf_bounds[i + 1];
        std::string pk = keys.substr(from * kl, (to - from) * kl);
        std::vector<std::uint32_t> pr(recnos.begin() + std::ptrdiff_t(from), recnos.begin() + std::ptrdiff_t(to));
        const std::uint32_t left = i == 0 ? kNone : off - kPage;
        const std::uint32_t right = i + 1 == leaves ? kNone : off + kPage;
        image += encode_leaf(pk, pr, left, right, single, kl, fill);
        if (to > from) level.push_back({off, keys.substr((to - 1) * kl, kl), recnos[to - 1]});
    }
    std::uint32_t root = page_at(0);
    const std::size_t cap = interior_capacity(kl);
    while (level.size() > 1) {
        std::vector<Node> up;
        const std::size_t count = (level.size() + cap - 1) / cap;
        const std::size_t first_page = next_page;
        for (std::size_t g = 0; g < count; ++g) {
            const std::size_t from = g * level.size() / count, to = (g + 1) * level.size() / count;
            std::string pk;
            std::vector<std::uint32_t> pr, pc;
            for (std::size_t i = from; i < to; ++i) {
                pk += level[i].last_key;
                pr.push_back(level[i].last_rec);
                pc.push_back(level[i].offset);
            }
            const std::uint32_t off = page_at(next_page++);
            const std::uint32_t left = g == 0 ? kNone : off - kPage;
            const std::uint32_t right = g + 1 == count ? kNone : off + kPage;
            image += encode_interior(pk, pr, pc, left, right, count == 1, kl);
            up.push_back({off, level[to - 1].last_key, level[to - 1].last_rec});
        }
        root = page_at(first_page);
        level = std::move(up);
        if (level.size() == 1) root = level[0].offset;
    }

    // File header: the directory's header, with the engine's mark and the table generation.
    char* h = image.data();
    put32(h + 0, kDirectoryRoot);
    put32(h + 4, kNone);
    put_be32(h + 8, 1);
    put16(h + 12, kTagNameLength);
    h[14] = char(0xE0);
    h[15] = 1;
    std::memcpy(h + kMarkAt, kMark, 8);
    h[kDirtyAt] = 0;
    put32(h + kGenerationAt, generation);
    put_stamp(h, stamp);
    put16(h + 504, 1);
    put16(h + 506, 1);
    put16(h + 508, 0);
    put16(h + 510, 1);
    // Directory: one leaf with the tag.
    std::string tag = tag_name_for(path);
    tag.resize(kTagNameLength, ' ');
    const std::string dir = encode_leaf(tag, {kTagHeader}, kNone, kNone, true, kTagNameLength, ' ');
    std::memcpy(h + kDirectoryRoot, dir.data(), kPage);
    // Tag header.
    char* t = h + kTagHeader;
    put32(t + 0, root);
    put32(t + 4, kNone);
    put16(t + 12, std::uint32_t(kl));
    t[14] = char(0x60);
    t[15] = 1;
    const std::string& text = expr.text();
    const std::size_t text_len = std::min<std::size_t>(text.size(), 510);
    put16(t + 504, std::uint32_t(text_len + 1));
    put16(t + 506, 1);
    put16(t + 508, 0);
    put16(t + 510, std::uint32_t(text_len + 1));
    std::memcpy(t + 512, text.data(), text_len);

    (void)write_file_atomically(path, image, true, durable);  // replacing: a failure throws
}

// ---------------------------------------------------------------- transactions

void CdxIndex::require_transaction() const {
    if (depth_ == 0) throw StoreError("index " + path() + " used outside a transaction");
}

bool CdxIndex::stamp_matches_table(const char* head) {
    TableStamp st;
    if (!get_stamp(head, st) || !table_stamp_) return false;
    // A network file system may answer from its cache: asked afresh before concluding.
    return st == table_stamp_(false) || st == table_stamp_(true);
}

void CdxIndex::refresh_from_disk() {
    char head[kPage];
    file_.read_exact(0, head, kPage);
    if (head[kDirtyAt] != 0) damaged(path(), "ficou pela metade numa alteração de outro programa");
    // The table written by a program that did not update this index since it was opened.
    if (!stamp_matches_table(head)) {
        drop_cache();
        throw IndexMismatch(cp("o índice ") + path() +
                            cp(" não corresponde à sua tabela (gravada por um programa que não o atualizou)"));
    }
    const std::uint32_t v = be32(u(head + 8));
    if (v != version_ || cache_.empty()) {
        drop_cache();
        version_ = v;
        unsigned char root[4];
        file_.read_exact(tag_header_, root, 4);
        root_ = le32(root);
    }
    head_.assign(head, kPage);
    free_head_ = le32(u(head + 4));
    file_end_ = 0;  // measured again when a page is added
    if (broken_) damaged(path(), "uma alteração falhou no meio");
}

void CdxIndex::begin_read() {
    if (depth_++ > 0) return;
    if (!shared_) {
        if (broken_) { --depth_; damaged(path(), "uma alteração falhou no meio"); }
        return;
    }
    wait_lock(file_.fd(), LockKind::Read, lock_at::kIndex);
    try {
        refresh_from_disk();
    } catch (...) {
        unlock(file_.fd(), lock_at::kIndex);
        --depth_;
        throw;
    }
}

void CdxIndex::end_read() {
    if (depth_ <= 0) return;
    if (--depth_ > 0) return;
    writing_ = false;
    if (shared_) unlock(file_.fd(), lock_at::kIndex);
}

void CdxIndex::begin_write() {
    if (depth_ > 0) {
        if (!writing_ || stamp_only_) throw StoreError("index " + path() + ": write inside a read");
        ++depth_;
        return;
    }
    ++depth_;
    writing_ = true;
    try {
        if (shared_) {
            wait_lock(file_.fd(), LockKind::Write, lock_at::kIndex);
            refresh_from_disk();
        } else if (broken_) {
            damaged(path(), "uma alteração falhou no meio");
        }
        if (shared_ || !marked_on_disk_) {
            head_[kDirtyAt] = 1;
            file_.write_at(kDirtyAt, &head_[kDirtyAt], 1);
            marked_on_disk_ = true;
        }
    } catch (...) {
        if (shared_) unlock(file_.fd(), lock_at::kIndex);
        depth_ = 0;
        writing_ = false;
        throw;
    }
}

void CdxIndex::begin_stamp() {
    if (depth_ > 0 || !shared_) {
        begin_write();
        return;
    }
    ++depth_;
    writing_ = true;
    stamp_only_ = true;
    try {
        wait_lock(file_.fd(), LockKind::Write, lock_at::kIndex);
        try {
            refresh_from_disk();
        } catch (...) {
            unlock(file_.fd(), lock_at::kIndex);
            throw;
        }
    } catch (...) {
        depth_ = 0;
        writing_ = stamp_only_ = false;
        throw;
    }
}

void CdxIndex::end_write(bool ok) {
    if (depth_ <= 0) return;
    if (!ok) broken_ = true;
    if (--depth_ > 0) return;
    writing_ = false;
    if (stamp_only_) {
        // Only the stamp changed: its bytes go; the pages others cached stay good. Left as it
        // was after a failure, the stamp no longer matches the table: the index is rebuilt.
        stamp_only_ = false;
        bool written = false;
        if (ok) {
            try {
                file_.write_at(kStampAt, head_.data() + kStampAt, 24);
                written = true;
            } catch (...) {
            }
        }
        unlock(file_.fd(), lock_at::kIndex);
        if (ok && !written) damaged(path(), "uma alteração falhou no meio");
        return;
    }
    if (!shared_) return;
    // Shared use: every change reaches the file before the lock is let go.
    bool written = false;
    if (!broken_) {
        try {
            write_changes();
            written = true;
        } catch (...) {
            broken_ = true;
        }
    }
    if (!written) drop_cache();  // the flag stays set on disk: everyone rebuilds
    unlock(file_.fd(), lock_at::kIndex);
    if (!written) damaged(path(), "uma alteração falhou no meio");
}

void CdxIndex::set_stamp(const TableStamp& stamp) {
    if (!writing_) throw StoreError("index " + path() + ": stamp outside a write");
    put_stamp(head_.data(), stamp);
}

void CdxIndex::clear() {
    if (!writing_ || stamp_only_) throw StoreError("index " + path() + ": clear outside a write");
    drop_cache();
    Page& p = cache_[kFirstPage];
    p = Page();
    p.offset = kFirstPage;
    mark(p);
    root_ = kFirstPage;
    root_changed_ = true;
    free_head_ = kNone;
    file_end_ = kFirstPage + kPage;
    cut_ = true;
}

bool CdxIndex::still_as_left(const TableStamp& table) {
    if (broken_ || depth_ > 0 || !dirty_.empty() || !file_.is_file_at(file_.path())) return false;
    char head[kPage];
    if (file_.read_at(0, head, kPage) != kPage || std::memcmp(head, head_.data(), kPage) != 0) return false;
    TableStamp st;
    return get_stamp(head, st) && st == table;
}

void CdxIndex::mark_stale() {
    broken_ = true;
    drop_cache();
    try {
        if (shared_ && depth_ == 0) wait_lock(file_.fd(), LockKind::Write, lock_at::kIndex);
        const char one = 1;
        file_.write_at(kDirtyAt, &one, 1);
        if (shared_ && depth_ == 0) unlock(file_.fd(), lock_at::kIndex);
    } catch (...) {
        // Left as it is on disk: this handle refuses it all the same.
    }
}

void CdxIndex::flush() {
    if (shared_ || !marked_on_disk_ || broken_ || depth_ > 0) return;
    write_changes();
}

void CdxIndex::restamp(const TableStamp& stamp) {
    if (shared_ || broken_ || depth_ > 0) return;
    TableStamp held;
    if (get_stamp(head_.data(), held) && held == stamp) return;
    put_stamp(head_.data(), stamp);
    // With changes pending the header is written with them; otherwise the stamp goes now.
    if (!marked_on_disk_) file_.write_at(kStampAt, head_.data() + kStampAt, 24);
}

void CdxIndex::write_header_page(bool dirty) {
    head_[kDirtyAt] = dirty ? 1 : 0;
    file_.write_at(0, head_);
}

void CdxIndex::drop_cache() {
    cache_.clear();
    dirty_.clear();
    ++changes_;
}

void CdxIndex::mark(Page& p) {
    if (p.dirty) return;
    p.dirty = true;
    dirty_.push_back(p.offset);
}

void CdxIndex::write_changes() {
    std::sort(dirty_.begin(), dirty_.end());
    for (std::uint32_t offset : dirty_) {
        auto it = cache_.find(offset);
        if (it == cache_.end() || !it->second.dirty) continue;
        Page& p = it->second;
        std::string data;
        if (p.free) {
            data.assign(kPage, '\0');
            put32(data.data(), p.left);
        } else if (p.leaf) {
            data = encode_leaf(p.keys, p.recnos, p.left, p.right, offset == root_, key_length_, fill_);
        } else {
            data = encode_interior(p.keys, p.recnos, p.children, p.left, p.right, offset == root_, key_length_);
        }
        file_.write_at(offset, data);
        p.dirty = false;
    }
    dirty_.clear();
    if (root_changed_) {
        char root[4];
        put32(root, root_);
        file_.write_at(tag_header_, root, 4);
        root_changed_ = false;
    }
    if (cut_) {
        file_.truncate(file_end_);
        cut_ = false;
    }
    put32(&head_[4], free_head_);
    put_be32(&head_[8], ++version_);
    write_header_page(false);
    marked_on_disk_ = false;
}

// ---------------------------------------------------------------- pages

CdxIndex::Page& CdxIndex::page(std::uint32_t offset) {
    auto it = cache_.find(offset);
    if (it != cache_.end()) {
        if (it->second.free) damaged(path(), "página livre na árvore");
        return it->second;
    }
    if (offset % kPage != 0 || offset < kFirstPage) damaged(path(), "ligação a uma página");
    char buf[kPage];
    if (file_.read_at(offset, buf, kPage) != kPage) damaged(path(), "ligação a uma página além do fim");
    Page p;
    decode_page(buf, key_length_, fill_, path(), p);
    p.offset = offset;
    return cache_.emplace(offset, std::move(p)).first->second;
}

std::uint32_t CdxIndex::allocate_page() {
    std::uint32_t off;
    if (free_head_ != kNone && free_head_ != 0) {
        off = free_head_;
        auto it = cache_.find(off);
        if (it != cache_.end() && it->second.free) {
            free_head_ = it->second.left;
        } else {
            unsigned char next[4];
            file_.read_exact(off, next, 4);
            free_head_ = le32(next);
        }
        if (free_head_ != kNone && (free_head_ % kPage != 0 || free_head_ < kFirstPage)) free_head_ = kNone;
    } else {
        if (file_end_ == 0) file_end_ = (file_.size() + kPage - 1) / kPage * kPage;
        off = std::uint32_t(file_end_);
        file_end_ += kPage;
    }
    Page& p = cache_[off];
    p = Page();
    p.offset = off;
    mark(p);
    return off;
}

void CdxIndex::free_page(std::uint32_t offset) {
    Page& p = cache_[offset];
    p = Page();
    p.offset = offset;
    p.free = true;
    p.left = free_head_;
    mark(p);
    free_head_ = offset;
}

std::size_t CdxIndex::entry_bytes(const Page& p, std::size_t i) const {
    const std::size_t kl = key_length_;
    const char* k = p.keys.data() + i * kl;
    const std::size_t t = trailing(k, kl, fill_);
    if (i == 0) return kl - t;
    const char* prev = k - kl;
    return kl - t - shared_prefix(prev, trailing(prev, kl, fill_), k, t, kl);
}

bool CdxIndex::overflows(Page& p) {
    if (!p.leaf) return p.n() > interior_capacity(key_length_);
    if (!p.data_known) {
        p.data = 0;
        for (std::size_t i = 0; i < p.n(); ++i) p.data += entry_bytes(p, i);
        p.data_known = true;
    }
    std::uint32_t max_rec = 0;
    for (std::uint32_t r : p.recnos) max_rec = std::max(max_rec, r);
    return p.n() * std::size_t(leaf_bits(key_length_, max_rec).bytes) + p.data > kLeafSpace;
}

void CdxIndex::entry_of(const Page& p, std::size_t i, IndexEntry& out) const {
    out.key.assign(p.keys, i * key_length_, key_length_);
    out.recno = p.recnos[i];
}

// ---------------------------------------------------------------- tree operations

std::vector<CdxIndex::Step> CdxIndex::descend(std::string_view key, std::uint32_t recno) {
    std::vector<Step> steps;
    std::uint32_t at = root_;
    const std::size_t kl = key_length_;
    for (int guard = 0;; ++guard) {
        if (guard > 32) damaged(path(), "árvore profunda demais");
        Page& p = page(at);
        // First entry >= (key, recno).
        std::size_t lo = 0, hi = p.n();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (compare(p.keys.data() + mid * kl, p.recnos[mid], key.data(), recno, kl) < 0) lo = mid + 1;
            else hi = mid;
        }
        if (p.leaf) {
            steps.push_back({at, lo});
            return steps;
        }
        if (p.n() == 0) damaged(path(), "página interna vazia");
        if (lo == p.n()) lo = p.n() - 1;
        steps.push_back({at, lo});
        at = p.children[lo];
    }
}

void CdxIndex::settle(std::vector<Step>& steps, bool appended_at_end) {
    // From the changed leaf up: split what overflows and keep every parent entry equal to
    // the last entry of its child.
    const std::size_t kl = key_length_;
    bool at_end = appended_at_end;
    for (std::size_t level = steps.size(); level-- > 0;) {
        const std::uint32_t off = steps[level].page;
        std::vector<std::uint32_t> added;
        {
            Page& node = page(off);
            if (overflows(node)) added = split(off, at_end && node.right == kNone);
        }
        if (level == 0) {
            if (!added.empty()) {
                // The root split: a new root over the pieces.
                const std::uint32_t nr = allocate_page();
                std::vector<std::uint32_t> all{off};
                all.insert(all.end(), added.begin(), added.end());
                for (std::uint32_t c : all) {
                    Page& cp = page(c);
                    std::string last = cp.keys.substr((cp.n() - 1) * kl, kl);
                    const std::uint32_t last_rec = cp.recnos.back();
                    Page& r = page(nr);
                    r.leaf = false;
                    r.keys += last;
                    r.recnos.push_back(last_rec);
                    r.children.push_back(c);
                }
                root_ = nr;
                root_changed_ = true;
            }
            return;
        }
        Page& node = page(off);
        Page& parent = page(steps[level - 1].page);
        const std::size_t idx = steps[level - 1].index;
        if (node.n() > 0) {
            const char* last = node.keys.data() + (node.n() - 1) * kl;
            if (std::memcmp(parent.keys.data() + idx * kl, last, kl) != 0 || parent.recnos[idx] != node.recnos.back()) {
                std::memcpy(parent.keys.data() + idx * kl, last, kl);
                parent.recnos[idx] = node.recnos.back();
                mark(parent);
            }
        }
        std::size_t at = idx + 1;
        for (std::uint32_t c : added) {
            Page& cp = page(c);
            std::string last = cp.keys.substr((cp.n() - 1) * kl, kl);
            const std::uint32_t last_rec = cp.recnos.back();
            Page& par = page(steps[level - 1].page);
            par.keys.insert(at * kl, last);
            par.recnos.insert(par.recnos.begin() + std::ptrdiff_t(at), last_rec);
            par.children.insert(par.children.begin() + std::ptrdiff_t(at), c);
            mark(par);
            ++at;
        }
        at_end = !added.empty() && at == page(steps[level - 1].page).n();
    }
}

std::vector<std::uint32_t> CdxIndex::split(std::uint32_t offset, bool at_end) {
    const std::size_t kl = key_length_;
    std::vector<std::size_t> cuts;  // starts of the pieces after the first
    {
        Page& p = page(offset);
        const std::size_t n = p.n();
        auto fits = [&](std::size_t from, std::size_t to) {
            if (p.leaf) return leaf_size(p.keys, p.recnos, from, to, kl, fill_) <= kLeafSpace;
            return to - from <= interior_capacity(kl);
        };
        auto greedy = [&](std::size_t from) {  // largest `to` with [from, to) fitting
            std::size_t to = from + 1;
            while (to < n && fits(from, to + 1)) ++to;
            return to;
        };
        std::size_t cut = at_end ? greedy(0) : n / 2;
        if (cut >= n) cut = n - 1;
        if (cut == 0) cut = 1;
        if (!fits(0, cut)) cut = greedy(0);
        for (std::size_t from = cut; from < n;) {
            cuts.push_back(from);
            std::size_t to = fits(from, n) ? n : greedy(from);
            from = to;
        }
    }
    std::vector<std::uint32_t> pieces;
    for (std::size_t i = 0; i < cuts.size(); ++i) pieces.push_back(allocate_page());
    Page& p = page(offset);
    const std::size_t n = p.n();
    std::uint32_t prev = offset;
    const std::uint32_t old_right = p.right;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::size_t from = cuts[i], to = i + 1 < cuts.size() ? cuts[i + 1] : n;
        Page& q = cache_[pieces[i]];
        q.leaf = p.leaf;
        q.keys.assign(p.keys, from * kl, (to - from) * kl);
        q.recnos.assign(p.recnos.begin() + std::ptrdiff_t(from), p.recnos.begin() + std::ptrdiff_t(to));
        if (!p.leaf) q.children.assign(p.children.begin() + std::ptrdiff_t(from), p.children.begin() + std::ptrdiff_t(to));
        q.left = prev;
        q.right = i + 1 < cuts.size() ? pieces[i + 1] : old_right;
        mark(q);
        q.data_known = false;
        prev = pieces[i];
    }
    const std::size_t keep = cuts.front();
    p.keys.resize(keep * kl);
    p.recnos.resize(keep);
    if (!p.leaf) p.children.resize(keep);
    p.right = pieces.front();
    mark(p);
    p.data_known = false;
    if (old_right != kNone) {
        Page& r = page(old_right);
        r.left = pieces.back();
        mark(r);
    }
    return pieces;
}

std::string_view CdxIndex::whole_key(const std::string& key) {
    if (key.size() == key_length_) return key;
    padded_ = full_key(key);
    return padded_;
}

std::string CdxIndex::full_key(std::string_view key) const {
    std::string k(key.substr(0, key_length_));
    k.resize(key_length_, fill_);
    return k;
}

void CdxIndex::insert(std::string_view key_in, std::uint32_t recno) {
    require_transaction();
    if (stamp_only_) throw StoreError("index " + path() + ": entry changed in a stamp transaction");
    ++changes_;  // the places kept by walks are no longer trusted
    const std::string key = full_key(key_in);
    std::vector<Step> steps = descend(key, recno);
    Page& leaf = page(steps.back().page);
    const std::size_t pos = steps.back().index;
    const std::size_t before = leaf.data_known && pos < leaf.n() ? entry_bytes(leaf, pos) : 0;
    leaf.keys.insert(pos * key_length_, key);
    leaf.recnos.insert(leaf.recnos.begin() + std::ptrdiff_t(pos), recno);
    mark(leaf);
    if (leaf.data_known)
        leaf.data = leaf.data - before + entry_bytes(leaf, pos) + (pos + 1 < leaf.n() ? entry_bytes(leaf, pos + 1) : 0);
    settle(steps, pos + 1 == leaf.n());
}

void CdxIndex::erase(std::string_view key_in, std::uint32_t recno) {
    require_transaction();
    if (stamp_only_) throw StoreError("index " + path() + ": entry changed in a stamp transaction");
    ++changes_;  // the places kept by walks are no longer trusted
    const std::string key = full_key(key_in);
    std::vector<Step> steps = descend(key, recno);
    Page& leaf = page(steps.back().page);
    const std::size_t pos = steps.back().index;
    if (pos >= leaf.n() || leaf.recnos[pos] != recno ||
        std::memcmp(leaf.keys.data() + pos * key_length_, key.data(), key_length_) != 0) {
        broken_ = true;
        damaged(path(), "falta a entrada do registro " + std::to_string(recno));
    }
    const std::size_t before =
        leaf.data_known ? entry_bytes(leaf, pos) + (pos + 1 < leaf.n() ? entry_bytes(leaf, pos + 1) : 0) : 0;
    leaf.keys.erase(pos * key_length_, key_length_);
    leaf.recnos.erase(leaf.recnos.begin() + std::ptrdiff_t(pos));
    mark(leaf);
    if (leaf.data_known) leaf.data = leaf.data - before + (pos < leaf.n() ? entry_bytes(leaf, pos) : 0);
    if (leaf.n() == 0 && steps.size() > 1) remove_empty(steps, steps.size() - 1);
    else settle(steps, false);
}

void CdxIndex::remove_empty(std::vector<Step>& steps, std::size_t level) {
    const std::uint32_t off = steps[level].page;
    {
        Page& node = page(off);
        const std::uint32_t l = node.left, r = node.right;
        if (l != kNone) { Page& lp = page(l); lp.right = r; mark(lp); }
        if (r != kNone) { Page& rp = page(r); rp.left = l; mark(rp); }
    }
    free_page(off);
    Page& parent = page(steps[level - 1].page);
    const std::size_t idx = steps[level - 1].index;
    parent.keys.erase(idx * key_length_, key_length_);
    parent.recnos.erase(parent.recnos.begin() + std::ptrdiff_t(idx));
    parent.children.erase(parent.children.begin() + std::ptrdiff_t(idx));
    mark(parent);
    if (parent.n() == 0) {
        if (level - 1 == 0) {
            parent.leaf = true;  // the tree is empty: the root becomes an empty leaf
            parent.left = parent.right = kNone;
            parent.data_known = false;
            return;
        }
        remove_empty(steps, level - 1);
        return;
    }
    steps.resize(level);
    settle(steps, false);
    collapse_root();
}

void CdxIndex::collapse_root() {
    for (;;) {
        Page& r = page(root_);
        if (r.leaf || r.n() != 1) return;
        const std::uint32_t child = r.children[0];
        free_page(root_);
        root_ = child;
        root_changed_ = true;
        Page& c = page(child);
        c.left = c.right = kNone;
        mark(c);
    }
}

// ---------------------------------------------------------------- navigation

void CdxIndex::out_of_order(const Page& p, std::size_t i) const {
    throw IndexMismatch(cp("o índice ") + path() + cp(" está danificado (entradas fora de ordem no registro ") +
                        std::to_string(p.recnos[i]) + ")");
}

bool CdxIndex::leaf_forward(std::uint32_t leaf, std::size_t pos, IndexEntry& out, const IndexEntry* after) {
    for (int guard = 0; guard < 1 << 20; ++guard) {
        Page& p = page(leaf);
        if (!p.leaf) damaged(path(), "vizinha que não é folha");
        if (pos < p.n()) {
            // Entries rise strictly: equal keys in rising record numbers, each record once.
            if (after && compare(p.keys.data() + pos * key_length_, p.recnos[pos], whole_key(after->key).data(),
                                 after->recno, key_length_) <= 0)
                out_of_order(p, pos);
            entry_of(p, pos, out);
            place_ = {leaf, pos, changes_};
            return true;
        }
        if (p.right == kNone) return false;
        leaf = p.right;
        pos = 0;
    }
    damaged(path(), "cadeia de folhas");
}

bool CdxIndex::leaf_backward(std::uint32_t leaf, std::size_t pos, IndexEntry& out, const IndexEntry* before) {
    // `pos` is one past the wanted entry.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        Page& p = page(leaf);
        if (!p.leaf) damaged(path(), "vizinha que não é folha");
        if (pos > 0 && pos <= p.n()) {
            if (before && compare(p.keys.data() + (pos - 1) * key_length_, p.recnos[pos - 1],
                                  whole_key(before->key).data(), before->recno, key_length_) >= 0)
                out_of_order(p, pos - 1);
            entry_of(p, pos - 1, out);
            place_ = {leaf, pos - 1, changes_};
            return true;
        }
        if (p.left == kNone) return false;
        leaf = p.left;
        pos = page(leaf).n();
    }
    damaged(path(), "cadeia de folhas");
}

bool CdxIndex::first(IndexEntry& out) { return edge(true, out); }

bool CdxIndex::last(IndexEntry& out) { return edge(false, out); }

bool CdxIndex::edge(bool front, IndexEntry& out) {
    require_transaction();
    std::uint32_t at = root_;
    for (int guard = 0; guard < 33; ++guard) {
        Page& p = page(at);
        if (p.leaf) return front ? leaf_forward(at, 0, out) : leaf_backward(at, p.n(), out);
        if (p.n() == 0) return false;
        at = front ? p.children.front() : p.children.back();
    }
    damaged(path(), "árvore profunda demais");
}

bool CdxIndex::lower_bound(std::string_view key_in, IndexEntry& out) {
    require_transaction();
    std::string key(key_in.substr(0, key_length_));
    key.resize(key_length_, '\0');  // the smallest key with this prefix
    std::vector<Step> steps = descend(key, 0);
    // The entry before the answer sorts before the key: otherwise a damaged page led the
    // descent past entries of the key.
    IndexEntry before;
    const IndexEntry bound{key, 0};
    (void)leaf_backward(steps.back().page, steps.back().index, before, &bound);
    return leaf_forward(steps.back().page, steps.back().index, out);
}

bool CdxIndex::at_place(const IndexEntry& e) const {
    // The entry last answered, still where it was: no change to the tree since, its leaf
    // still in memory and holding it at that place.
    if (place_.changes != changes_ || place_.leaf == kNone) return false;
    const auto it = cache_.find(place_.leaf);
    if (it == cache_.end()) return false;
    const Page& p = it->second;
    return p.leaf && !p.free && place_.pos < p.n() && p.recnos[place_.pos] == e.recno &&
           e.key.size() == key_length_ && std::memcmp(p.keys.data() + place_.pos * key_length_, e.key.data(), key_length_) == 0;
}

bool CdxIndex::next(const IndexEntry& after, IndexEntry& out) {
    require_transaction();
    // A walk keeps its place in the leaf: the following entry without a descent.
    if (at_place(after)) return leaf_forward(place_.leaf, place_.pos + 1, out, &after);
    std::vector<Step> steps = descend(after.key, after.recno);
    std::size_t pos = steps.back().index;
    Page& p = page(steps.back().page);
    if (pos < p.n() && p.recnos[pos] == after.recno &&
        std::memcmp(p.keys.data() + pos * key_length_, after.key.data(), key_length_) == 0)
        ++pos;
    return leaf_forward(steps.back().page, pos, out, &after);
}

bool CdxIndex::prev(const IndexEntry& before, IndexEntry& out) {
    require_transaction();
    if (at_place(before)) return leaf_backward(place_.leaf, place_.pos, out, &before);
    std::vector<Step> steps = descend(before.key, before.recno);
    return leaf_backward(steps.back().page, steps.back().index, out, &before);
}

std::vector<IndexEntry> CdxIndex::entries() {
    require_transaction();
    std::vector<IndexEntry> all;
    IndexEntry e;
    std::uint32_t at = root_;
    for (;;) {
        Page& p = page(at);
        if (p.leaf) break;
        if (p.n() == 0) return all;
        at = p.children.front();
    }
    for (std::uint32_t leaf = at; leaf != kNone;) {
        Page& p = page(leaf);
        for (std::size_t i = 0; i < p.n(); ++i) {
            entry_of(p, i, e);
            all.push_back(e);
        }
        leaf = p.right;
    }
    return all;
}

void CdxIndex::verify_node(std::uint32_t offset, int depth, int& leaf_depth, const std::string* low_key,
                           std::uint32_t low_rec, std::string& max_key, std::uint32_t& max_rec) {
    const std::size_t kl = key_length_;
    Page& p = page(offset);
    if (p.n() == 0 && offset != root_) damaged(path(), "página vazia");
    if (p.leaf) {
        std::size_t data = 0;
        for (std::size_t i = 0; i < p.n(); ++i) data += entry_bytes(p, i);
        if (p.data_known && p.data != data) damaged(path(), "contagem do espaço de uma página");
        if (leaf_size(p.keys, p.recnos, 0, p.n(), kl, fill_) > kLeafSpace) damaged(path(), "página cheia demais");
    } else if (p.n() > interior_capacity(kl)) {
        damaged(path(), "página cheia demais");
    }
    std::string prev_key = low_key ? *low_key : std::string();
    std::uint32_t prev_rec = low_rec;
    bool have_prev = low_key != nullptr;
    for (std::size_t i = 0; i < p.n(); ++i) {
        const char* k = p.keys.data() + i * kl;
        if (have_prev && compare(prev_key.data(), prev_rec, k, p.recnos[i], kl) >= 0) damaged(path(), "ordem");
        if (!p.leaf) {
            std::string child_max;
            std::uint32_t child_rec = 0;
            verify_node(p.children[i], depth + 1, leaf_depth, have_prev ? &prev_key : nullptr, prev_rec, child_max,
                        child_rec);
            if (child_max != std::string(k, kl) || child_rec != p.recnos[i]) damaged(path(), "separador");
        }
        prev_key.assign(k, kl);
        prev_rec = p.recnos[i];
        have_prev = true;
    }
    if (p.leaf) {
        if (leaf_depth < 0) leaf_depth = depth;
        else if (leaf_depth != depth) damaged(path(), "profundidade desigual");
    }
    if (p.n() > 0) {
        max_key.assign(p.keys, (p.n() - 1) * kl, kl);
        max_rec = p.recnos.back();
    }
}

void CdxIndex::verify() {
    require_transaction();
    int leaf_depth = -1;
    std::string max_key;
    std::uint32_t max_rec = 0;
    verify_node(root_, 0, leaf_depth, nullptr, 0, max_key, max_rec);
    // The sibling chain of the leaves gives the same entries as the tree walk.
    std::uint32_t at = root_;
    while (!page(at).leaf) at = page(at).children.front();
    if (page(at).left != kNone) damaged(path(), "a primeira folha tem vizinha à esquerda");
    std::size_t leaves_seen = 0;
    std::uint32_t prev = kNone;
    for (std::uint32_t leaf = at; leaf != kNone; leaf = page(leaf).right) {
        if (page(leaf).left != prev || !page(leaf).leaf) damaged(path(), "ligações entre folhas");
        prev = leaf;
        if (++leaves_seen > (1u << 24)) damaged(path(), "cadeia de folhas");
    }
}

}  // namespace tarvo::store
