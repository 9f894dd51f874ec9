#include "app/SplayCompression.h"

#include <cstdint>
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
// The longest path in the tree: a leaf is never deeper than the number of internal nodes.
constexpr int kMaxCodeBits = kInternalNodes;

/// The code tree, set up afresh for every coding. child[n][0] is the left child, child[n][1] the right.
struct SplayTree {
    uint16_t up[kNodes];
    uint16_t child[kInternalNodes + 1][2];

    SplayTree() {
        for (int i = 2; i < kNodes; ++i) {
            up[i] = static_cast<uint16_t>(i / 2);
        }
        for (int j = 1; j <= kInternalNodes; ++j) {
            child[j][0] = static_cast<uint16_t>(2 * j);
            child[j][1] = static_cast<uint16_t>(2 * j + 1);
        }
    }

    // Jones's semi-splaying: each step swaps a node's grandparent's other child with its sibling side,
    // halving the depth of the path just used.
    void splay(int a) {
        do {
            const int c = up[a];
            if (c == kRoot) {
                return;
            }
            const int d = up[c];
            int b = child[d][0];
            if (c == b) {
                b = child[d][1];
                child[d][1] = static_cast<uint16_t>(a);
            } else {
                child[d][0] = static_cast<uint16_t>(a);
            }
            if (a == child[c][0]) {
                child[c][0] = static_cast<uint16_t>(b);
            } else {
                child[c][1] = static_cast<uint16_t>(b);
            }
            up[a] = static_cast<uint16_t>(d);
            up[b] = static_cast<uint16_t>(c);
            a = d;
        } while (a != kRoot);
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

void encodeSymbol(SplayTree& tree, BitWriter& bits, int symbol) {
    bool path[kMaxCodeBits];
    int depth = 0;
    const int leaf = symbol + kFirstLeaf;
    for (int a = leaf; a != kRoot; a = tree.up[a]) {
        path[depth++] = tree.child[tree.up[a]][1] == a;
    }
    while (depth > 0) {
        bits.put(path[--depth]);
    }
    tree.splay(leaf);
}

/// Output through a block buffer.
class BlockOutput {
public:
    explicit BlockOutput(ByteWriter& out) : out_(out), block_(kExpandOutputBlock) {}
    void put(uint8_t byte) {
        block_[used_++] = byte;
        if (used_ == block_.size()) {
            drain();
        }
    }
    bool drain() {
        if (used_ > 0) {
            ok_ = out_.write(block_.data(), used_) && ok_;
            used_ = 0;
        }
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    ByteWriter& out_;
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    bool ok_ = true;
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
    SplayTree tree;
    bool any = plainHeader;
    for (size_t got; (got = in.read(block.data(), block.size())) > 0;) {
        any = true;
        for (size_t i = 0; i < got && bits.ok(); ++i) {
            encodeSymbol(tree, bits, block[i]);
        }
    }
    if (!any) {
        return true;  // empty content, empty file
    }
    encodeSymbol(tree, bits, kEndMark);
    return bits.finish();
}

bool splayExpand(ByteReader& in, ByteWriter& out, bool plainHeader, SplayExpandReport* report) {
    SplayExpandReport local;
    SplayExpandReport& seen = report != nullptr ? *report : local;
    seen = SplayExpandReport{};
    std::vector<uint8_t> block(kInputBlock);
    if (plainHeader) {
        const size_t got = in.read(block.data(), kPlainHeaderSize);
        seen.codedBytesUsed = got;
        if (got > 0 && !out.write(block.data(), got)) {
            return false;
        }
        if (got < kPlainHeaderSize) {
            return true;
        }
    }
    BlockOutput output(out);
    SplayTree tree;
    size_t used = 0;
    size_t got = 0;
    uint32_t bitBuffer = 0;
    int bitsLeft = 0;
    int node = kRoot;
    for (;;) {
        if (bitsLeft == 0) {
            if (used == got) {
                got = in.read(block.data(), block.size());
                used = 0;
                if (got == 0) {
                    break;  // the code ran out before the end mark
                }
            }
            bitBuffer = block[used++];
            bitsLeft = 8;
            ++seen.codedBytesUsed;
        }
        --bitsLeft;
        node = tree.child[node][(bitBuffer >> bitsLeft) & 1];
        if (node < kFirstLeaf) {
            continue;
        }
        const int symbol = node - kFirstLeaf;
        tree.splay(node);
        if (symbol == kEndMark) {
            seen.endMarkFound = true;
            seen.tailBitsZero = (bitBuffer & ((1u << bitsLeft) - 1)) == 0;
            break;
        }
        output.put(static_cast<uint8_t>(symbol));
        if (!output.ok()) {
            return false;
        }
        node = kRoot;
    }
    return output.drain();
}
