// One run-like frame at 1280x720 in the headless software renderer: eight
// screen-wide background tiles, 40 cars from one sheet, 20 HUD sprites and six
// labels. Our frame (scene walk, transforms, batching) is timed beside a floor:
// the very same vertices handed to SDL_RenderGeometry by a minimal loop.

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/ParallaxNode.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteBatchNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kFramesPerRound = 40;
constexpr int kRounds = 10;

struct Pic {
    std::string name;
    int x, y, w, h;
};

// Writes a sheet picture and its format-3 property list.
void writeSheet(const fs::path& dir, const std::string& base, int tw, int th, const std::vector<Pic>& pics,
                uint32_t (*colour)(const Pic&, int, int))
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0);
    auto* px = static_cast<uint32_t*>(s->pixels);
    std::string plist = "<plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (const Pic& p : pics) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                px[(p.y + y) * (s->pitch / 4) + p.x + x] = colour(p, x, y);
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "<key>%s</key><dict><key>spriteOffset</key><string>{0,0}</string>"
                      "<key>spriteSize</key><string>{%d,%d}</string><key>spriteSourceSize</key><string>{%d,%d}</string>"
                      "<key>textureRect</key><string>{{%d,%d},{%d,%d}}</string><key>textureRotated</key><false/></dict>",
                      p.name.c_str(), p.w, p.h, p.w, p.h, p.x, p.y, p.w, p.h);
        plist += buf;
    }
    plist += "</dict><key>metadata</key><dict><key>format</key><integer>3</integer><key>textureFileName</key><string>" +
             base + ".png</string></dict></dict></plist>";
    IMG_SavePNG(s, (dir / (base + ".png")).string().c_str());
    SDL_FreeSurface(s);
    std::ofstream(dir / (base + ".plist")) << plist;
}

// Background layers: opaque street and sky, city silhouettes with clear gaps.
uint32_t tileColour(const Pic& p, int x, int y)
{
    if (p.name == "street.png")
        return 0xFF404040u + ((x / 64 + y / 16) % 2) * 0x080808u;
    if (p.name == "sky.png")
        return 0xFF3060A0u + static_cast<uint32_t>(y / 8);
    int roof = 40 + ((x / 90) * 53) % 160;
    if (y < roof)
        return 0;
    return p.name == "city.png" ? 0xFF202830u : 0xC0303840u;
}

uint32_t carColour(const Pic& p, int x, int y)
{
    // Rounded body with clear corners, a window and wheels.
    bool corner = (x < 10 || x >= p.w - 10) && (y < 10 || y >= p.h - 12);
    if (corner)
        return 0;
    if (y < p.h / 2 && x > p.w / 4 && x < p.w * 3 / 4)
        return 0xFF88CCFFu;
    return 0xFF000000u | (static_cast<uint32_t>(std::hash<std::string>{}(p.name)) & 0xFFFFFFu) | 0x404040u;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The floor: the same batches, vertices computed once, sent straight to SDL.
struct FloorBatch {
    SDL_Texture* texture;
    SDL_BlendMode blend;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

void addQuad(FloorBatch& b, const AffineTransform& m, const Vertex* q)
{
    int base = static_cast<int>(b.vertices.size());
    for (int k = 0; k < 4; ++k) {
        Vec2 p = m.apply(q[k].position);
        b.vertices.push_back(SDL_Vertex{{p.x, p.y}, {q[k].color.r, q[k].color.g, q[k].color.b, q[k].color.a},
                                        {q[k].texCoord.x, q[k].texCoord.y}});
    }
    for (int k : {0, 1, 2, 2, 1, 3})
        b.indices.push_back(base + k);
}

} // namespace

int main()
{
    setLogQuiet(true);
    fs::path dir = fs::temp_directory_path() / ("dravello-render-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FileUtils::getInstance().setAssetsRoot(dir.string());
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "text.ttf",
                  fs::copy_options::overwrite_existing);

    Director& director = Director::getInstance();
    director.setFrameSize({kW, kH});
    director.setDesignResolutionSize(kW, kH);
    director.setContentScaleFactor(1);

    // --- assets: the world sheet (tiles) and the main sheet (cars and HUD) --------------
    writeSheet(dir, "world", 2048, 2048,
               {{"street.png", 0, 0, kW, 200}, {"city.png", 0, 200, kW, 320}, {"cityback.png", 0, 520, kW, 320},
                {"sky.png", 0, 840, kW, 420}},
               tileColour);
    std::vector<Pic> mainPics;
    for (int i = 0; i < 18; ++i)
        mainPics.push_back({"car" + std::to_string(i) + ".png", (i % 6) * 164, (i / 6) * 84, 160, 80});
    for (int i = 0; i < 10; ++i)
        mainPics.push_back({"hud" + std::to_string(i) + ".png", i * 50, 300, 48, 48});
    writeSheet(dir, "main", 1024, 1024, mainPics, carColour);
    Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);
    if (!SpriteFrameCache::getInstance().addSpriteFramesWithFile("world.plist") ||
        !SpriteFrameCache::getInstance().addSpriteFramesWithFile("main.plist")) {
        std::fprintf(stderr, "render bench: sheets did not load\n");
        return 1;
    }

    // --- the scene ------------------------------------------------------------------------
    RefPtr<Scene> scene = Scene::create();
    auto parallax = ParallaxNode::create();
    scene->addChild(parallax, 1);
    struct Layer {
        const char* pic;
        float ratio, y;
    } layers[] = {{"street.png", 1.0f, 100}, {"city.png", 0.3f, 330}, {"cityback.png", 0.1f, 400}, {"sky.png", 0.05f, 510}};
    int z = -1;
    for (const Layer& l : layers) {
        for (int t = 0; t < 2; ++t) {
            auto tile = Sprite::createWithSpriteFrameName(l.pic);
            parallax->addChild(tile, z--, Vec2(l.ratio, 0), Vec2(kW / 2.f + t * (kW - 1), l.y));
        }
    }
    parallax->setPosition(-37, 0);
    for (int i = 0; i < 40; ++i) {
        auto car = Sprite::createWithSpriteFrameName("car" + std::to_string(i % 18) + ".png");
        car->setPosition(40.f + (i % 10) * 125, 60.f + (i / 10) * 40);
        scene->addChild(car, 5 - i / 10);
    }
    auto hud = SpriteBatchNode::create("main.png", 29);
    scene->addChild(hud, 10);
    for (int i = 0; i < 20; ++i) {
        auto s = Sprite::createWithSpriteFrameName("hud" + std::to_string(i % 10) + ".png");
        s->setPosition(kW - 30.f - i * 52, kH - 30.f);
        if (i < 7)
            s->setColor(Color3B::RED);
        hud->addChild(s);
    }
    const char* texts[] = {"$ 1250", "12km/25km", "GO", "Highscore", "+ $ 20", "Total Coins $ 4200"};
    for (int i = 0; i < 6; ++i) {
        auto l = Label::createWithTTF(texts[i], "text.ttf", 28);
        if (!l) {
            std::fprintf(stderr, "render bench: no font\n");
            return 1;
        }
        l->setPosition(120.f + i * 190, kH - 90.f);
        scene->addChild(l, 11);
    }

    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(frame);
    auto renderer = std::make_unique<Renderer>(sdl);

    // One frame to check the counts (and upload the textures).
    renderer->beginFrame();
    renderer->drawScene(*scene, 1);
    renderer->endFrame();
    FrameStats stats = renderer->getLastFrameStats();

    // --- the floor's batches, in drawing order ----------------------------------------------
    std::vector<FloorBatch> floor;
    const AffineTransform& view = renderer->getViewTransform();
    auto batchFor = [&](Texture* t) -> FloorBatch& {
        SDL_Texture* dt = t->getDeviceTexture(sdl);
        if (floor.empty() || floor.back().texture != dt)
            floor.push_back({dt, SDL_BLENDMODE_BLEND, {}, {}});
        return floor.back();
    };
    std::vector<Node*> order;
    std::function<void(Node*)> walk = [&](Node* n) {
        const auto& kids = n->getChildren();
        size_t i = 0;
        for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
            walk(kids[i]);
        order.push_back(n);
        for (; i < kids.size(); ++i)
            walk(kids[i]);
    };
    walk(scene.get());
    for (Node* n : order) {
        AffineTransform m = view * n->getNodeToWorldTransform();
        if (auto* s = dynamic_cast<Sprite*>(n)) {
            Vertex q[4];
            std::copy(s->getQuad(), s->getQuad() + 4, q);
            for (auto& v : q)
                v.color = Color4B(s->getColor().r, s->getColor().g, s->getColor().b, 255);
            addQuad(batchFor(s->getTexture()), m, q);
        } else if (auto* l = dynamic_cast<Label*>(n)) {
            const Size& c = l->getContentSize();
            Color4B w(255, 255, 255, 255);
            Vertex q[4] = {{{0, 0}, w, {0, 1}}, {{c.width, 0}, w, {1, 1}}, {{0, c.height}, w, {0, 0}}, {{c.width, c.height}, w, {1, 0}}};
            addQuad(batchFor(l->getTexture()), m, q);
        }
    }
    size_t floorQuads = 0;
    for (const auto& b : floor)
        floorQuads += b.indices.size() / 6;

    // --- timing: rounds of ours and the floor, interleaved --------------------------------------
    auto oursFrame = [&] {
        renderer->beginFrame();
        renderer->drawScene(*scene, 1);
        renderer->endFrame();
    };
    auto floorFrame = [&] {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (auto& b : floor) {
            SDL_SetTextureBlendMode(b.texture, b.blend);
            SDL_RenderGeometry(sdl, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()), b.indices.data(),
                               static_cast<int>(b.indices.size()));
        }
        SDL_RenderPresent(sdl);
    };
    for (int i = 0; i < 10; ++i) {
        oursFrame();
        floorFrame();
    }
    std::vector<double> ours, base;
    auto timed = [](const std::function<void()>& f) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerRound; ++i)
            f();
        return ms(std::chrono::steady_clock::now() - t0) / kFramesPerRound;
    };
    // Alternate which goes first so neither gains from the other's warm caches.
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2 == 0) {
            ours.push_back(timed(oursFrame));
            base.push_back(timed(floorFrame));
        } else {
            base.push_back(timed(floorFrame));
            ours.push_back(timed(oursFrame));
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(base.begin(), base.end());
    double oursMs = ours[ours.size() / 2], floorMs = base[base.size() / 2];
    double ratio = oursMs / floorMs;

    std::string shot = (dir / "frame.png").string();
    renderer->requestScreenshot(shot);
    oursFrame();
    if (const char* keep = std::getenv("DRAVELLO_BENCH_SHOT"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);

    std::printf("render frame 1280x720, software renderer, %d rounds of %d frames (median)\n", kRounds, kFramesPerRound);
    std::printf("  draw calls   %d (floor %zu)\n", stats.drawCalls, floor.size());
    std::printf("  quads        %d (floor %zu)\n", stats.quads, floorQuads);
    std::printf("  ours         %.3f ms/frame\n", oursMs);
    std::printf("  floor        %.3f ms/frame\n", floorMs);
    std::printf("  ratio        %.3f (target <= 1.15, draw calls <= 8)\n", ratio);
    std::printf("result: draw_calls=%d quads=%d ours_ms=%.3f floor_ms=%.3f ratio=%.3f\n", stats.drawCalls, stats.quads,
                oursMs, floorMs, ratio);

    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(frame);
    Director::getInstance().reset();
    fs::remove_all(dir);
    return 0;
}
