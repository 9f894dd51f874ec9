#include "app/SplayCompression.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ByteChannel.h"

namespace {

constexpr int kRoot = 1;
constexpr int kInternalNodes = 256;
constexpr int kEndMark = 256;
constexpr int kFirstLeaf = kInternalNodes + 1;
constexpr int kNodes = kFirstLeaf + kEndMark + 1;  // nodes 1-513, index 0 unused
constexpr size_t kInputBlock = 16384;
constexpr size_t kCompressOutputBlock = 1024;
constexpr size_t kExpandOutputBlock = 16384;
// The longest path from the root: a leaf is never deeper than the number of internal nodes.
constexpr int kMaxDepth = kInternalNodes;

/// A root-to-leaf path: the nodes passed and, for each, whether it is its parent's right child.
struct Path {
    uint16_t node[kMaxDepth + 1];
    uint8_t side[kMaxDepth + 1];
    int depth = 0;
};

/// The code tree, set up afresh for every coding. child[n][0] is the left child, child[n][1] the right.
struct SplayTree {
    uint16_t child[kInternalNodes + 1][2];
    uint16_t up[kNodes];  // kept by the compressor only: the expander knows its path from the descent

    SplayTree() {
        for (int i = 2; i < kNodes; ++i) {
            up[i] = static_cast<uint16_t>(i / 2);
        }
        for (int j = 1; j <= kInternalNodes; ++j) {
            child[j][0] = static_cast<uint16_t>(2 * j);
            child[j][1] = static_cast<uint16_t>(2 * j + 1);
        }
    }

    // Jones's semi-splaying along the path just coded, two levels at a time from the leaf: node a, its
    // parent c and grandparent d; d's other child b and a change places, which halves the depth of the
    // path. The recorded path stays valid for the next pair up, as only c's and d's children change.
    template <bool kKeepParents>
    void splay(const Path& path) {
        for (int k = path.depth; k >= 2; k -= 2) {
            const uint16_t a = path.node[k];
            const uint16_t c = path.node[k - 1];
            const uint16_t d = path.node[k - 2];
            const int uncleSide = path.side[k - 1] ^ 1;
            const uint16_t b = child[d][uncleSide];
            child[d][uncleSide] = a;
            child[c][path.side[k]] = b;
            if constexpr (kKeepParents) {
                up[a] = d;
                up[b] = c;
            }
        }
    }

    /// The path from the root to a leaf, found by walking up from it.
    void pathTo(int leaf, Path& path) const {
        int depth = 0;
        for (int a = leaf; a != kRoot; a = up[a]) {
            ++depth;
        }
        path.depth = depth;
        for (int a = leaf; depth > 0; a = up[a], --depth) {
            path.node[depth] = static_cast<uint16_t>(a);
            path.side[depth] = child[up[a]][1] == a ? 1 : 0;
        }
        path.node[0] = kRoot;
    }
};

/// Packs bits most significant first and writes them in blocks.
class BitWriter {
public:
    explicit BitWriter(ByteWriter& out) : out_(out) { block_.reserve(kCompressOutputBlock); }

    void put(bool bit) {
        current_ = static_cast<uint8_t>((current_ << 1) | (bit ? 1 : 0));
        if (++filled_ == 8) {
            pushByte();
        }
    }
    void putBytes(const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            current_ = bytes[i];
            pushByte();
        }
    }
    /// Completes the last byte with 0 bits and writes everything out.
    bool finish() {
        if (filled_ > 0) {
            current_ = static_cast<uint8_t>(current_ << (8 - filled_));
            pushByte();
        }
        return drain();
    }
    bool ok() const { return ok_; }

private:
    void pushByte() {
        block_.push_back(current_);
        current_ = 0;
        filled_ = 0;
        if (block_.size() == kCompressOutputBlock) {
            drain();
        }
    }
    bool drain() {
        if (!block_.empty()) {
            ok_ = out_.write(block_.data(), block_.size()) && ok_;
            block_.clear();
        }
        return ok_;
    }

    ByteWriter& out_;
    std::vector<uint8_t> block_;
    uint8_t current_ = 0;
    int filled_ = 0;
    bool ok_ = true;
};

void encodeSymbol(SplayTree& tree, Path& path, BitWriter& bits, int symbol) {
    tree.pathTo(symbol + kFirstLeaf, path);
    for (int k = 1; k <= path.depth; ++k) {
        bits.put(path.side[k] != 0);
    }
    tree.splay<true>(path);
}

/// The next bits of the code, most significant first; bits past count are 0.
struct BitWindow {
    uint64_t bits = 0;
    int count = 0;
};

/// Feeds a bit window from input read in blocks. The window itself is kept by the caller, in registers.
class BitSource {
public:
    BitSource(ByteReader& in, SplayExpandReport& report) : in_(in), report_(report), block_(kInputBlock) {}

    /// The window topped up to at least 57 bits while input lasts.
    BitWindow refill(BitWindow window) {
        while (window.count <= 56) {
            if (used_ == got_) {
                got_ = in_.read(block_.data(), block_.size());
                used_ = 0;
                if (got_ == 0) {
                    break;
                }
            }
            window.bits |= uint64_t{block_[used_++]} << (56 - window.count);
            window.count += 8;
            ++report_.codedBytesUsed;
        }
        return window;
    }
    /// Gives back the whole bytes that the window read ahead, so the report counts only the bytes whose
    /// bits were used; whether the rest of the last used byte is zero.
    bool settle(const BitWindow& window) {
        report_.codedBytesUsed -= static_cast<uint64_t>(window.count / 8);
        const int rest = window.count % 8;
        return rest == 0 || (window.bits >> (64 - rest)) == 0;
    }

private:
    ByteReader& in_;
    SplayExpandReport& report_;
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    size_t got_ = 0;
};

}  // namespace

bool splayCompress(ByteReader& in, ByteWriter& out, bool plainHeader) {
    std::vector<uint8_t> block(kInputBlock);
    BitWriter bits(out);
    if (plainHeader) {
        const size_t got = in.read(block.data(), kPlainHeaderSize);
        bits.putBytes(block.data(), got);
        if (got < kPlainHeaderSize) {
            // Too short for a coded part: stored plain whole, which the expander gives back as it is.
            return bits.finish();
        }
    }
    auto tree = std::make_unique<SplayTree>();
    auto path = std::make_unique<Path>();
    bool any = plainHeader;
    for (size_t got; (got = in.read(block.data(), block.size())) > 0;) {
        any = true;
        for (size_t i = 0; i < got && bits.ok(); ++i) {
            encodeSymbol(*tree, *path, bits, block[i]);
        }
    }
    if (!any) {
        return true;  // empty content, empty file
    }
    encodeSymbol(*tree, *path, bits, kEndMark);
    return bits.finish();
}

bool splayExpand(ByteReader& in, ByteWriter& out, bool plainHeader, SplayExpandReport* report) {
    SplayExpandReport local;
    SplayExpandReport& seen = report != nullptr ? *report : local;
    seen = SplayExpandReport{};
    std::vector<uint8_t> output(kExpandOutputBlock);
    if (plainHeader) {
        const size_t got = in.read(output.data(), kPlainHeaderSize);
        seen.codedBytesUsed = got;
        if (got > 0 && !out.write(output.data(), got)) {
            return false;
        }
        if (got < kPlainHeaderSize) {
            return true;
        }
    }
    auto tree = std::make_unique<SplayTree>();
    auto path = std::make_unique<Path>();
    BitSource source(in, seen);
    BitWindow window;
    size_t used = 0;
    for (;;) {
        // One refill a symbol is almost always enough: codes longer than 57 bits are rare.
        if (window.count <= 56) {
            window = source.refill(window);
        }
        int node = kRoot;
        int depth = 0;
        path->node[0] = kRoot;
        while (node < kFirstLeaf) {
            if (window.count == 0) {
                window = source.refill(window);
                if (window.count == 0) {
                    // The code ran out before the end mark: what was whole is kept.
                    return used == 0 || out.write(output.data(), used);
                }
            }
            const auto bit = static_cast<int>(window.bits >> 63);
            window.bits <<= 1;
            --window.count;
            node = tree->child[node][bit];
            ++depth;
            path->node[depth] = static_cast<uint16_t>(node);
            path->side[depth] = static_cast<uint8_t>(bit);
        }
        path->depth = depth;
        tree->splay<false>(*path);
        if (node - kFirstLeaf == kEndMark) {
            seen.endMarkFound = true;
            seen.tailBitsZero = source.settle(window);
            break;
        }
        output[used++] = static_cast<uint8_t>(node - kFirstLeaf);
        if (used == output.size()) {
            if (!out.write(output.data(), used)) {
                return false;
            }
            used = 0;
        }
    }
    return used == 0 || out.write(output.data(), used);
}
