// Sprites and the image-size lookup that stands in for textures.
// Headless, a texture is its file name and pixel size: from the PNG header when
// the file is on the asset search path, else from the size table shipped in
// assets/ ("name width height" lines), else a default size with one log line per
// missing image.
#pragma once

#include <string>
#include <vector>

#include "eng/node.h"

namespace eng {

class TextureCache {
 public:
  static TextureCache* getInstance();
  // The asset folder: images are looked up in it, and every "sizes/*.txt" table in
  // it is loaded (in name order). Defaults to the project's assets/ folder.
  void setAssetDirectory(const std::string& dir);
  const std::string& getAssetDirectory() const;
  // Directories searched for image files, in order.
  void setSearchPaths(const std::vector<std::string>& dirs);
  const std::vector<std::string>& getSearchPaths() const;
  // Loads a size table; later entries override earlier ones. Returns false when
  // the file cannot be read. A line whose width or height is above
  // kLargestTableSide is refused with one log line (no device of the game's
  // holds such a texture, and drawing one would cost in proportion).
  bool loadSizeTable(const std::string& path);
  // The image's size in pixels (cached after the first lookup).
  Size imageSize(const std::string& file);
  // True when the image was found in a file or in the table.
  bool isKnown(const std::string& file);
  // The file whose PNG header gave the image's size, "" when none did (no file,
  // or one refused: unreadable, or a side above kLargestTableSide, said in one
  // log line). What draws the image decodes this file only, so that a file is
  // judged and said once. Valid until the sizes looked up are forgotten.
  const std::string& sizeFile(const std::string& file);
  // The file an asset name resolves to: the name itself when absolute, else the
  // asset folder, the search paths, the working folder; "" when none exists.
  std::string fullPathForFile(const std::string& name) const;
  static constexpr float kLargestTableSide = 8192;
  // Size used for an image found nowhere.
  static constexpr Size kDefaultSize{64, 64};
  void clear();
};

class Sprite : public Node {
 public:
  static Sprite* create();
  static Sprite* create(const std::string& file);
  bool init() override;
  virtual bool init(const std::string& file);
  const std::string& getDescription() const override { return file_; }

  // Swaps the image; the content size follows the new image.
  void setTexture(const std::string& file);
  const std::string& getTextureFile() const { return file_; }
  void setFlippedX(bool f) { flipX_ = f; }
  bool isFlippedX() const { return flipX_; }
  void setFlippedY(bool f) { flipY_ = f; }
  bool isFlippedY() const { return flipY_; }

 protected:
  Sprite() = default;
 private:
  std::string file_;
  bool flipX_ = false, flipY_ = false;
};

}  // namespace eng
