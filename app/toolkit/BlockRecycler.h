#pragma once
#include <cstddef>
#include <cstdint>

/// Freed blocks of one size kept for the next record of that size, so that records made and destroyed
/// during the computed minute (on one thread) reuse memory instead of asking the heap. A class routes its
/// own operator new and delete through one; under the address sanitizer every block goes back to the heap,
/// so that a use after free is still caught.
class BlockRecycler {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kKeepsBlocks = false;
#else
    static constexpr bool kKeepsBlocks = true;
#endif

    explicit constexpr BlockRecycler(std::size_t blockSize) : blockSize_(blockSize) {}
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;

    /// A kept block when the size is the recycler's and one is kept, else one from the heap.
    void* take(std::size_t size);
    /// Keeps a block of the recycler's size; any other goes back to the heap.
    void give(void* block, std::size_t size);
    /// Takes blocks from the heap until at least `count` are kept, so that the records made next need none.
    void stock(int32_t count);
    /// Blocks kept now.
    int32_t kept() const { return kept_; }

private:
    /// Whether blocks of the size are kept: the recycler's size, large enough to link.
    bool recycles(std::size_t size) const;

    struct FreeBlock {
        FreeBlock* next;
    };
    std::size_t blockSize_;
    FreeBlock* free_ = nullptr;
    int32_t kept_ = 0;
};
