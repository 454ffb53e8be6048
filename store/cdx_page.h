// The page codec of the CDX files: how one 512-byte tree page holds its entries. A compact
// leaf keeps per entry the record number, the count of leading bytes shared with the
// previous key and the count of trailing blanks, in bit fields sized per page, and the
// rest of each key from the end of the page backwards; an interior page keeps whole keys,
// each with its record number and child page (big-endian). The tree (cdx.cpp) works on
// pages decoded into whole keys and writes them back through this codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::store::cdx_page {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::size_t kLeafHeader = 24;
constexpr std::size_t kLeafSpace = kPage - kLeafHeader;  // 488
constexpr std::size_t kInteriorSpace = kPage - 12;       // 500

inline const unsigned char* u(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// Bit fields of a compact leaf: duplicate and trailing counts take as many bits as the key
// length needs; the record number takes the rest of the smallest whole number of bytes
// (at least 3) that holds the page's largest record number.
struct LeafBits {
    int count_bits;
    int record_bits;
    int bytes;
};
LeafBits leaf_bits(std::size_t key_length, std::uint32_t max_recno);

// Trailing fill bytes of a key of length kl.
std::size_t trailing(const char* key, std::size_t kl, char fill);
// Leading bytes shared with the previous key that a reader can rebuild: never into the
// trailing part of either key.
std::size_t shared_prefix(const char* prev, std::size_t prev_trail, const char* key, std::size_t trail,
                          std::size_t kl);
// Entries (key, record number) compared as the tree orders them.
int compare(const char* a, std::uint32_t ra, const char* b, std::uint32_t rb, std::size_t kl);
// Bytes that entries [from, to) take in a compact leaf.
std::size_t leaf_size(const std::string& keys, const std::vector<std::uint32_t>& recnos, std::size_t from,
                      std::size_t to, std::size_t kl, char fill);
// Entries an interior page holds at most.
std::size_t interior_capacity(std::size_t kl);

// Throws IndexDamaged: the index `path` is damaged; `what` (this program's own UTF-8 text)
// says where.
[[noreturn]] void damaged(const std::string& path, const std::string& what);

// A tree page with its keys expanded to full length.
struct PageImage {
    bool leaf = true;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::string keys;                     // n * key length
    std::vector<std::uint32_t> recnos;    // n
    std::vector<std::uint32_t> children;  // interior pages: n child offsets
    std::size_t n() const { return recnos.size(); }
};

std::string encode_leaf(const std::string& keys, const std::vector<std::uint32_t>& recnos, std::uint32_t left,
                        std::uint32_t right, bool root, std::size_t kl, char fill);
std::string encode_interior(const std::string& keys, const std::vector<std::uint32_t>& recnos,
                            const std::vector<std::uint32_t>& children, std::uint32_t left, std::uint32_t right,
                            bool root, std::size_t kl);
// Decodes a tree page; throws IndexDamaged (naming `path`) when it makes no sense.
void decode_page(const char* data, std::size_t kl, char fill, const std::string& path, PageImage& p);

}  // namespace tarvo::store::cdx_page
