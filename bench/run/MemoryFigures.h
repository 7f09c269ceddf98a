#pragma once
// The memory figures of the run benchmark that need a process of their own:
// the floor (SDL with the renderer and nothing loaded) and what each size
// class's sheets take on the renderer. Each is measured by running this
// program again with one of the modes below and reading its output.

#include <string>
#include <vector>

namespace bench {

// Mode --memory-floor: a headless frame of the renderer DRAVELLO_RENDERER
// names, a few frames drawn with a texture and without, then the peak
// resident memory: "memory_floor: peak_rss_mb=…".
int memoryFloorMain(int width, int height);

// Mode --texture-class NAME: the class's three sheets loaded as the boot
// screen loads them, then each uploaded to the renderer:
// "texture_class: class=… sheets=WxH,… cpu_loaded_mb=… device_mb=… cpu_after_mb=…".
int textureClassMain(const std::string& assets, const std::string& className);

// Runs this program with `args`; its standard output, or "" when it failed.
std::string runSelf(const std::vector<std::string>& args);

// The number after "key=" in text, or a negative one when it is not there.
double figureIn(const std::string& text, const std::string& key);

} // namespace bench
