/*
 * Keeps freed blocks in a last-in, first-out list whose links are stored inside the blocks
 * themselves, and falls back to the heap.
 */
#include "app/toolkit/BlockRecycler.h"

#include <new>

bool BlockRecycler::recycles(std::size_t size) const {
    return kKeepsBlocks && size == blockSize_ && size >= sizeof(FreeBlock);
}

void* BlockRecycler::take(std::size_t size) {
    if (recycles(size) && free_ != nullptr) {
        FreeBlock* block = free_;
        free_ = block->next;
        --kept_;
        return block;
    }
    return ::operator new(size);
}

void BlockRecycler::give(void* block, std::size_t size) {
    if (block == nullptr) {
        return;
    }
    if (recycles(size)) {
        auto* node = static_cast<FreeBlock*>(block);
        node->next = free_;
        free_ = node;
        ++kept_;
        return;
    }
    ::operator delete(block);
}

void BlockRecycler::stock(int32_t count) {
    // Without the size test, give would hand each block back to the heap, kept_ would not grow and
    // the loop would not end.
    while (recycles(blockSize_) && kept_ < count) {
        give(::operator new(blockSize_), blockSize_);
    }
}
