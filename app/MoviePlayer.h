#pragma once
#include <cstdint>

#include "platform/Rect.h"

class Application;

/// Where a movie of the given picture size stands on the screen: cut to the screen, scaled up by whole
/// tenths up to 2 and by whole numbers beyond when scaleToScreen, its width a multiple of 4, centred.
/// The picture size must not be empty.
platform::Rect moviePlacement(int32_t movieWidth, int32_t movieHeight, int32_t screenWidth,
                              int32_t screenHeight, bool scaleToScreen);

/// Plays "MOV\" + number + ".mov" of the data folder full screen until it ends, a key or mouse button is
/// pressed or the program loses the foreground. True when it was played; false when the movie libraries are
/// missing or the file cannot be opened, holds no picture or is damaged before its first picture.
bool playMovie(Application& app, int32_t number, bool scaleToScreen, bool clearFirst);
