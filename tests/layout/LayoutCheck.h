#pragma once

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

#include <string>
#include <utility>
#include <vector>

struct SDL_Surface;

namespace layout {

// One thing wrong with what a scene shows, with where it is (world space).
struct Fault {
    std::string what;
    engine::Rect where;
};

// What the check needs to know of a scene beyond its graph.
struct Rules {
    // A full-screen translucent rectangle (a dimmer) is the ground of an
    // overlay that hides what lay beneath; over a backdrop it only darkens it.
    bool veilIsGround = false;
    // Nodes the player taps that are no menu items (texts and pictures the
    // scene tests itself); menu items in enabled menus are found by the check.
    std::vector<const engine::Node*> buttons;
    // Labels placed over each other on purpose, by the starts of their texts.
    std::vector<std::pair<std::string, std::string>> overlapsAllowed;
};

// Checks the scene graph of `root` on a screen of `screen` design units:
// background pictures and opaque bars cover every point of the screen; every
// button lies inside the screen and no other button covers its middle; no two
// labels overlap (unless allowed); no label runs outside the screen.
std::vector<Fault> check(const engine::Node& root, engine::Size screen, const Rules& rules);

// Thumbnails of many frames in one picture, faults marked in red.
class ContactSheet {
public:
    ContactSheet(engine::Size screen, int columns, int thumbWidth, std::string fontFile);
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // `frame` is a full-size frame (any 32-bit format); it is only read.
    void add(const std::string& caption, SDL_Surface* frame, const std::vector<Fault>& faults);
    bool save(const std::string& path) const;

private:
    struct Tile {
        std::string caption;
        SDL_Surface* thumb;
        std::vector<Fault> faults;
    };
    engine::Size m_screen;
    int m_columns;
    int m_thumbW, m_thumbH;
    std::string m_fontFile;
    std::vector<Tile> m_tiles;
};

} // namespace layout
