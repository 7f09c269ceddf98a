#pragma once
// Reads the assets the build made: sheet property lists and their textures.
#include <map>
#include <string>

#include "tools/assetgen/Image.h"

namespace assettest {

inline std::string assetsDir() { return DRAVELLO_ASSETS_DIR; }

struct Frame {
    int x = 0, y = 0, w = 0, h = 0;
    int offsetX = 0, offsetY = 0;
    int sourceW = 0, sourceH = 0;
    int sizeW = 0, sizeH = 0;
    bool rotated = true;
    int aliases = -1;
};

struct Sheet {
    std::map<std::string, Frame> frames;
    int format = 0;
    std::string pixelFormat, textureFileName, realTextureFileName;
    bool premultiplied = true;
    int width = 0, height = 0;
};

// Parses a sheet's property list; false with a message when it cannot.
bool readSheet(const std::string& path, Sheet& sheet, std::string& error);

} // namespace assettest
