/*
 * Paints its own image files, loads them through the sprite-frame cache and builds a scene whose
 * nodes are stacked by z order. It then moves the parallax and steps the Director through 60
 * updates, sends one touch and draws the frame that the screenshot and pixel checks read. Files
 * must exist before they are loaded, and the screenshot is requested before the draw that yields
 * it. Node positions count y upwards from the bottom, while touches and pixel reads count from the
 * top, hence the kH - y there.
 */
#include "RenderFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParallaxNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteBatchNode.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

#include <cmath>

using namespace engine;

// Everything together in one headless frame, saved as render-demo.png next to
// the test for a person to look at: sheet sprites over a scrolling parallax
// background with a tinted sky, a label, a menu button, draw nodes and fire.
class DemoTest : public RenderTest {};

TEST_F(DemoTest, OneSceneWithEveryKindOfNode)
{
    // A small sheet: a sky tile, a street tile, a car and a round button.
    writePNG("demo.png", 256, 256, [](int x, int y) -> uint32_t {
        // Red runs from 60 to 119 and green from 90 to 149 down the tile, so neither spills out of
        // its byte.
        if (y < 60)
            return 0xFF000000u | (uint32_t(60 + y) << 16) | (uint32_t(90 + y) << 8) | 200u; // sky
        if (y < 100)
            return ((x / 16 + y / 8) % 2) ? 0xFF505050u : 0xFF585858u; // street
        if (y < 140 && x < 80) {
            // The body is full width from row 112 down; above that only columns 19 to 61 are
            // filled, which makes the cabin.
            bool body = y >= 112 || (x > 18 && x < 62);
            bool wheel = y >= 130 && ((x > 8 && x < 22) || (x > 58 && x < 72));
            return wheel ? 0xFF101010u : body ? 0xFFD03020u : 0u; // car
        }
        if (y >= 150 && y < 214 && x < 64) {
            // The cell covers rows 150 to 213 and columns 0 to 63, so its centre lies at (31.5,
            // 181.5), between pixels.
            float dx = x - 31.5f, dy = y - 181.5f;
            return dx * dx + dy * dy < 30 * 30 ? 0xFF30B040u : 0u; // button
        }
        return 0;
    });
    // These rectangles must match the regions painted above; the frame names are the keys the
    // sprites are created by below.
    writeFile("demo.plist", R"(<plist><dict><key>frames</key><dict>
      <key>sky.png</key><dict><key>textureRect</key><string>{{0,0},{256,60}}</string><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{256,60}</string><key>spriteSourceSize</key><string>{256,60}</string><key>textureRotated</key><false/></dict>
      <key>street.png</key><dict><key>textureRect</key><string>{{0,60},{256,40}}</string><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{256,40}</string><key>spriteSourceSize</key><string>{256,40}</string><key>textureRotated</key><false/></dict>
      <key>car.png</key><dict><key>textureRect</key><string>{{0,100},{80,40}}</string><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{80,40}</string><key>spriteSourceSize</key><string>{80,40}</string><key>textureRotated</key><false/></dict>
      <key>button.png</key><dict><key>textureRect</key><string>{{0,150},{64,64}}</string><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{64,64}</string><key>spriteSourceSize</key><string>{64,64}</string><key>textureRotated</key><false/></dict>
      </dict><key>metadata</key><dict><key>format</key><integer>3</integer><key>textureFileName</key><string>demo.png</string></dict></dict></plist>)");
    writePNG("noise.png", 32, 32, [](int x, int y) {
        // The remainder is 0 to 4, so the grain is a light grey between 200 and 240.
        uint32_t v = 200 + ((x * 7 + y * 13) % 5) * 10;
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    });
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", dir / "title.ttf");
    // Four bits per channel leave 16 levels, so colours can shift a little; the checks at the end
    // compare against bounds, not exact values.
    Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("demo.plist"));

    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);

    // Sky tint made the game's way: a colour multiplied by grain.
    auto rt = RenderTarget::create(kW, kH);
    auto grain = Sprite::create("noise.png");
    grain->setPosition(kW / 2.f, kH / 2.f);
    // Stretches the 32-pixel tile over the whole target, so the multiply reaches the cleared
    // colour everywhere.
    grain->setScale(kW / 32.f, kH / 32.f);
    grain->setBlendFunc(BlendFunc::MULTIPLY);
    rt->beginWithClear(Color4F(1.0f, 0.55f, 0.3f, 0.35f));
    rt->drawNode(grain.get());
    rt->end();
    auto tint = Sprite::createWithTexture(rt->getTexture());
    tint->setPosition(kW / 2.f, kH / 2.f);
    scene->addChild(tint, -4);

    auto parallax = ParallaxNode::create();
    scene->addChild(parallax, 1);
    // Tiles are 256 wide but set 255 apart, so neighbours overlap by one unit and no seam opens.
    // The street moves at the parallax node's full speed, the sky at a fifth of it.
    for (int t = 0; t < 2; ++t) {
        parallax->addChild(Sprite::createWithSpriteFrameName("sky.png"), -2 - t, Vec2(0.2f, 0),
                           Vec2(128 + t * 255.f, 200));
        parallax->addChild(Sprite::createWithSpriteFrameName("street.png"), -1 - t, Vec2(1, 0),
                           Vec2(128 + t * 255.f, 20));
    }
    auto cars = SpriteBatchNode::create("demo.png");
    scene->addChild(cars, 3);
    for (int i = 0; i < 3; ++i) {
        auto car = Sprite::createWithSpriteFrameName("car.png");
        car->setPosition(60.f + 100 * i, 40.f + 12 * i);
        // The middle car is mirrored and the last one tinted, so flipping and colouring are both
        // exercised inside one batch.
        car->setFlippedX(i == 1);
        if (i == 2)
            car->setColor(Color3B(80, 140, 255));
        cars->addChild(car);
    }
    auto fire = ParticleSystem::createFire();
    fire->setPosition(265, 70);
    fire->setScale(0.5f);
    scene->addChild(fire, 4);

    auto bar = DrawNode::create();
    // A strip 34 units high along the top edge; the title is centred in it at kH - 17.
    bar->drawSolidRect({0, kH - 34.f}, {kW, kH}, Color4F(0, 0, 0, 0.8f));
    bar->drawSolidCircle({kW - 20.f, kH - 17.f}, 26, 0, 50, Color4F(0, 0, 0, 1));
    scene->addChild(bar, 9);
    auto title = Label::createWithTTF("Dravello", "title.ttf", 26);
    ASSERT_TRUE(title);
    title->setPosition(kW / 2.f, kH - 17.f);
    title->setColor(Color3B(255, 220, 90));
    scene->addChild(title, 10);

    // The callback captures this by reference, so taps may only arrive while the test body runs.
    int taps = 0;
    auto play = MenuItemSprite::create(Sprite::createWithSpriteFrameName("button.png"),
                                       Sprite::createWithSpriteFrameName("button.png"), [&](MenuItem*) { ++taps; });
    // The tint also tells the two states apart: the plain button's green is 176, the selected
    // one's about 176 * 160 / 255 = 110, so the check for more than 150 needs the button back in
    // its normal state after the touch.
    play->getSelectedImage()->setColor(Color3B(160, 160, 160));
    play->setPosition(kW / 2.f, 140);
    scene->addChild(Menu::create({play}), 10);

    // Scroll for a second of frames.
    for (int f = 0; f < 60; ++f) {
        // 60 steps of 3 move the street by 180, so its two tiles then span -180 to 331; the sky
        // moves by 36.
        parallax->setPosition(parallax->getPosition() - Vec2(3, 0));
        Director::getInstance().update(1.f / 60);
    }
    auto& d = Director::getInstance().getEventDispatcher();
    d.touchBegan(0, {kW / 2.f, kH - 140.f});
    d.touchEnded(0, {kW / 2.f, kH - 140.f});
    EXPECT_EQ(taps, 1);

    renderer->requestScreenshot("render-demo.png");
    drawFrame(*scene);
    EXPECT_TRUE(renderer->lastScreenshotSucceeded());
    // The parallax and the cars use the same sheet with nothing drawn between them, so they can
    // share a call. The button uses that sheet too, but fire, bar and title come first, so it
    // counts apart.
    const FrameStats& st = renderer->getLastFrameStats();
    // tint, background + cars (one sheet), fire, bar, title, button.
    EXPECT_LE(st.drawCalls, 7);
    // The street scrolled by 180 units, its tiles still cover the bottom edge.
    EXPECT_NE(pixel(2, kH - 20) & 0xFFFFFF, 0u);
    EXPECT_NE(pixel(kW - 2, kH - 20) & 0xFFFFFF, 0u);
    // The button's green and the bar's black.
    EXPECT_GT(green(pixel(kW / 2, kH - 140)), 150);
    // The bar lets a fifth of the background through, so a red below 30 means less than about 150
    // behind it.
    EXPECT_LT(red(pixel(10, 5)), 30);
}
