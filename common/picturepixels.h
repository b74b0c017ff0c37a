#pragma once

#include <cstdint>

// A picture as the program paints it, made by the build from its PNG file
// (assets/picturepixels.cpp): width x height pixels, row by row, each one 32-bit
// 0xAARRGGBB word with its colour premultiplied by its alpha (QImage::Format_ARGB32_Premultiplied).
struct PicturePixels
{
    const char *name; // the file's name without ".png": "settings", "settings@2x"
    int width;
    int height;
    const std::uint32_t *pixels;
};

extern const PicturePixels kPicturePixels[];
extern const int kPicturePixelsCount;
