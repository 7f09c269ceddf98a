/*
 * Reads a sprite sheet's plist into a Sheet, with its frames by name and the facts about its
 * texture. Each plist dictionary is first turned into a map of key to XML node, and the fields are
 * then parsed out of those nodes. The first malformed geometry stops the read with an error naming
 * the file, and frames stored before it remain in the sheet.
 */
#include "tests/tools/assetgen/BuiltAssets.h"

#include <pugixml.hpp>

#include <cstdio>

namespace assettest {
namespace {

bool parsePair(const std::string& s, int& a, int& b) { return std::sscanf(s.c_str(), "{%d,%d}", &a, &b) == 2; }

// <dict> children alternate <key> and value.
std::map<std::string, pugi::xml_node> dictEntries(pugi::xml_node dict)
{
    std::map<std::string, pugi::xml_node> out;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        out[k.text().get()] = k.next_sibling();
    return out;
}

} // namespace

bool readSheet(const std::string& path, Sheet& sheet, std::string& error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r) {
        error = path + ": " + r.description();
        return false;
    }
    auto root = dictEntries(doc.child("plist").child("dict"));
    if (!root.count("frames") || !root.count("metadata")) {
        error = path + ": no frames or metadata";
        return false;
    }
    for (const auto& [name, node] : dictEntries(root["frames"])) {
        auto e = dictEntries(node);
        Frame f;
        if (std::sscanf(e["textureRect"].text().get(), "{{%d,%d},{%d,%d}}", &f.x, &f.y, &f.w, &f.h) != 4 ||
            !parsePair(e["spriteOffset"].text().get(), f.offsetX, f.offsetY) ||
            !parsePair(e["spriteSourceSize"].text().get(), f.sourceW, f.sourceH) ||
            !parsePair(e["spriteSize"].text().get(), f.sizeW, f.sizeH)) {
            error = path + ": bad geometry for " + name;
            return false;
        }
        // A plist boolean is the element itself, true or false, so its tag name is compared and
        // not its text.
        f.rotated = std::string(e["textureRotated"].name()) != "false";
        // An array of two entries gives 2 and an empty one 0; -1 marks an entry that is absent or
        // not an array.
        f.aliases =
            e["aliases"] && std::string(e["aliases"].name()) == "array"
                ? static_cast<int>(std::distance(e["aliases"].children().begin(), e["aliases"].children().end()))
                : -1;
        sheet.frames[name] = f;
    }
    auto m = dictEntries(root["metadata"]);
    // Absent metadata reads as 0 or an empty string here; only the size below is required.
    sheet.format = m["format"].text().as_int();
    sheet.pixelFormat = m["pixelFormat"].text().get();
    sheet.textureFileName = m["textureFileName"].text().get();
    sheet.realTextureFileName = m["realTextureFileName"].text().get();
    sheet.premultiplied = std::string(m["premultiplyAlpha"].name()) != "false";
    if (!parsePair(m["size"].text().get(), sheet.width, sheet.height)) {
        error = path + ": bad size";
        return false;
    }
    return true;
}

} // namespace assettest
