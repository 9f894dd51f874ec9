#pragma once
// A picture source for drawing tests: each texture handle it hands out knows its picture number.
#include <cstdint>
#include <vector>

#include "app/toolkit/Streamable.h"
#include "map/MapServices.h"

namespace maptest {

/// A picture handle that knows its number.
struct Handle : Streamable {
    explicit Handle(int32_t n) : number(n) {}
    int32_t number;
};

/// Hands out numbered handles while it is installed, and remembers the numbers of the plain textures asked
/// for.
class NumberedPictures : public MapPictureSource {
public:
    NumberedPictures() { mapServices().pictures = this; }
    ~NumberedPictures() override { mapServices().pictures = nullptr; }
    NumberedPictures(const NumberedPictures&) = delete;
    NumberedPictures& operator=(const NumberedPictures&) = delete;
    MapTexture* texture(int32_t number) override {
        asked.push_back(number);
        return new Handle(number);
    }
    MapTexture* sharperTexture(int32_t number) override { return new Handle(number); }
    std::vector<int32_t> asked;
};

}  // namespace maptest
