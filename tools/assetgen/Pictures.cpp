/*
 * Builds the lists of pictures to draw, each a name, a pixel size and a deferred drawing call;
 * nothing is drawn here. For a sheet, the jobs are first collected in a map by name, then taken
 * out in the order of the sheet's frame list. The two must match exactly: a listed frame without a
 * job, or a job without a listed frame, throws. Pictures loaded as separate files skip that check
 * and carry their own scale.
 */
#include "tools/assetgen/Pictures.h"

#include <map>
#include <stdexcept>

#include "tools/assetgen/AssetNames.h"

namespace assetgen {
namespace {

using Draw = std::function<void(Canvas&)>;

// For sizes given in lanes, which px turns into pixels of the class. The fields are filled by
// position, so a new PictureJob member ahead of grey would shift the values here, in jobPx and in
// standaloneJobs.
PictureJob job(const std::string& name, const SizeClass& c, double wLanes, double hLanes, Draw d)
{
    return {name, px(c, wLanes), px(c, hLanes), static_cast<double>(c.lane), std::move(d), nullptr, false};
}
// For sizes already in pixels. The unit of 0 is only a placeholder that sheetPictures replaces
// with the lane size before the job is handed out.
PictureJob jobPx(const std::string& name, int w, int h, Draw d)
{
    return {name, w, h, 0, std::move(d), nullptr, false};
}

void addMainSheet(const SizeClass& c, std::map<std::string, PictureJob>& jobs)
{
    // Adding a name twice silently replaces the earlier job, so the check in sheetPictures can't
    // notice it.
    auto add = [&jobs](PictureJob j) { jobs[j.name] = std::move(j); };
    const char* cars[4] = {"carPlayer.png", "carPlayerPickup.png", "carPlayerSmall.png", "carPlayerSport.png"};
    for (int i = 0; i < 4; ++i) {
        const auto car = static_cast<PlayerCar>(i);
        const PlayerCarShape& s = playerCarShape(car);
        add(jobPx(cars[i], px(c, s.width), playerCarHeight(c), [car](Canvas& cv) { drawPlayerCar(cv, car); }));
        add(job(std::string("shop_") + cars[i], c, 6.0, 4.4, [car](Canvas& cv) { drawShopCar(cv, car); }));
        add(job("carwheel" + std::to_string(i) + ".png", c, s.wheelDiameter, s.wheelDiameter,
                [car](Canvas& cv) { drawPlayerWheel(cv, car); }));
    }
    for (int i = 1; i <= trafficCount(); ++i)
        add(jobPx("carset0/car" + std::to_string(i) + ".png", px(c, trafficWidth(i)), trafficHeight(c),
                  [i](Canvas& cv) { drawTraffic(cv, i); }));
    const char* frames[4] = {"abcd", "abcd", "ab", "ab"};
    for (int ch = 0; ch < 4; ++ch) {
        // The string gives both the file letters and the number of frames, which must agree with
        // the frame tables in drawPerson: four for the first two characters, two for the others.
        // With ch = 2 and f = 1 the name is ig_char3b.png.
        for (int f = 0; frames[ch][f]; ++f) {
            const std::string name = "ig_char" + std::to_string(ch + 1) + frames[ch][f] + ".png";
            add(jobPx(name, px(c, personWidth()), personHeight(c), [ch, f](Canvas& cv) { drawPerson(cv, ch, f); }));
        }
    }
    add(job("ig_dollarbag.png", c, 2.4, 2.4, drawDollarBag));
    add(job("ig_oil.png", c, 2.2, 2.4, drawOilCan));
    add(jobPx("ig_questbox.png", px(c, 2.1), boxHeight(c), drawQuestBox));
    add(job("hud_heart.png", c, 1.45, 1.3, drawHeart));
    for (int i = 1; i <= 4; ++i)
        add(jobPx("ig_crashcloud" + std::to_string(i) + ".png", px(c, 4.6), trafficHeight(c),
                  [i](Canvas& cv) { drawCrashCloud(cv, i); }));
    const std::pair<const char*, ShopIcon> icons[] = {
        {"heart", ShopIcon::Heart}, {"meter", ShopIcon::Meter}, {"coins", ShopIcon::Coins}, {"oil", ShopIcon::Oil}};
    for (const auto& [n, icon] : icons) {
        // A plain copy, because C++17 lambdas can't capture a structured binding.
        const ShopIcon ic = icon;
        add(job(std::string("shop_") + n + ".png", c, 6.0, 4.4, [ic](Canvas& cv) { drawShopIcon(cv, ic); }));
        PictureJob grey =
            job(std::string("shop_") + n + "dis.png", c, 6.0, 4.4, [ic](Canvas& cv) { drawShopIcon(cv, ic); });
        grey.grey = true;
        add(std::move(grey));
    }
    add(job("shop_facebook.png", c, 6.0, 4.4, [](Canvas& cv) { drawShopIcon(cv, ShopIcon::Facebook); }));
    add(job("shop_twitter.png", c, 6.0, 4.4, [](Canvas& cv) { drawShopIcon(cv, ShopIcon::Twitter); }));
    add(job("shop_rate.png", c, 6.0, 4.4, [](Canvas& cv) { drawShopIcon(cv, ShopIcon::Rate); }));
    // Buttons come from the frame list itself, so a new ctrl_ name gets a job here without further
    // work, 3.6 lanes square unless it is given its own size below. The lambda keeps a copy of the
    // name, as drawButton selects by it.
    for (const std::string& n : sheetNames()[0].frames) {
        if (n.rfind("ctrl_", 0) != 0)
            continue;
        double w = 3.6, h = 3.6;
        if (n == "ctrl_play1.png")
            w = 6.4, h = 4.4;
        if (n == "ctrl_arrow.png")
            w = 4.8, h = 3.2;
        add(job(n, c, w, h, [n](Canvas& cv) { drawButton(cv, n); }));
    }
    add(job("ad_yes.png", c, 6.0, 6.0, [](Canvas& cv) { drawYesNo(cv, true); }));
    add(job("ad_no.png", c, 6.0, 6.0, [](Canvas& cv) { drawYesNo(cv, false); }));
    // Has no draw function; its pixels come from raw instead.
    PictureJob noise = jobPx("world0/bg_noise.png", c.width, c.height, nullptr);
    noise.raw = noiseImage;
    add(std::move(noise));
}

void addWorld(const SizeClass& c, int world, std::map<std::string, PictureJob>& jobs)
{
    const std::string dir = "world" + std::to_string(world) + "/";
    auto add = [&jobs](PictureJob j) { jobs[j.name] = std::move(j); };
    // The skies reach the top of the tallest screen. They are drawn for a 5:3
    // screen at their bottom, so nothing moves there; above, the sky continues
    // its top colour and the clouds' layer is clear.
    auto raised = [](PictureJob j, int drawn, bool continueTop) {
        // If a picture is 560 pixels high and drawn is 480, the drawing fills the lower 480 rows
        // and continueTop decides what the upper 80 hold.
        j.drawnHeight = drawn;
        j.continueTop = continueTop;
        return j;
    };
    add(raised(jobPx(dir + "bg_sky1.png", c.width, c.tallest, [world](Canvas& cv) { drawSky(cv, world); }), c.height,
               true));
    add(jobPx(dir + "bg_city.png", c.width, cityHeight(c), [world](Canvas& cv) { drawCity(cv, world); }));
    add(raised(
        jobPx(dir + "bg_sky2.png", c.width, farSkyHeight(c, world), [world](Canvas& cv) { drawFarSky(cv, world); }),
        farSkyHeight(c, world, false), false));
    add(jobPx(dir + "bg_street1.png", c.width, streetHeight(c), [world](Canvas& cv) { drawStreet(cv, world); }));
    add(job(dir + "shop_world.png", c, 6.0, 4.4, [world](Canvas& cv) { drawShopWorld(cv, world); }));
}

} // namespace

std::vector<PictureJob> sheetPictures(const SizeClass& c, int sheet)
{
    std::map<std::string, PictureJob> jobs;
    if (sheet == 0) {
        addMainSheet(c, jobs);
        addWorld(c, 0, jobs);
    } else {
        addWorld(c, sheet, jobs);
    }
    std::vector<PictureJob> out;
    // Each job leaves the map once used, so a frame listed twice also ends in the throw below. A
    // sheet number beyond the list makes at() throw.
    for (const std::string& name : sheetNames().at(static_cast<size_t>(sheet)).frames) {
        auto it = jobs.find(name);
        if (it == jobs.end())
            throw std::logic_error("no drawing for frame " + name);
        out.push_back(std::move(it->second));
        out.back().unit = c.lane;
        jobs.erase(it);
    }
    // Whatever is still in the map was never asked for; the message names the alphabetically first
    // one.
    if (!jobs.empty())
        throw std::logic_error("drawing for unlisted frame " + jobs.begin()->first);
    return out;
}

// The logo's 2304 x 960 pixels make 72 x 30 drawing units and the headers' 1600 x 960 make 50 x
// 30. The icon's unit of 256 / 6 gives 6 x 6 units, as wide as a shop card on the sheets but
// taller than its 4.4.
std::vector<PictureJob> standaloneJobs()
{
    // drawn at the large class (32 px per lane); the boot screen scales the logo to the screen height,
    // and at 2.4 : 1 it still fills a 21:9 screen's width
    const double unit = 32;
    std::vector<PictureJob> out;
    out.push_back({"img/logo.png", 2304, 960, unit, drawLogo, nullptr, false});
    out.push_back(
        {"img/Trundlemoth_HeaderX2.png", 1600, 960, unit, [](Canvas& cv) { drawHeader(cv, 0); }, nullptr, false});
    out.push_back(
        {"img/Pebblewhirr_HeaderX2.png", 1600, 960, unit, [](Canvas& cv) { drawHeader(cv, 1); }, nullptr, false});
    // The desktop's program icon: the pizza car's shop card, square.
    out.push_back(
        {"icon.png", 256, 256, 256.0 / 6.0, [](Canvas& cv) { drawShopCar(cv, PlayerCar::Pizza); }, nullptr, false});
    return out;
}

} // namespace assetgen
