// assetgen: makes the game's pictures, sprite sheets and sounds.
//   assetgen pictures SD|HD|HDR OUTDIR --title-font FILE --text-font FILE
//   assetgen standalone OUTDIR --title-font FILE --text-font FILE
//   assetgen sounds OUTDIR
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/assetgen/Build.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Sound.h"

namespace {

// Hands back 2, which main returns as the exit status for a wrong command line; a failed build
// exits with 1 instead.
int usage()
{
    std::fprintf(stderr, "usage: assetgen pictures SD|HD|HDR OUTDIR --title-font FILE --text-font FILE\n"
                         "       assetgen standalone OUTDIR --title-font FILE --text-font FILE\n"
                         "       assetgen sounds OUTDIR\n");
    return 2;
}

// Walks the arguments in flag and value pairs starting at first, so the two flags may come in
// either order. A repeated flag keeps its last value, and a pair with an unknown flag is skipped
// silently.
bool fontsFrom(int argc, char** argv, int first, std::string* error)
{
    std::string title, text;
    // Testing i + 1 keeps argv[i + 1] in range; a last flag with no value is ignored.
    for (int i = first; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--title-font") == 0)
            title = argv[i + 1];
        else if (std::strcmp(argv[i], "--text-font") == 0)
            text = argv[i + 1];
    }
    if (title.empty() || text.empty()) {
        *error = "both --title-font and --text-font are needed";
        return false;
    }
    return assetgen::loadFonts(title, text, error);
}

} // namespace

int main(int argc, char** argv)
{
    // From here on argv[1] and argv[2] exist, which the branches and the closing message rely on.
    if (argc < 3)
        return usage();
    const auto start = std::chrono::steady_clock::now();
    const std::string what = argv[1];
    std::string error;
    bool ok = false;
    // With no OUTDIR, argc is 3, so this test fails and the chain ends in usage().
    if (what == "pictures" && argc >= 4) {
        const assetgen::SizeClass* c = assetgen::findSizeClass(argv[2]);
        if (!c)
            return usage();
        // The fonts must load first; if they fail, && skips the build and error keeps the font
        // message.
        ok = fontsFrom(argc, argv, 4, &error) && assetgen::buildSizeClass(*c, argv[3], &error);
    } else if (what == "standalone") {
        ok = fontsFrom(argc, argv, 3, &error) && assetgen::buildStandalone(argv[2], &error);
    } else if (what == "sounds") {
        ok = assetgen::buildSounds(argv[2], &error);
    } else {
        return usage();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "assetgen %s: %s\n", what.c_str(), error.c_str());
        return 1;
    }
    std::printf("assetgen %s %s: done in %.2f s\n", what.c_str(), argv[2], seconds);
    return 0;
}
