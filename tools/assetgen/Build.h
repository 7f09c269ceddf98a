#pragma once
// The generator's steps: draw pictures in parallel, pack and write the sheets
// of a size class with its contact sheet, write the standalone pictures.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/assetgen/Geometry.h"
#include "tools/assetgen/Image.h"
#include "tools/assetgen/Pictures.h"

namespace assetgen {

// Runs work(i) for i in [0, n) on all cores.
void parallelFor(size_t n, const std::function<void(size_t)>& work);

Image renderPicture(const PictureJob& job, bool reduce);

// Writes <outDir>/<class folder>/{sprite,world1,world2}.{plist,png} and
// <outDir>/contact-<class>.png. Returns false (with a message) on failure.
bool buildSizeClass(const SizeClass& c, const std::string& outDir, std::string* error);
bool buildStandalone(const std::string& outDir, std::string* error);

// The contact sheet: the run in each world and the main screen put together
// the way the game places them, then every frame with its name.
Image contactSheet(const SizeClass& c, const std::map<std::string, Image>& frames);

bool makeDirs(const std::string& path);

} // namespace assetgen
