#pragma once
// Packing pictures into a sheet and writing its property list.
#include <string>
#include <vector>

#include "tools/assetgen/Image.h"

namespace assetgen {

struct NamedImage {
    std::string name;
    Image image;
};

struct SheetFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0; // place in the texture, pixels
};

struct PackedSheet {
    Image texture;
    std::vector<SheetFrame> frames; // in the order of the input pictures
    // An opaque white block the renderer draws solid colours from, so they
    // join the sheet's batch (kWhiteSide square, pixels).
    int whiteX = 0, whiteY = 0;
};

constexpr int kWhiteSide = 4;

constexpr int kMaxSheetSide = 4096;

// Packs the pictures (each with a one-pixel ring copied from its edge, so that
// filtering never reaches a neighbour) and a white block into the smallest
// texture that holds them, of any size (renderers take sizes that are not
// powers of two). The same pictures give the same sheet. Returns false when
// they do not fit into 4096 x 4096.
bool packSheet(const std::vector<NamedImage>& pictures, PackedSheet& sheet, std::string* error);

// The sheet's property list in the engine's format (cocos2d format 3, no rotation, no trimming).
std::string plistText(const PackedSheet& sheet, const std::string& textureFileName);

} // namespace assetgen
