#pragma once

#include <cstddef>
#include <string>

// Every world after the first has a sheet of its own (the first world's
// pictures are on the main sheet). Its frames are known from the start, but
// its picture is decoded only where a screen may show it.
namespace worldsheets {

// The sheet of a world (1 and up).
std::string plist(size_t world);
// The main screen, the shop and the selector may show any world's pictures:
// every sheet not decoded yet starts decoding in the background.
void prefetchAll();
// A run shows only its own world's sheet: the others let go of their pixels
// (decoded again when next shown).
void keepOnly(size_t world);

} // namespace worldsheets
