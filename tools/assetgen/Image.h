#pragma once
// Straight-alpha RGBA pictures: conversion from cairo, reduction to the
// 4-bit channels of RGBA4444 textures, and PNG files.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, row-major, top row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Reads a premultiplied ARGB32 cairo surface into straight RGBA.
Image imageFromSurface(cairo_surface_t* surface);
// A premultiplied cairo surface holding the picture (caller destroys it).
cairo_surface_t* surfaceFromImage(const Image& image);

// Rounds every channel to the nearest of 4 bits (no dither: the art is drawn in
// flat colours and hard bands, so there is nothing to dither), after giving fully
// transparent pixels the colour of their visible neighbours so that filtering
// at the edges does not darken them. Colours that are already multiples of 17
// stay exactly as they are.
void reduceTo4444(Image& image);
// The greyed variant of a button or icon: desaturated, flatter and lighter.
Image greyed(const Image& image);
// Multiplies every colour channel by the tint (0..1), keeping alpha.
Image tinted(const Image& image, double r, double g, double b);
Image flippedVertically(const Image& image);
// The picture at the bottom of one `height` rows high; the rows above repeat
// its top row, or are transparent. A sky made taller keeps every pixel where
// it was, seen from below.
Image raisedTop(const Image& image, int height, bool repeatTopRow);

// Copies src into dst with its top-left corner at (x, y); no blending.
void blit(Image& dst, const Image& src, int x, int y);

bool writePng(const Image& image, const std::string& path, std::string* error = nullptr);
bool readPng(const std::string& path, Image& image, std::string* error = nullptr);

} // namespace assetgen
