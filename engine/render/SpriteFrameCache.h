#pragma once

#include "engine/render/SpriteFrame.h"

#include <map>
#include <set>
#include <string>

namespace engine {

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
