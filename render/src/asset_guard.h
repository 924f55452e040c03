// What the drawing layer reads from the asset folder is outside input: names
// written in particle files and labels, image headers, font and sound files.
// These checks keep every name inside the asset folder and every image to a
// bounded cost, and say each refusal once per run of the program (a snapshot
// makes a renderer of its own, so a per-renderer note would repeat each time).
#pragma once

#include <string>

#include "eng/sprite.h"

struct SDL_Surface;

namespace render {

// True the first time `what` is passed in this process.
bool firstMention(const std::string& what);

// True for a name that may leave the folder it is read in: absolute, or with a
// ".." step.
bool outsideAssetFolder(const std::string& name);

// The file that asset `name` is in the asset folder, or "". A name that reaches
// outside the folder (absolute, or through "..") is refused with one log line
// under `tag`. When the name is there but is no readable file (a folder, a link
// that loops or leads nowhere, a FIFO or device, which could block a reader),
// `notAFile` (when given) says what it is instead.
std::string assetFile(const std::string& name, const char* tag, std::string* notAFile = nullptr);

// The most an image may cost once decoded at 4 bytes a pixel: each side at most
// kLargestImageSide pixels (the size table's own limit) and kLargestImagePixels
// in all (64 MiB).
constexpr int kLargestImageSide = int(eng::TextureCache::kLargestTableSide);
constexpr long kLargestImagePixels = 4096L * 4096L;
bool affordableImage(long width, long height);

// Decodes the PNG at `path` (RGBA32) when its header declares an affordable
// size; else nullptr with one log line (a file that is no PNG, one too large to
// decode, or one whose data is broken). Only the rows the header declares are
// inflated, and libpng's warnings go to the log.
SDL_Surface* decodePng(const std::string& path);

// decodePng's answer for `path`, decoded once while it is held and kept a
// while after: the surface is shared (freeing it releases the caller's
// reference), nullptr again for a file that could not be decoded.
SDL_Surface* loadPng(const std::string& path);

// Frees the decoded files no caller holds any more past kIdleDecodedBudget,
// those asked for least recently first (after a renderer let go of pictures).
void releaseIdlePngs();

}  // namespace render
