/*
 * Loads one picture, sizes the view to it and draws it at the view's own top left. The two public
 * init methods differ only in picture kind and share initKind, which can be called again because
 * it first gives back the picture it holds.
 */
#include "app/PictureView.h"

#include "app/Application.h"
#include "engine/Picture.h"

PictureView::~PictureView() {
    if (picture_ != nullptr) {
        picture_->destroy();
    }
}

void PictureView::init(View* parent, int32_t x, int32_t y, int32_t pictureNumber) {
    initKind(parent, x, y, Picture::kScreenPicture, pictureNumber);
}

void PictureView::initSecondKind(View* parent, int32_t x, int32_t y, int32_t pictureNumber) {
    initKind(parent, x, y, Picture::kPanelPicture, pictureNumber);
}

void PictureView::initKind(View* parent, int32_t x, int32_t y, PictureKind kind, int32_t pictureNumber) {
    if (picture_ != nullptr) {
        picture_->destroy();
        picture_ = nullptr;
    }
    if (Application* app = Application::instance()) {
        picture_ = app->newPicture(kind, pictureNumber);
    }
    // With no application or no picture the view is placed at 0 by 0, and draw does nothing.
    int32_t width = picture_ != nullptr ? picture_->width() : 0;
    int32_t height = picture_ != nullptr ? picture_->height() : 0;
    place(parent, x, y, width, height);
    collapseWhenEmpty(width, height);
}

void PictureView::draw() {
    if (picture_ != nullptr) {
        drawPicture(picture_, 0, 0);
    }
}
