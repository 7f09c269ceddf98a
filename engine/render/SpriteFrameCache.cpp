/*
 * Turns sprite sheets into named frames in two steps. readSheet parses and checks the property
 * list into a SheetFile without touching the cache, and addSpriteFrames checks that against the
 * loaded picture and fills the maps. addSpriteFramesWithFile runs both in one go, while a loader
 * can run the first step on another thread. Sheets are known by their normalised full path, so
 * every check for a loaded sheet has to build the path the same way.
 */
#include "engine/render/SpriteFrameCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/AssetLoader.h"
#include "engine/render/TextureCache.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

namespace {

// "{x,y}" (also sizes "{w,h}"), spaces allowed. sscanf takes "inf", "nan"
// and 1e39 too; a damaged sheet must not turn them into frames.
std::optional<Vec2> parsePair(const char* s)
{
    float a, b;
    char close;
    // The closing brace is read as a character because sscanf's count would not show whether a
    // literal one matched: "{1,2" gives 2 instead of 3 and is refused.
    if (std::sscanf(s, " { %f , %f %c", &a, &b, &close) == 3 && close == '}' && std::isfinite(a) && std::isfinite(b))
        return Vec2(a, b);
    return std::nullopt;
}

// "{{x,y},{w,h}}".
std::optional<Rect> parseRect(const char* s)
{
    float x, y, w, h;
    char c1, c2;
    if (std::sscanf(s, " { { %f , %f %c , { %f , %f %c", &x, &y, &c1, &w, &h, &c2) == 6 && c1 == '}' && c2 == '}' &&
        std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))
        return Rect(x, y, w, h);
    return std::nullopt;
}

// A plist <dict> as (key, value element) pairs in document order.
std::vector<std::pair<std::string, pugi::xml_node>> entries(pugi::xml_node dict)
{
    std::vector<std::pair<std::string, pugi::xml_node>> out;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        // The value is the node right after its key; pugixml's default parse drops comments and
        // blank text between them. A last key without a value is left out.
        pugi::xml_node v = k.next_sibling();
        if (v)
            out.emplace_back(k.text().get(), v);
    }
    return out;
}

// The first of several equal keys wins. A missing key gives an empty node, which tests false and
// on which further lookups also come out empty.
pugi::xml_node valueFor(pugi::xml_node dict, const char* key)
{
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (std::string(k.text().get()) == key)
            return k.next_sibling();
    return {};
}

using ParsedFrame = SheetFile::Frame;

// Reads one frame of format 2 or 3; an error text when a field is bad.
std::string parseFrame(pugi::xml_node dict, int format, ParsedFrame& f)
{
    // A value that is not a <string> counts as missing, so an optional field of the wrong type
    // falls back to its default instead of failing the sheet.
    auto str = [&](const char* key) -> const char* {
        pugi::xml_node v = valueFor(dict, key);
        return v && std::string(v.name()) == "string" ? v.text().get() : nullptr;
    };
    // A plist boolean is an element named true or false, so the name is the value. A missing flag
    // reads as false.
    auto flag = [&](const char* key) {
        pugi::xml_node v = valueFor(dict, key);
        return v && std::string(v.name()) == "true";
    };
    const char* rectKey = format == 3 ? "textureRect" : "frame";
    const char* offsetKey = format == 3 ? "spriteOffset" : "offset";
    const char* sourceKey = format == 3 ? "spriteSourceSize" : "sourceSize";
    const char* rotKey = format == 3 ? "textureRotated" : "rotated";

    const char* r = str(rectKey);
    std::optional<Rect> rect = r ? parseRect(r) : std::nullopt;
    if (!rect || rect->size.width <= 0 || rect->size.height <= 0)
        return std::string("bad or missing ") + rectKey;
    f.rect = *rect;
    if (format == 3) {
        // spriteSize, when given, is the trimmed size and wins over the rect's.
        if (const char* ss = str("spriteSize")) {
            // A spriteSize that is present but bad fails the frame; it does not fall back to the
            // size in textureRect. The origin still comes from textureRect.
            std::optional<Vec2> sz = parsePair(ss);
            if (!sz || sz->x <= 0 || sz->y <= 0)
                return "bad spriteSize";
            f.rect.size = Size(sz->x, sz->y);
        }
    }
    f.rotated = flag(rotKey);
    if (const char* o = str(offsetKey)) {
        std::optional<Vec2> off = parsePair(o);
        if (!off)
            return std::string("bad ") + offsetKey;
        f.offset = *off;
    }
    // Set after spriteSize has had its say, so that a frame without a source size counts as
    // untrimmed at its final size.
    f.original = f.rect.size;
    if (const char* so = str(sourceKey)) {
        std::optional<Vec2> src = parsePair(so);
        if (!src || src->x <= 0 || src->y <= 0)
            return std::string("bad ") + sourceKey;
        f.original = Size(src->x, src->y);
    }
    return {};
}

} // namespace

SpriteFrameCache& SpriteFrameCache::getInstance()
{
    static SpriteFrameCache instance;
    return instance;
}

SpriteFrameCache::SpriteFrameCache() = default;

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    return addSpriteFramesWithFile(plist, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile)
{
    // The sheet may be on its way already; it is never loaded twice.
    if (AssetLoader::isAnyLoading())
        AssetLoader::finishAll();
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    // Compared after normalising, so "ui/../menu.plist" and "menu.plist" in one folder are one
    // sheet. For a sheet already added, textureFile has no effect.
    if (!path.empty() && hasSheet(std::filesystem::path(path).lexically_normal().string()))
        return true;
    SheetFile sheet = readSheet(plist, textureFile);
    if (!sheet.error.empty()) {
        log(LogLevel::Warn, "%s", sheet.error.c_str());
        return false;
    }
    Texture* tex = TextureCache::getInstance().addImage(sheet.texturePath);
    return addSpriteFrames(sheet, tex);
}

// Reports failure through the error field of the result. The path is filled in as soon as the
// sheet is found, so later failures still carry it.
SheetFile SpriteFrameCache::readSheet(const std::string& plist, const std::string& textureFile)
{
    SheetFile sheet;
    // Moves the local sheet out, so each use must be returned at once; the sheet is not to be read
    // afterwards.
    auto fail = [&sheet](std::string why) {
        sheet.error = "SpriteFrameCache: " + why;
        return std::move(sheet);
    };
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    if (path.empty())
        return fail("sheet not found: " + plist);
    path = std::filesystem::path(path).lexically_normal().string();
    sheet.path = path;

    std::string why;
    std::optional<std::string> text = FileUtils::getInstance().readContents(path, why);
    if (!text)
        return fail(why);
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(text->data(), text->size());
    if (!res)
        return fail(path + " is not readable XML (" + res.description() + " at byte " + std::to_string(res.offset) +
                    "); no frames added");
    pugi::xml_node root = doc.child("plist").child("dict");
    pugi::xml_node frames = valueFor(root, "frames");
    pugi::xml_node meta = valueFor(root, "metadata");
    if (!root || !frames || std::string(frames.name()) != "dict")
        return fail(path + " has no frames dictionary; no frames added");
    int format = 0;
    std::string texName;
    if (meta) {
        pugi::xml_node w = valueFor(meta, "whiteRect");
        // The white block is optional: a malformed one is dropped and the sheet still loads.
        sheet.white = w ? parseRect(w.text().get()) : std::nullopt;
        pugi::xml_node fmt = valueFor(meta, "format");
        // A missing or non-numeric format becomes 0, as does absent metadata, and the test below
        // then refuses the sheet.
        format = fmt ? fmt.text().as_int(0) : 0;
        pugi::xml_node tn = valueFor(meta, "textureFileName");
        if (tn)
            texName = tn.text().get();
    }
    if (format != 2 && format != 3)
        return fail(path + " has sheet format " + std::to_string(format) + " (2 or 3 expected); no frames added");

    for (auto& [name, dict] : entries(frames)) {
        ParsedFrame f;
        f.name = name;
        // One bad frame fails the whole sheet, so a caller never gets half of one.
        std::string err = std::string(dict.name()) == "dict" ? parseFrame(dict, format, f) : "not a dictionary";
        if (!err.empty())
            return fail(path + ": frame \"" + name + "\": " + err + "; no frames added");
        sheet.frames.push_back(std::move(f));
    }

    // The picture lies next to the sheet unless given.
    if (!textureFile.empty()) {
        // A given picture is passed on as it stands, while the sheet's own name is joined to the
        // sheet's folder. Without either, "ui/menu.plist" looks for "ui/menu.png".
        sheet.texturePath = textureFile;
    } else {
        if (texName.empty())
            texName = std::filesystem::path(path).stem().string() + ".png";
        sheet.texturePath = (std::filesystem::path(path).parent_path() / texName).string();
    }
    return sheet;
}

// Checks every frame before it changes anything, so a refusal leaves the cache as it was. The test
// for a known sheet comes before the one for the picture: a repeated sheet answers true even with
// a null texture.
bool SpriteFrameCache::addSpriteFrames(const SheetFile& sheet, Texture* tex)
{
    if (!sheet.error.empty()) {
        log(LogLevel::Warn, "%s", sheet.error.c_str());
        return false;
    }
    const std::string& path = sheet.path;
    if (hasSheet(path))
        return true;
    if (!tex) {
        log(LogLevel::Warn, "SpriteFrameCache: %s: picture %s missing; no frames added", path.c_str(),
            sheet.texturePath.c_str());
        return false;
    }
    for (const auto& f : sheet.frames) {
        // The rect holds the upright size, so a rotated frame swaps its sides in the texture. One
        // of 30x50 at x 100 covers 50 across and 30 down and needs a picture about 150 wide; the
        // half pixel below allows for fractional values.
        float w = f.rotated ? f.rect.size.height : f.rect.size.width;
        float h = f.rotated ? f.rect.size.width : f.rect.size.height;
        if (f.rect.origin.x < 0 || f.rect.origin.y < 0 || f.rect.origin.x + w > tex->getPixelsWide() + 0.5f ||
            f.rect.origin.y + h > tex->getPixelsHigh() + 0.5f) {
            log(LogLevel::Warn, "SpriteFrameCache: %s: frame \"%s\" lies outside its %dx%d picture; no frames added",
                path.c_str(), f.name.c_str(), tex->getPixelsWide(), tex->getPixelsHigh());
            return false;
        }
    }
    // Solid colours are drawn from this block so they join the sheet's batch.
    const std::optional<Rect>& white = sheet.white;
    // A block that is too small or reaches outside the picture is passed over without failing the
    // sheet. No half pixel is allowed here.
    if (white && white->size.width >= 2 && white->size.height >= 2 && white->origin.x >= 0 && white->origin.y >= 0 &&
        white->getMaxX() <= tex->getPixelsWide() && white->getMaxY() <= tex->getPixelsHigh())
        tex->setWhiteRect(*white);
    // Makes the entry even when the sheet has no frames, so that hasSheet knows it from now on.
    auto& names = m_sheets[path];
    for (const auto& f : sheet.frames) {
        // A name already present is replaced, whichever sheet it came from. Sprites showing the
        // old frame hold their own reference to it.
        m_frames[f.name] = SpriteFrame::create(tex, f.rect, f.rotated, f.offset, f.original);
        names.insert(f.name);
    }
    log(LogLevel::Debug, "SpriteFrameCache: %zu frames from %s", sheet.frames.size(), path.c_str());
    return true;
}

// Does not wait for the loader: a sheet still on its way answers false.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    return !path.empty() && m_sheets.count(std::filesystem::path(path).lexically_normal().string()) > 0;
}

Texture* SpriteFrameCache::getSheetTexture(const std::string& plist) const
{
    const std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    if (path.empty())
        return nullptr;
    auto sheet = m_sheets.find(std::filesystem::path(path).lexically_normal().string());
    if (sheet == m_sheets.end() || sheet->second.empty())
        return nullptr;
    // The frames of a sheet are made on one texture, so its first name can answer for all of them.
    auto frame = m_frames.find(*sheet->second.begin());
    return frame == m_frames.end() ? nullptr : frame->second->getTexture();
}

// Replaces a frame of the same name and ties the new one to no sheet. A null frame is ignored.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (frame)
        m_frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    // Asked before its sheet came in: it comes in now.
    if (AssetLoader::isAnyLoading())
        AssetLoader::finishAll();
    // Looked up only after the loader has finished, since that may add the frame. The pointer is
    // borrowed from the cache; a caller that keeps it past a removal needs a reference of its own.
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { m_frames.erase(name); }

// Both maps go together: with its path left behind, a sheet would count as loaded and its frames
// would not be read again.
void SpriteFrameCache::removeAllSpriteFrames()
{
    m_frames.clear();
    m_sheets.clear();
}

} // namespace engine
