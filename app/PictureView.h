#pragma once
#include <cstdint>

#include "app/View.h"
#include "engine/PictureKind.h"

class Picture;

/// One picture at its own size: a screen background, a panel, an illustration.
class PictureView : public View {
public:
    PictureView() = default;
    /// Gives the picture back.
    ~PictureView() override;

    /// Places a kind 0 picture with its top left at (x, y).
    void init(View* parent, int32_t x, int32_t y, int32_t pictureNumber);
    /// The same with a kind 1 picture (the battle screen's panels).
    void initSecondKind(View* parent, int32_t x, int32_t y, int32_t pictureNumber);
    const Picture* picture() const { return picture_; }

    /// The picture only, without a fill.
    void draw() override;

private:
    void initKind(View* parent, int32_t x, int32_t y, PictureKind kind, int32_t pictureNumber);

    Picture* picture_ = nullptr;  // owned
};
