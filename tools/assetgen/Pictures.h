#pragma once
// What every picture is: its frame name, pixel size and drawing.
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Geometry.h"

namespace assetgen {

struct PictureJob {
    std::string name;
    int width = 0;   // pixels
    int height = 0;  // pixels
    double unit = 0; // pixels per drawing unit (a lane of the class)
    std::function<void(Canvas&)> draw;
    std::function<Image(int, int)> raw; // pixel-made pictures (the grain) instead of draw
    bool grey = false;                  // the greyed variant of the drawing
    // Drawn this many pixels high at the bottom of a taller picture, whose
    // rows above continue the drawing's top row or stay transparent (0: drawn
    // at full height).
    int drawnHeight = 0;
    bool continueTop = true;
};

// The pictures of one sheet (0 = main sheet, 1 and 2 = world sheets), in frame-name order.
std::vector<PictureJob> sheetPictures(const SizeClass& c, int sheet);
// The pictures loaded as files ("img/logo.png" ...), drawn at the large class size.
std::vector<PictureJob> standaloneJobs();

// Drawings, grouped by theme (Vehicles.cpp, People.cpp, Items.cpp, Buttons.cpp, Worlds.cpp, Posters.cpp).
enum class PlayerCar { Pizza = 0, Pickup = 1, Small = 2, Sport = 3 };
struct PlayerCarShape {
    double width;                        // lanes
    double wheelDiameter;                // lanes
    double rearX, rearY, frontX, frontY; // wheel centres as fractions of the picture
};
const PlayerCarShape& playerCarShape(PlayerCar car);
void drawPlayerCar(Canvas& cv, PlayerCar car);
void drawPlayerWheel(Canvas& cv, PlayerCar car);
void drawShopCar(Canvas& cv, PlayerCar car);
// A player car with its wheels, scaled, standing on the ground line y (canvas units).
void drawPlayerCarAt(cairo_t* cr, PlayerCar car, double x, double groundY, double scale, double ink);
int trafficCount();
double trafficWidth(int index); // lanes, index 1..18
void drawTraffic(Canvas& cv, int index);

double personWidth();
void drawPerson(Canvas& cv, int character, int frame);

void drawDollarBag(Canvas& cv);
void drawOilCan(Canvas& cv);
void drawQuestBox(Canvas& cv);
void drawHeart(Canvas& cv);
void drawCrashCloud(Canvas& cv, int variant);
enum class ShopIcon { Heart, Meter, Coins, Oil, Facebook, Twitter, Rate };
void drawShopIcon(Canvas& cv, ShopIcon icon);

void drawButton(Canvas& cv, const std::string& name);
void drawYesNo(Canvas& cv, bool yes);

void drawSky(Canvas& cv, int world);
void drawFarSky(Canvas& cv, int world);
void drawCity(Canvas& cv, int world);
void drawStreet(Canvas& cv, int world);
Image noiseImage(int width, int height);
void drawShopWorld(Canvas& cv, int world);

void drawLogo(Canvas& cv);
void drawHeader(Canvas& cv, int game);

// Shared pieces.
void drawWheel(cairo_t* cr, double cx, double cy, double r, double ink, Col rim, int spokes);
void drawCardBackground(Canvas& cv, Col top, Col bottom);

} // namespace assetgen
