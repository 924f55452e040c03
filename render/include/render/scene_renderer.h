// Draws the engine's running scene with SDL2: the pixels a player would see.
// The engine stays headless; this reads the scene graph after a frame and never
// changes it, so a drawn run and a headless run play the same game.
//
// What is drawn, in draw order (children below z 0, the node, the other
// children; global z orders the whole scene first): sprites and buttons with
// their image, colour layers, labels (TrueType text, outline, bold; the named
// font from the asset folder, else the installed face of its family, else
// DejaVu), bar and radial progress timers,
// particle systems (simulated here from their settings), skeletons (their
// posed attachments, render/src/skeleton_draw.h), and scroll views clip
// their content to their rectangle. Each node draws at its own opacity and
// colour (the engine keeps no cascading). Web views draw nothing.
//
// An image found in the asset folder is drawn from its PNG; one that is not, or
// whose header declares more than an image may cost (render/src/asset_guard.h),
// is a placeholder of the image's size in a colour derived from its name: a
// translucent fill inside a solid outline, with the name along its top edge,
// set to fit inside it and clear of the names drawn before it.
// Names of images, fonts and sounds are looked up in the asset folder; only a
// font is then looked for among the installed ones.
//
// Upright images are copied rather than drawn as geometry, opaque ones without
// blending; tint and fade are the texture's colour and alpha.
#pragma once

#include <memory>
#include <string>

#include "eng/base.h"

struct SDL_Renderer;

namespace eng {
class Node;
}

namespace render {

// The fill of an image's placeholder, derived from its file name alone, so that
// every tool keeps its colour from run to run.
eng::Color3B placeholderColor(const std::string& file);

// A placeholder's fill is this translucent (0..255), so that what it covers
// shows; its outline is opaque, kPlaceholderEdge units wide, and its name is
// written along its top edge.
constexpr int kPlaceholderFillAlpha = 128;
constexpr float kPlaceholderEdge = 2;

// The fallback text faces (regular, bold).
const char* fallbackFontPath(bool bold);

class SceneRenderer {
 public:
  // Draws into `target`, which must outlive this; textures made here belong to it.
  explicit SceneRenderer(SDL_Renderer* target);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws the running scene over the target's whole output, mapped as the
  // game's view maps design units to frame pixels, when what it shows has
  // changed since the last draw (its draw list tells: nodes, their places,
  // images, colours, texts, percentages; a moving particle system always
  // changes it). Only the rectangles where something appeared, vanished or
  // changed are cleared and redrawn; the rest is left as the last draw made
  // it, so the target must keep its pixels (see setCanvas). False when nothing
  // was drawn: the target still shows the last draw, and a window need not be
  // presented again. Particle systems advance by the game time passed since
  // the last draw.
  bool draw();
  // The next draw clears and draws everything, even if nothing changed (the
  // target's pixels were lost).
  void invalidate();
  // Draws into a texture of the renderer's own, kept from draw to draw, and
  // copies it onto the target after each draw: for a target that does not keep
  // its pixels from one present to the next (a window).
  void setCanvas(bool on);
  // Every quad as blended geometry and every draw drawn, as this renderer first
  // did: the baseline that benchmarks measure the default way against.
  void setGeometryOnly(bool on);
  // Draws `root` and its subtree without clearing (tests, benchmarks).
  void drawTree(eng::Node* root);

  // Draw calls in the last draw (quads, text, fans), for benchmarks.
  int lastDrawCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Draws the running scene off screen with the software renderer at width x height
// pixels and writes it as a PNG. Needs no display. False, with a message that
// gives the reason, when the file cannot be written; a failed snapshot leaves no
// broken file (the PNG goes to a temporary file renamed into place).
bool writeSnapshot(const std::string& path, int width, int height, std::string& error);

}  // namespace render
