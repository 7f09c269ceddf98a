#pragma once
// Every asset name the game asks for, in one place. The generator makes
// exactly these files and frames; the tests hold the built assets to them.
#include <string>
#include <vector>

namespace assetgen {

struct SheetNames {
    std::string plist;               // "sprite.plist", relative to the class folder
    std::string texture;             // "sprite.png"
    std::vector<std::string> frames; // frame names the game looks up
};

// The main sheet and the two world sheets, in the order the boot screen loads them.
const std::vector<SheetNames>& sheetNames();
// Pictures loaded as files, not frames ("img/logo.png", the more-games headers).
const std::vector<std::string>& standalonePictures();
// Sound effects and the music, relative to the assets folder.
const std::vector<std::string>& effectNames();
const std::string& musicName();
// Fonts, relative to the assets folder.
const std::vector<std::string>& fontNames();

} // namespace assetgen
