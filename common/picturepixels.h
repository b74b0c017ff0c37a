#pragma once

#include <cstdint>

// A picture as Qt's PNG reader decodes its file, made by the build (assets/picturepixels.cpp):
// width x height palette indices, one byte a pixel, row by row, and the palette, each colour
// a 32-bit 0xAARRGGBB word (a QRgb, not premultiplied).
struct PicturePixels
{
    const char *name; // the file's name without ".png": "settings", "settings@2x"
    int width;
    int height;
    const std::uint8_t *indices;
    const std::uint32_t *palette;
    int paletteSize;
};

extern const PicturePixels kPicturePixels[];
extern const int kPicturePixelsCount;
