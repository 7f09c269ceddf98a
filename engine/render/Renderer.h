#pragma once

#include "engine/base/Types.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Director.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AlphaCoverage;
class PrescaledAtlas;
class Texture;

// A corner of what a node draws: position in the node's space (y up),
// colour (tint and opacity already applied) and texture coordinates 0..1.
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

// Counts of one frame.
struct FrameStats {
    // SDL_RenderGeometry calls: one per batch (SDL's software renderer then
    // blits or fills each upright quad of it on its own; no call is saved or
    // spent there by batching).
    int drawCalls = 0;
    // Pictures the software renderer copied into its atlas of scaled pictures
    // before the frame (a rebuild; 0 in most frames), not counted above.
    int atlasCopies = 0;
    // Large quads drawn as runs of the cells of their picture that are not
    // clear (AlphaCoverage), leaving out what would draw nothing.
    int trimmedQuads = 0;
    int quads = 0;     // textured quads (sprites, labels, particles)
    int triangles = 0; // all triangles, quads included
};

// Draws scene graphs through one SDL renderer. Nodes hand it geometry in their
// own space with their node-to-world transform; it maps design coordinates
// (y up) to target pixels (y down) and collects consecutive geometry of the
// same texture and blend into one SDL_RenderGeometry call. Plain-colour
// geometry joins the batch around it when that batch's picture has a white
// block (Texture::setWhiteRect; every generated sheet and glyph page has one),
// every corner sampling the block's middle: on SDL's software renderer such a
// quad is a filled rectangle, never a scaled blit.
//
// With SDL's software renderer, wide pictures drawn scaled are scaled and
// tinted once into an atlas and drawn from it unscaled (PrescaledAtlas).
//
// On a window or headless frame the mapping follows the director's view scale
// and offset (letterboxing); render targets use a fixed mapping of their own.
// Destroy a Renderer before its SDL_Renderer.
class Renderer : public RenderSink {
public:
    explicit Renderer(SDL_Renderer* renderer);
    // Fixed mapping: design units = target pixels, y up from the bottom of a
    // target `targetHeight` pixels high.
    Renderer(SDL_Renderer* renderer, float targetHeight);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- RenderSink ------------------------------------------------------------------
    void beginFrame() override;
    void drawScene(Scene& scene, float opacity) override;
    void drawCurtain(const Color4F& color) override;
    void endFrame() override;

    // --- geometry from nodes ------------------------------------------------------------
    // One quad; corners in the order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(Texture* texture, const AffineTransform& transform, const Vertex quad[4],
                  const BlendFunc& blend = BlendFunc::ALPHA);
    // `count` quads, four vertices each, in the order of drawQuad.
    void drawQuads(Texture* texture, const AffineTransform& transform, const Vertex* quads, size_t count,
                   const BlendFunc& blend = BlendFunc::ALPHA);
    // Indexed triangles; `texture` may be nullptr for plain colour.
    void drawTriangles(Texture* texture, const AffineTransform& transform, const Vertex* vertices, size_t vertexCount,
                       const int* indices, size_t indexCount, const BlendFunc& blend = BlendFunc::ALPHA);
    // Restricts drawing to a rectangle in design coordinates (nested clips
    // intersect) until the matching popClip.
    void pushClip(const Rect& designRect);
    void popClip();
    // Sends the collected geometry now.
    void flush();

    // --- frame -----------------------------------------------------------------------
    void setClearColor(const Color4B& c) { m_clearColor = c; }
    // endFrame presents the frame (on by default); off, it only sends the
    // frame's commands (render targets, headless frames).
    void setPresentOnEndFrame(bool on) { m_present = on; }
    // The SDL renderer is another Renderer's too (a render target drawn with
    // the game's renderer): destroying this one leaves its device textures.
    void setBorrowed(bool on) { m_borrowed = on; }
    // Frames ended so far.
    uint64_t getFramesEnded() const { return m_framesEnded; }
    const FrameStats& getFrameStats() const { return m_stats; }
    // The counts of the last frame that ended.
    const FrameStats& getLastFrameStats() const { return m_lastStats; }
    // Design (y up) to target pixels (y down).
    const AffineTransform& getViewTransform() const { return m_view; }
    SDL_Renderer* getSDLRenderer() const { return m_renderer; }
    // The software renderer's atlas of scaled pictures; nullptr on other
    // renderers and on render targets.
    const PrescaledAtlas* getPrescaledAtlas() const { return m_atlas.get(); }
    // Off: wide pictures are scaled by SDL on every draw again (a reference
    // for comparisons).
    void setPrescaling(bool on) { m_prescaling = on; }
    // Off: large quads are drawn whole, clear parts of their picture included
    // (a reference for comparisons).
    void setTrimming(bool on) { m_trimming = on; }

    // --- screenshots --------------------------------------------------------------------
    // The current target's pixels as a new 32-bit surface (free it with
    // SDL_FreeSurface); nullptr with a log line on failure. Read before the
    // frame is presented: a window's contents are undefined after that.
    SDL_Surface* readPixels();
    // readPixels() saved as PNG; false with a log line on failure.
    bool saveScreenshot(const std::string& path);
    // Saves the next frame as PNG at endFrame, just before it is presented.
    void requestScreenshot(const std::string& path);
    // Result of the last requested screenshot.
    bool lastScreenshotSucceeded() const { return m_shotOk; }

private:
    // Draws every blend mode once, plain and textured, both scale modes, under
    // the second frame's clear: a GL driver that builds a pipeline per state
    // (Mesa's llvmpipe compiles one) does it then, not in the middle of a run.
    void primePipelines();
    // Solid geometry (no texture) is drawn from the white block of the batch
    // being collected, and a batch of solid geometry only takes the picture
    // that follows it when that has a white block, so plain colours never
    // split a batch. Answers the vertices to collect (solid ones with their
    // texel) and the texture they go with.
    const Vertex* joinBatch(Texture*& texture, const BlendFunc& blend, const AffineTransform& m, const Vertex* vertices,
                            size_t count, bool upright);
    bool takesSolid(const Texture* texture, const Rect& pixels, bool upright) const;
    static Vec2 whiteTexel(const Texture* texture);
    void noteSolid(int firstVertex, bool upright);
    void addQuads(Texture* texture, const AffineTransform& transform, const Vertex* quads, size_t count,
                  const BlendFunc& blend);
    static bool leavesClearAlone(SDL_BlendMode mode);
    bool addUncovered(const Texture& texture, const AlphaCoverage& coverage, const SDL_Vertex corners[4]);
    void updateViewFromDirector();
    bool drawPrescaled(Texture* texture, const AffineTransform& m, const Vertex quad[4], const BlendFunc& blend);
    // `device` stands in for the texture's own (the atlas).
    void prepareBatch(Texture* texture, const BlendFunc& blend, size_t vertexCount, SDL_Texture* device = nullptr);
    void send(Texture* texture, SDL_Texture* device);
    void applyClip();

    SDL_Renderer* m_renderer;
    bool m_fixedView = false;
    float m_targetHeight = 0;
    bool m_software = false;
    bool m_primed = false; // primePipelines() done
    int m_framesBegun = 0; // until primed
    AffineTransform m_view;
    Color4B m_clearColor{0, 0, 0, 255};
    bool m_present = true;
    bool m_borrowed = false;
    uint64_t m_framesEnded = 0;

    std::unique_ptr<PrescaledAtlas> m_atlas;
    bool m_prescaling = true;
    bool m_trimming = true;
    int m_outputWidth = 0, m_outputHeight = 0;

    // The batch being collected.
    Texture* m_batchTexture = nullptr;
    SDL_Texture* m_batchDevice = nullptr;
    SDL_BlendMode m_batchBlend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<Vertex> m_solid; // solid geometry given its texel
    Rect m_solidBounds;          // target pixels of a batch of solid geometry
    bool m_solidUpright = false; // all of it upright rectangles
    std::vector<int> m_indices;

    std::vector<SDL_Rect> m_clips;
    FrameStats m_stats, m_lastStats;
    std::string m_pendingShot;
    bool m_shotOk = false;
};

} // namespace engine
