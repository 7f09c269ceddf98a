#pragma once

#include "engine/render/SpriteFrame.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Texture;

// A sheet's property list read and checked, its picture not yet loaded: what
// a worker thread hands to the main thread.
struct SheetFile {
    struct Frame {
        std::string name;
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
    };
    std::string path;        // the sheet's full path, normalised ("" when not found)
    std::string texturePath; // its picture
    std::vector<Frame> frames;
    std::optional<Rect> white; // the opaque white block, if the sheet names one
    std::string error;         // why it cannot be added, as a log line says it
};

// Frames by name, from sprite sheets: XML property lists in the common
// "format 3" layout (frames with textureRect, spriteOffset, spriteSize,
// spriteSourceSize, textureRotated; metadata with textureFileName next to the
// sheet).
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // Adds every frame of a sheet found through the resource folders. A sheet
    // that is missing or malformed, or whose picture is missing, logs one line
    // and adds nothing. Loading a sheet again is a no-op that answers true.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same with the picture given instead of the sheet's own.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // The picture of a sheet added before (found through the resource
    // folders), or nullptr; waits for no loader.
    Texture* getSheetTexture(const std::string& plist) const;

    // Reads and checks a sheet as addSpriteFramesWithFile would, but touches
    // no cache and writes no log line, so any thread may call it.
    static SheetFile readSheet(const std::string& plist, const std::string& textureFile = std::string());
    // Main thread: adds the frames of a sheet read by readSheet on its loaded
    // picture; false with a log line when the sheet failed or does not fit
    // the picture. A sheet added before answers true.
    bool addSpriteFrames(const SheetFile& sheet, Texture* texture);
    // Whether a sheet (by its full path) was added.
    bool hasSheet(const std::string& path) const { return m_sheets.count(path) > 0; }

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // The frame, or nullptr (no log line: callers say what they wanted it for).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    void removeAllSpriteFrames();
    size_t getSpriteFrameCount() const { return m_frames.size(); }

private:
    SpriteFrameCache();
    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
    // Sheet path -> names of its frames.
    std::map<std::string, std::set<std::string>> m_sheets;
};

} // namespace engine
