// Skeletons drawn as the scene renderer draws any node: the engine hands out a
// skeleton's pose as textured triangles in the node's own space (one piece per
// visible attachment, in draw order), and this takes them through the node's
// transform and the view onto the output, with the slot's colour and blend
// times the node's colour and opacity. Consecutive pieces of one page and blend
// go to SDL as one batch.
//
// A page whose picture is not in the asset folder (or cannot be read) draws
// each region as a placeholder of the region's size, as a missing image is
// drawn: a translucent fill in a colour of the region's name inside a solid
// outline, with the name along its top edge, placed clear of the other names.
// A mesh on such a page draws its triangles in the fill and its name once.
//
// Pages are pictures of the renderer's own texture cache; this keeps only what
// one draw list needs (cleared at each) and which pages were found.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/base.h"

namespace eng {
class SkeletonAnimation;
struct SkeletonPiece;
}

namespace render {

// Where a placeholder's name goes among the names of one draw: which of its
// name sets and fits, and how many lines down its box; set -1: none drawn.
struct NamePlace {
  int set = -1, fit = 0, line = 0;
};

// What the skeleton drawer takes from the scene renderer.
class SkeletonHost {
 public:
  // The picture `file` of the asset folder from the renderer's texture cache,
  // and its size in texels; nullptr when it is not there or cannot be read.
  virtual SDL_Texture* picture(const std::string& file, int& width, int& height) = 0;
  // The batch: triangles in output pixels, filled by the drawer. drawBatch
  // draws it (cut to the output and to what SDL's sampler takes) and empties
  // it; false, with nothing drawn and the batch kept, when the target cannot
  // blend that way.
  virtual std::vector<SDL_Vertex>& batchVertices() = 0;
  virtual std::vector<int>& batchIndices() = 0;
  virtual bool drawBatch(SDL_Texture* texture, SDL_BlendMode mode) = 0;
  // A placeholder's name for a box of `size` units through `world` (design
  // units), placed clear of the names placed before it in this draw list.
  virtual NamePlace placeName(const std::string& name, eng::Size size, const eng::Affine& world, int clip) = 0;
  virtual void drawName(const std::string& name, eng::Size size, const eng::Affine& world, NamePlace place,
                        SDL_Color color) = 0;
  // Design units to output pixels.
  virtual const eng::Affine& outputView() const = 0;

 protected:
  ~SkeletonHost() = default;
};

class SkeletonDrawer {
 public:
  SkeletonDrawer();

  // A new draw list: what the last one noted is forgotten.
  void clear();
  // A skeleton met in the walk at `world` (design units): notes its pieces as
  // posed now and returns the handle the calls below take; -1 when it shows
  // nothing. Its pieces stay valid until the skeleton's next update.
  int add(eng::SkeletonAnimation& skeleton, SkeletonHost& host, const eng::Affine& world);
  // Output pixels the skeleton may touch.
  SDL_Rect bounds(int handle) const { return entries_[size_t(handle)].bounds; }
  // Places the names of its placeholders, in draw order, clear of the others.
  void placeNames(int handle, SkeletonHost& host, int clip);
  // A hash of everything it draws from (its pose, colours, pages, names).
  uint64_t shows(int handle) const;
  // Draws it, its colours multiplied by the node's `tint` and `opacity` (0..255).
  void draw(int handle, SkeletonHost& host, eng::Color3B tint, int opacity);

 private:
  // One skeleton of the draw list.
  struct Entry {
    eng::SkeletonAnimation* node;
    eng::Affine world;     // design units
    eng::Affine toOutput;  // node space to output pixels
    uint32_t firstPiece, pieceCount;  // into looks_
    SDL_Rect bounds;
  };
  // One piece of it: its page's picture, or a placeholder with its name box.
  struct Look {
    bool placeholder;   // its page's picture is missing
    eng::Size box;      // units of the name's box
    eng::Affine frame;  // the name's box in the node's space
    NamePlace name;
  };
  // A page picture as looked up in the asset folder.
  struct Page {
    bool found = false;
  };

  const Page& page(const eng::SkeletonAnimation& skeleton, const std::string& file);
  // Appends a piece's triangles to the host's batch in `color` (untextured: no
  // page coordinates).
  void appendPiece(const Entry& e, const eng::SkeletonPiece& piece, SDL_Color color, bool untextured,
                   SkeletonHost& host);
  void drawPlaceholder(const Entry& e, uint32_t piece, const Look& look, SDL_Color color, SDL_BlendMode mode,
                       SkeletonHost& host);
  bool flush(SkeletonHost& host, SDL_Texture* texture, SDL_BlendMode mode);
  SDL_BlendMode blendMode(int blend) const;

  std::vector<Entry> entries_;
  std::vector<Look> looks_;
  std::unordered_map<std::string, Page> pages_;  // by file, as resolved from the atlas's folder
  std::string path_;                             // scratch for a page's file name
  std::vector<uint8_t> usable_;                  // scratch: a piece's vertices that are finite
  bool screenFallback_ = false;  // the target has no screen blend: additive instead
};

}  // namespace render
