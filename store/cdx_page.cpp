#include "store/cdx_page.h"

#include <algorithm>
#include <cstring>

#include "store/bytes.h"
#include "store/error.h"

namespace tarvo::store::cdx_page {

namespace {

int bit_width(std::uint64_t v) {
    int b = 0;
    while (v) { ++b; v >>= 1; }
    return b;
}

}  // namespace

LeafBits leaf_bits(std::size_t key_length, std::uint32_t max_recno) {
    LeafBits b;
    b.count_bits = std::max(1, bit_width(key_length));
    const int need = std::max(1, bit_width(max_recno));
    b.bytes = 3;
    while (b.bytes * 8 - 2 * b.count_bits < need) ++b.bytes;
    b.record_bits = b.bytes * 8 - 2 * b.count_bits;
    return b;
}

std::size_t trailing(const char* key, std::size_t kl, char fill) {
    std::size_t t = 0;
    while (t < kl && key[kl - 1 - t] == fill) ++t;
    return t;
}

// Leading bytes shared with the previous key that a reader can rebuild: never into the
// trailing part of either key.
std::size_t shared_prefix(const char* prev, std::size_t prev_trail, const char* key, std::size_t trail,
                          std::size_t kl) {
    const std::size_t limit = std::min(kl - trail, kl - prev_trail);
    std::size_t d = 0;
    while (d < limit && prev[d] == key[d]) ++d;
    return d;
}

int compare(const char* a, std::uint32_t ra, const char* b, std::uint32_t rb, std::size_t kl) {
    int c = std::memcmp(a, b, kl);
    if (c != 0) return c;
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

std::size_t leaf_size(const std::string& keys, const std::vector<std::uint32_t>& recnos, std::size_t from,
                      std::size_t to, std::size_t kl, char fill) {
    if (from >= to) return 0;
    std::uint32_t max_rec = 0;
    std::size_t data = 0;
    const char* prev = nullptr;
    std::size_t prev_trail = 0;
    for (std::size_t i = from; i < to; ++i) {
        max_rec = std::max(max_rec, recnos[i]);
        const char* k = keys.data() + i * kl;
        const std::size_t t = trailing(k, kl, fill);
        const std::size_t d = prev ? shared_prefix(prev, prev_trail, k, t, kl) : 0;
        data += kl - t - d;
        prev = k;
        prev_trail = t;
    }
    return (to - from) * std::size_t(leaf_bits(kl, max_rec).bytes) + data;
}

std::size_t interior_capacity(std::size_t kl) { return kInteriorSpace / (kl + 8); }

[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    throw IndexDamaged(cp("o índice ") + path + cp(" está danificado (") + cp(what) + ")");
}

std::string encode_leaf(const std::string& keys, const std::vector<std::uint32_t>& recnos,
                               std::uint32_t left, std::uint32_t right, bool root, std::size_t kl, char fill) {
    std::string out(kPage, '\0');
    const std::size_t n = recnos.size();
    std::uint32_t max_rec = 0;
    for (auto r : recnos) max_rec = std::max(max_rec, r);
    const LeafBits b = leaf_bits(kl, max_rec);
    put16(&out[0], root ? 3 : 2);
    put16(&out[2], std::uint32_t(n));
    put32(&out[4], left);
    put32(&out[8], right);
    const std::uint32_t rmask = b.record_bits >= 32 ? 0xFFFFFFFFu : ((1u << b.record_bits) - 1);
    put32(&out[14], rmask);
    out[18] = char((1u << b.count_bits) - 1);
    out[19] = char((1u << b.count_bits) - 1);
    out[20] = char(b.record_bits);
    out[21] = char(b.count_bits);
    out[22] = char(b.count_bits);
    out[23] = char(b.bytes);
    std::size_t key_end = kPage;  // keys are stored from the end of the page backwards
    const char* prev = nullptr;
    std::size_t prev_trail = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char* k = keys.data() + i * kl;
        const std::size_t t = trailing(k, kl, fill);
        const std::size_t d = prev ? shared_prefix(prev, prev_trail, k, t, kl) : 0;
        const std::size_t len = kl - t - d;
        const std::uint64_t v = std::uint64_t(recnos[i]) | (std::uint64_t(d) << b.record_bits) |
                                (std::uint64_t(t) << (b.record_bits + b.count_bits));
        char* e = &out[kLeafHeader + i * std::size_t(b.bytes)];
        for (int j = 0; j < b.bytes; ++j) e[j] = char((v >> (8 * j)) & 0xFF);
        key_end -= len;
        std::memcpy(&out[key_end], k + d, len);
        prev = k;
        prev_trail = t;
    }
    const std::size_t used = n * std::size_t(b.bytes) + (kPage - key_end);
    put16(&out[12], std::uint32_t(kLeafSpace - used));
    return out;
}

std::string encode_interior(const std::string& keys, const std::vector<std::uint32_t>& recnos,
                                   const std::vector<std::uint32_t>& children, std::uint32_t left,
                                   std::uint32_t right, bool root, std::size_t kl) {
    std::string out(kPage, '\0');
    const std::size_t n = recnos.size();
    put16(&out[0], root ? 1 : 0);
    put16(&out[2], std::uint32_t(n));
    put32(&out[4], left);
    put32(&out[8], right);
    for (std::size_t i = 0; i < n; ++i) {
        char* e = &out[12 + i * (kl + 8)];
        std::memcpy(e, keys.data() + i * kl, kl);
        put_be32(e + kl, recnos[i]);
        put_be32(e + kl + 4, children[i]);
    }
    return out;
}

void decode_page(const char* data, std::size_t kl, char fill, const std::string& path, PageImage& p) {
    const std::uint32_t attr = le16(u(data));
    const std::size_t n = le16(u(data + 2));
    p.left = le32(u(data + 4));
    p.right = le32(u(data + 8));
    p.keys.clear();
    p.recnos.clear();
    p.children.clear();
    if (attr > 3) damaged(path, "tipo de página");
    p.leaf = (attr & 2) != 0;
    if (!p.leaf) {
        if (n > interior_capacity(kl)) damaged(path, "contagem de uma página interna");
        p.keys.reserve(n * kl);
        for (std::size_t i = 0; i < n; ++i) {
            const char* e = data + 12 + i * (kl + 8);
            p.keys.append(e, kl);
            p.recnos.push_back(be32(u(e + kl)));
            const std::uint32_t child = be32(u(e + kl + 4));
            if (child % kPage != 0 || child == 0) damaged(path, "ligação a uma página de baixo");
            p.children.push_back(child);
        }
        return;
    }
    const std::uint32_t rmask = le32(u(data + 14));
    const std::uint32_t dmask = u(data)[18];
    const std::uint32_t tmask = u(data)[19];
    const int rbits = u(data)[20];
    const int dbits = u(data)[21];
    const int bytes = u(data)[23];
    if (bytes < 1 || bytes > 8 || rbits + dbits + u(data)[22] > bytes * 8) damaged(path, "formato de uma folha");
    if (n * std::size_t(bytes) > kLeafSpace) damaged(path, "contagem de uma folha");
    p.keys.resize(n * kl);
    p.recnos.resize(n);
    std::size_t key_end = kPage;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = 0;
        const char* e = data + kLeafHeader + i * std::size_t(bytes);
        for (int j = bytes - 1; j >= 0; --j) v = (v << 8) | u(e)[j];
        const std::uint32_t rec = std::uint32_t(v & rmask);
        const std::size_t d = std::size_t((v >> rbits) & dmask);
        const std::size_t t = std::size_t((v >> (rbits + dbits)) & tmask);
        if (d + t > kl || (i == 0 && d > 0)) damaged(path, "entrada de uma folha");
        const std::size_t len = kl - d - t;
        if (key_end < kLeafHeader + n * std::size_t(bytes) + len) damaged(path, "chaves de uma folha");
        key_end -= len;
        char* k = p.keys.data() + i * kl;
        if (d) std::memcpy(k, k - kl, d);
        std::memcpy(k + d, data + key_end, len);
        std::memset(k + d + len, fill, t);
        p.recnos[i] = rec;
    }
}

}  // namespace tarvo::store::cdx_page
