// Sprite-sheet property lists: a damaged sheet logs and adds nothing; a sheet
// that loads gives every frame it names, each a finite region inside its
// picture that a sprite can show.
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    // The trap ends the process abnormally, which makes the fuzzer keep the input as a crash.
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    __builtin_trap();
}

// Pictures under the names the game's sheets give (and the sheet's own stem),
// as large as the largest size class's sheets, so that real frames fit.
const char* const kPictures[] = {"sprite.png", "world1.png", "world2.png", "sheet.png"};
constexpr int kPictureWidth = 4096, kPictureHeight = 2048;

// State shared by all inputs: the folder and its pictures stay, while the file at the sheet path
// is overwritten for each input.
struct Setup {
    std::string folder;
    std::string sheet;
    std::vector<RefPtr<Texture>> pictures; // held, so that clearing the cache keeps them
};

const Setup& setup()
{
    // Built on the first call only, so the pictures are written and loaded once per process.
    static Setup s = [] {
        Setup out;
        setLogQuiet(true);
        namespace fs = std::filesystem;
        std::error_code ec;
        // The error-code overload gives false for a missing directory instead of throwing. The
        // process id in the folder name keeps fuzzers running side by side apart.
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        out.folder = (base / ("dravello-fuzz-sheet-" + std::to_string(::getpid()))).string();
        fs::create_directories(out.folder);
        // The exit handler cannot capture, so the path is static. It is constructed before the
        // handler is registered and therefore still exists when the handler runs.
        static std::string toRemove = out.folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(toRemove, ignored);
        });
        SDL_Surface* blank =
            SDL_CreateRGBSurfaceWithFormat(0, kPictureWidth, kPictureHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        for (const char* name : kPictures)
            IMG_SavePNG(blank, (out.folder + "/" + name).c_str());
        SDL_FreeSurface(blank);
        // The root must be set before the pictures are loaded below by bare name.
        FileUtils::getInstance().setAssetsRoot(out.folder);
        FileUtils::getInstance().setSearchResolutionsOrder({});
        Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);
        for (const char* name : kPictures) {
            Texture* t = TextureCache::getInstance().addImage(name);
            if (!t)
                fail(std::string("cannot load the fuzzer's own picture ") + name);
            out.pictures.emplace_back(t);
        }
        out.sheet = out.folder + "/sheet.plist";
        return out;
    }();
    return s;
}

// The frame names the sheet lists, found the way the reader finds them.
std::vector<std::string> frameNames(const std::string& path)
{
    std::vector<std::string> names;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str()))
        return names;
    pugi::xml_node root = doc.child("plist").child("dict");
    for (pugi::xml_node k = root.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.text().get()) != "frames")
            continue;
        // In a property list a key's value is the element after it, so the frames dictionary is
        // the next sibling. Inside it, a last key with nothing after it is not counted as a frame,
        // and a second "frames" key is never reached.
        pugi::xml_node frames = k.next_sibling();
        for (pugi::xml_node f = frames.child("key"); f; f = f.next_sibling("key"))
            if (f.next_sibling())
                names.emplace_back(f.text().get());
        break;
    }
    return names;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(Size s) { return std::isfinite(s.width) && std::isfinite(s.height); }

void checkFrame(const std::string& name, const SpriteFrame& f)
{
    const Rect& r = f.getRectInPixels();
    const Texture* t = f.getTexture();
    if (!t)
        fail("frame " + name + " has no picture");
    // This comes before the bounds test because comparisons with NaN are false, so a NaN origin
    // would pass there unnoticed.
    if (!finite(r.origin) || !finite(r.size) || !finite(f.getOffsetInPixels()) || !finite(f.getOriginalSizeInPixels()))
        fail("frame " + name + " has a value that is not finite");
    if (!(r.size.width > 0) || !(r.size.height > 0) || !(f.getOriginalSizeInPixels().width > 0) ||
        !(f.getOriginalSizeInPixels().height > 0))
        fail("frame " + name + " has no area");
    // The rectangle keeps the upright size, and a rotated frame covers the swapped one: a 100 by
    // 40 frame takes 40 across and 100 down in the picture.
    const float w = f.isRotated() ? r.size.height : r.size.width;
    const float h = f.isRotated() ? r.size.width : r.size.height;
    // The far edges may pass the picture by half a pixel, for instance up to 4096.5 on a picture
    // 4096 wide; the origin gets no such slack.
    if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + w > t->getPixelsWide() + 0.5f ||
        r.origin.y + h > t->getPixelsHigh() + 0.5f)
        fail("frame " + name + " lies outside its picture");
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(const_cast<SpriteFrame*>(&f));
    if (!sprite)
        fail("no sprite for frame " + name);
    const Rect box = sprite->getBoundingBox();
    if (!finite(box.origin) || !finite(box.size))
        fail("the sprite of frame " + name + " has a bounding box that is not finite");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Setup& s = setup();
    {
        // The inner scope closes the stream, so the bytes are in the file before the cache reads
        // it. Truncation drops the tail of a longer earlier input.
        std::ofstream out(s.sheet, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto& cache = SpriteFrameCache::getInstance();
    const bool added = cache.addSpriteFramesWithFile("sheet.plist");
    // The cache was emptied after the previous input, so any frame counted here came from the
    // refused sheet.
    if (!added && cache.getSpriteFrameCount() != 0)
        fail("a refused sheet added frames");
    if (added) {
        // The names come from a separate reading of the file, so a frame the cache left out is
        // noticed.
        for (const std::string& name : frameNames(s.sheet)) {
            SpriteFrame* f = cache.getSpriteFrameByName(name);
            if (!f)
                fail("frame " + name + " of a loaded sheet is missing");
            checkFrame(name, *f);
        }
    }
    // Frames must not reach the next input, whose refusal check counts on an empty cache. The
    // fuzzer's own pictures stay referenced by the setup and so are not unused.
    cache.removeAllSpriteFrames();
    // Pictures a sheet named besides the fuzzer's own would pile up.
    TextureCache::getInstance().removeUnusedTextures();
    return 0;
}
