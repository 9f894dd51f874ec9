#include "app/toolkit/SplayCompression.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/toolkit/ByteChannel.h"

namespace {

constexpr unsigned kRoot = 1;
constexpr unsigned kInternalNodes = 256;
constexpr unsigned kEndMark = 256;
constexpr unsigned kFirstLeaf = kInternalNodes + 1;
constexpr unsigned kNodes = kFirstLeaf + kEndMark + 1;  // nodes 1-513, index 0 unused
constexpr size_t kInputBlock = 16384;
constexpr size_t kCompressOutputBlock = 1024;
constexpr size_t kExpandOutputBlock = 16384;
// The longest path from the root: a leaf is never deeper than the number of internal nodes.
constexpr int kMaxDepth = static_cast<int>(kInternalNodes);

// A node's two children live in two halves of one table, left children in the first: the slot of child
// `side` of node n is side * kSideStride + n. The stride is a power of two so that a slot's sibling is one
// xor away and its side is one shift away.
constexpr unsigned kSideShift = 10;
constexpr unsigned kSideStride = 1u << kSideShift;
static_assert(kSideStride >= kNodes);

// Bits the expander takes from its window at once: what a refill leaves at least, enough for every common
// code. Longer codes and the last bits of the input go bit by bit.
constexpr int kFastBits = 56;
// Codes up to this long (nearly nine in ten in a saved game) are walked and splayed in registers.
constexpr int kShortCode = 8;

/// The slots passed on the way from the root to a leaf: slot k leads from level k - 1 to level k.
struct Path {
    uint16_t slot[kMaxDepth + 1];
};

/// The code tree, set up afresh for every coding.
struct SplayTree {
    uint16_t child[2 * kSideStride];
    uint16_t parentSlot[kNodes];  // kept by the compressor only: the expander knows its path from the descent

    SplayTree() {
        std::memset(child, 0, sizeof child);
        for (unsigned n = 2; n < kNodes; ++n) {
            parentSlot[n] = static_cast<uint16_t>((n & 1) * kSideStride + n / 2);
        }
        for (unsigned j = 1; j <= kInternalNodes; ++j) {
            child[j] = static_cast<uint16_t>(2 * j);
            child[kSideStride + j] = static_cast<uint16_t>(2 * j + 1);
        }
    }

    // Jones's semi-splaying along the path just coded, two levels at a time from the leaf: node a, its
    // parent c and grandparent d; d's other child b and a change places, which halves the depth of the
    // path. That is a swap of c's slot holding a with d's slot holding b. The slots stay valid for the next
    // pair up, as only c's and d's slots change.
    template <bool kKeepParents>
    void splay(const uint16_t* slots, int depth) {
        for (int k = depth; k >= 2; k -= 2) {
            const unsigned near = slots[k];
            const unsigned far = slots[k - 1] ^ kSideStride;
            const uint16_t a = child[near];
            const uint16_t b = child[far];
            child[near] = b;
            child[far] = a;
            if constexpr (kKeepParents) {
                parentSlot[a] = static_cast<uint16_t>(far);
                parentSlot[b] = static_cast<uint16_t>(near);
            }
        }
    }
};

unsigned nodeOf(unsigned slot) {
    return slot & (kSideStride - 1);
}

unsigned sideOf(unsigned slot) {
    return slot >> kSideShift;
}

/// Packs bits most significant first and writes them in blocks.
class BitWriter {
public:
    explicit BitWriter(ByteWriter& out) : out_(out) {}

    /// Sends the low n bits of code, the highest first; n is at most 32.
    void put(uint32_t code, int n) {
        pending_ = (pending_ << n) | code;
        filled_ += n;
        while (filled_ >= 8) {
            filled_ -= 8;
            pushByte(static_cast<uint8_t>(pending_ >> filled_));
        }
    }
    void putBytes(const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            pushByte(bytes[i]);
        }
    }
    /// Completes the last byte with 0 bits and writes everything out.
    bool finish() {
        if (filled_ > 0) {
            put(0, 8 - filled_);
        }
        return drain();
    }
    bool ok() const { return ok_; }

private:
    void pushByte(uint8_t byte) {
        block_[used_++] = byte;
        if (used_ == kCompressOutputBlock) {
            drain();
        }
    }
    bool drain() {
        if (used_ > 0) {
            ok_ = out_.write(block_, used_) && ok_;
            used_ = 0;
        }
        return ok_;
    }

    ByteWriter& out_;
    uint8_t block_[kCompressOutputBlock];
    size_t used_ = 0;
    uint64_t pending_ = 0;
    int filled_ = 0;
    bool ok_ = true;
};

// One walk up from the leaf records the path (from the top of the path buffer down) and the code, then
// the code is sent from the root down and the tree splayed along the same path.
void encodeSymbol(SplayTree& tree, Path& path, BitWriter& bits, unsigned symbol) {
    uint16_t* const top = path.slot + kMaxDepth;
    uint64_t code = 0;
    int depth = 0;
    for (unsigned a = symbol + kFirstLeaf; a != kRoot; ++depth) {
        const unsigned slot = tree.parentSlot[a];
        top[-depth] = static_cast<uint16_t>(slot);
        code |= uint64_t{sideOf(slot)} << (depth & 63);
        a = nodeOf(slot);
    }
    const uint16_t* const slots = top - depth;  // slots[1..depth] from the root down
    if (depth <= 32) {
        bits.put(static_cast<uint32_t>(code), depth);
    } else {
        for (int k = 1; k <= depth; ++k) {
            bits.put(sideOf(slots[k]), 1);
        }
    }
    tree.splay<true>(slots, depth);
}

/// The next bits of the code, most significant first. Only the first count bits are the code's; the rest
/// are 0 or the start of a byte that is counted in again later.
struct BitWindow {
    uint64_t bits = 0;
    int count = 0;
};

/// Feeds a bit window from input read in blocks. The window itself is kept by the caller, in registers.
class BitSource {
public:
    explicit BitSource(ByteReader& in) : in_(in), block_(kInputBlock + kTail) {}

    /// The window topped up to at least kFastBits bits while input lasts.
    BitWindow refill(BitWindow window) {
        if (end_ - next_ < kTail) {
            readMore();
            if (end_ - next_ < kTail) {
                return refillByBytes(window);
            }
        }
        // Eight bytes at once: the whole bytes that fit are taken, the bits past them are read again later.
        uint64_t word = 0;
        std::memcpy(&word, block_.data() + next_, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        window.bits |= word >> window.count;
        next_ += static_cast<size_t>(63 - window.count) >> 3;
        window.count |= 56;
        return window;
    }
    /// The coded bytes whose bits the window has passed on, the one partly used included.
    uint64_t bytesUsed(const BitWindow& window) const {
        return read_ - (end_ - next_) - static_cast<uint64_t>(window.count / 8);
    }

private:
    static constexpr size_t kTail = sizeof(uint64_t);

    // Keeps the few bytes not yet taken and reads the next block behind them.
    void readMore() {
        if (exhausted_) {
            return;
        }
        const size_t kept = end_ - next_;
        std::memmove(block_.data(), block_.data() + next_, kept);
        const size_t got = in_.read(block_.data() + kept, kInputBlock);
        exhausted_ = got < kInputBlock;
        read_ += got;
        next_ = 0;
        end_ = kept + got;
    }
    BitWindow refillByBytes(BitWindow window) {
        while (window.count <= 56 && next_ < end_) {
            window.bits |= uint64_t{block_[next_++]} << (56 - window.count);
            window.count += 8;
        }
        return window;
    }

    ByteReader& in_;
    std::vector<uint8_t> block_;
    size_t next_ = 0;
    size_t end_ = 0;
    uint64_t read_ = 0;
    bool exhausted_ = false;
};

/// The slots of one side of all nodes. The pointer is hidden from the optimiser, which would otherwise fold
/// the side's offset into the node's index and so put an add on the walk's chain of dependent loads.
const uint16_t* sideTable(const uint16_t* child, size_t side) {
    const uint16_t* table = child + (side << kSideShift);
#if defined(__GNUC__)
    asm("" : "+r"(table));
#endif
    return table;
}

/// The expander's walk down the tree for one code, held in registers while the code is short: the code's
/// bits, the slots passed and the nodes reached, and the root's two children, which every walk starts with.
struct Descent {
    explicit Descent(SplayTree& codeTree) : tree(codeTree) { reloadRoots(); }

    /// Takes the root's children from the tree after it was splayed elsewhere.
    void reloadRoots() { roots = tree.child[kRoot] | uint32_t{tree.child[kSideStride + kRoot]} << 16; }
    unsigned bit(int level) const { return static_cast<unsigned>(bits >> (63 - level)) & 1u; }
    unsigned rootChild(unsigned side) const { return (roots >> (side << 4)) & 0xffffu; }

    /// The last splay step, the one whose grandparent is the root: a, reached through slot near at level 2,
    /// trades places with the root's child that is not on the path.
    void splayUnderRoot(unsigned near, unsigned rootSlot, unsigned a) {
        const unsigned far = rootSlot ^ kSideStride;
        const unsigned shift = (far >> kSideShift) << 4;
        tree.child[near] = static_cast<uint16_t>(roots >> shift);
        tree.child[far] = static_cast<uint16_t>(a);
        roots = (roots & ~(0xffffu << shift)) | a << shift;
    }

    SplayTree& tree;
    uint64_t bits = 0;   // the window: the code's first bit at the top
    uint32_t roots = 0;  // the root's left child in the low 16 bits, its right child in the high 16
    unsigned slot[kShortCode + 1] = {};
    unsigned node[kShortCode + 1] = {};
};

/// The splay after a short code of kDepth bits, unrolled, with the nodes known from the walk.
template <int kDepth>
void splayShort(Descent& walk) {
    uint16_t* const child = walk.tree.child;
    for (int k = kDepth; k >= 3; k -= 2) {
        const unsigned far = walk.slot[k - 1] ^ kSideStride;
        const uint16_t b = child[far];
        child[far] = static_cast<uint16_t>(walk.node[k]);
        child[walk.slot[k]] = b;
    }
    if constexpr (kDepth % 2 == 0) {
        walk.splayUnderRoot(walk.slot[2], walk.slot[1], walk.node[2]);
    }
}

/// Goes on from an internal node at level kShortCode, on the window's bits and the path buffer: the leaf
/// reached (the tree splayed for it), or 0 when the code is longer than kFastBits.
unsigned walkLong(Descent& walk, Path& path, size_t node, int& depth) {
    for (int k = 1; k <= kShortCode; ++k) {
        path.slot[k] = static_cast<uint16_t>(walk.slot[k]);
    }
    int level = kShortCode;
    while (node < kFirstLeaf) {
        if (level == kFastBits) {
            return 0;
        }
        const size_t side = walk.bit(level);
        path.slot[++level] = static_cast<uint16_t>((side << kSideShift) + node);
        node = sideTable(walk.tree.child, side)[node];
    }
    walk.tree.splay<false>(path.slot, level);
    walk.reloadRoots();
    depth = level;
    return static_cast<unsigned>(node);
}

/// Walks on from node, reached at level kLevel, unrolled down to level kShortCode: the leaf reached (the tree
/// splayed for it), or 0 when the code is longer than kFastBits.
template <int kLevel>
unsigned walkShort(Descent& walk, Path& path, size_t node, int& depth) {
    walk.node[kLevel] = static_cast<unsigned>(node);
    if (node >= kFirstLeaf) {
        splayShort<kLevel>(walk);
        depth = kLevel;
        return static_cast<unsigned>(node);
    }
    if constexpr (kLevel == kShortCode) {
        return walkLong(walk, path, node, depth);
    } else {
        const size_t side = walk.bit(kLevel);
        walk.slot[kLevel + 1] = static_cast<unsigned>((side << kSideShift) + node);
        return walkShort<kLevel + 1>(walk, path, sideTable(walk.tree.child, side)[node], depth);
    }
}

/// Decodes one symbol from the first kFastBits bits of the window and splays for it: its leaf and code
/// length, or 0 when the code is longer (the tree is then as it was).
unsigned decodeFast(Descent& walk, Path& path, int& depth) {
    const unsigned side = walk.bit(0);
    walk.slot[1] = (side << kSideShift) + kRoot;
    return walkShort<1>(walk, path, walk.rootChild(side), depth);
}

/// Walks from the root one bit at a time, topping the window up as it empties: for codes longer than
/// kFastBits and for the end of the input. The leaf reached, or 0 when the input ends first.
unsigned descendByBits(const SplayTree& tree, BitSource& source, BitWindow& window, Path& path, int& depth) {
    unsigned node = kRoot;
    depth = 0;
    while (node < kFirstLeaf) {
        if (window.count == 0) {
            window = source.refill(window);
            if (window.count == 0) {
                return 0;
            }
        }
        const auto slot = static_cast<unsigned>(window.bits >> 63 << kSideShift) + node;
        window.bits <<= 1;
        --window.count;
        path.slot[++depth] = static_cast<uint16_t>(slot);
        node = tree.child[slot];
    }
    return node;
}

}  // namespace

bool splayCompress(ByteReader& in, ByteWriter& out, bool plainHeader) {
    std::vector<uint8_t> block(kInputBlock);
    auto bits = std::make_unique<BitWriter>(out);
    if (plainHeader) {
        const size_t got = in.read(block.data(), kPlainHeaderSize);
        bits->putBytes(block.data(), got);
        if (got < kPlainHeaderSize) {
            // Too short for a coded part: stored plain whole, which the expander gives back as it is.
            return bits->finish();
        }
    }
    auto tree = std::make_unique<SplayTree>();
    auto path = std::make_unique<Path>();
    bool any = plainHeader;
    for (size_t got; (got = in.read(block.data(), block.size())) > 0;) {
        any = true;
        for (size_t i = 0; i < got && bits->ok(); ++i) {
            encodeSymbol(*tree, *path, *bits, block[i]);
        }
    }
    if (!any) {
        return true;  // empty content, empty file
    }
    encodeSymbol(*tree, *path, *bits, kEndMark);
    return bits->finish();
}

bool splayExpand(ByteReader& in, ByteWriter& out, bool plainHeader, SplayExpandReport* report) {
    SplayExpandReport local;
    SplayExpandReport& seen = report != nullptr ? *report : local;
    seen = SplayExpandReport{};
    std::vector<uint8_t> output(kExpandOutputBlock);
    uint64_t headerBytes = 0;
    if (plainHeader) {
        const size_t got = in.read(output.data(), kPlainHeaderSize);
        seen.codedBytesUsed = got;
        if (got > 0 && !out.write(output.data(), got)) {
            return false;
        }
        if (got < kPlainHeaderSize) {
            return true;
        }
        headerBytes = got;
    }
    auto tree = std::make_unique<SplayTree>();
    auto path = std::make_unique<Path>();
    BitSource source(in);
    BitWindow window;
    Descent walk(*tree);
    uint8_t* const plain = output.data();
    size_t used = 0;
    for (;;) {
        if (window.count < kFastBits) {
            window = source.refill(window);
        }
        int depth = 0;
        unsigned leaf = 0;
        if (window.count >= kFastBits) {
            walk.bits = window.bits;
            leaf = decodeFast(walk, *path, depth);
            if (leaf != 0) {
                window.bits <<= depth;
                window.count -= depth;
            }
        }
        if (leaf == 0) {
            leaf = descendByBits(*tree, source, window, *path, depth);
            if (leaf == 0) {
                break;  // the code ran out before the end mark: what was whole is kept
            }
            tree->splay<false>(path->slot, depth);
            walk.reloadRoots();
        }
        if (leaf - kFirstLeaf == kEndMark) {
            seen.endMarkFound = true;
            const int rest = window.count % 8;
            seen.tailBitsZero = rest == 0 || (window.bits >> (64 - rest)) == 0;
            break;
        }
        plain[used++] = static_cast<uint8_t>(leaf - kFirstLeaf);
        if (used == kExpandOutputBlock) {
            if (!out.write(plain, used)) {
                return false;
            }
            used = 0;
        }
    }
    seen.codedBytesUsed = headerBytes + source.bytesUsed(window);
    return used == 0 || out.write(plain, used);
}
