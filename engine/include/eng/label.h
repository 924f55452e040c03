// Text labels. Headless, a label keeps its text and font and sizes itself from
// the character count (about half the font size per character, one font size per
// line). Each character can be reached as its own glyph node for typewriters.
#pragma once

#include <string>
#include <vector>

#include "eng/node.h"
#include "eng/sprite.h"

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
 public:
  static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                              float fontSize, const Size& dimensions = Size(),
                              TextHAlignment h = TextHAlignment::LEFT,
                              TextVAlignment v = TextVAlignment::TOP);
  static Label* createWithSystemFont(const std::string& text, const std::string& font,
                                     float fontSize, const Size& dimensions = Size(),
                                     TextHAlignment h = TextHAlignment::LEFT,
                                     TextVAlignment v = TextVAlignment::TOP);
  bool init(const std::string& text, const std::string& font, float fontSize, bool ttf,
            const Size& dimensions, TextHAlignment h, TextVAlignment v);
  ~Label() override;
  const std::string& getDescription() const override { return text_; }

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  // Characters (UTF-8 code points), not bytes.
  int getStringLength() const;
  const std::string& getFontName() const { return font_; }
  float getFontSize() const { return fontSize_; }
  bool isTTF() const { return ttf_; }
  void setTextColor(const Color4B& c) { textColor_ = c; }
  const Color4B& getTextColor() const { return textColor_; }
  // size < 0: the default width.
  void enableOutline(const Color4B& c, int size = -1);
  bool hasOutline() const { return outline_; }
  const Color4B& getOutlineColor() const { return outlineColor_; }
  // Design units; -1 asks for the default width.
  int getOutlineSize() const { return outlineSize_; }
  void enableBold() { bold_ = true; }
  bool isBold() const { return bold_; }
  void setDimensions(float w, float h);
  void setAlignment(TextHAlignment h) { hAlign_ = h; relayout(); }
  // The fixed box set at creation or by setDimensions; zero width or height
  // means that side follows the text.
  const Size& getDimensions() const { return dimensions_; }
  TextHAlignment getHorizontalAlignment() const { return hAlign_; }
  TextVAlignment getVerticalAlignment() const { return vAlign_; }

  // The glyph node of character `index` (0-based, code points), created on first
  // use and kept until the text changes; nullptr outside the text. Its colour and
  // opacity stand for that character's.
  Sprite* getLetter(int index);
  // The glyph nodes made so far, one per code point (nullptr for a line break);
  // empty until getLetter is first called. For drawing: creates nothing.
  const std::vector<Sprite*>& getLetters() const { return letters_; }

 protected:
  Label() = default;
 private:
  void relayout();
  std::string text_;
  std::string font_;
  float fontSize_ = 12;
  bool ttf_ = false;
  Color4B textColor_;
  bool outline_ = false;
  Color4B outlineColor_{0, 0, 0, 255};
  int outlineSize_ = -1;
  bool bold_ = false;
  Size dimensions_;
  TextHAlignment hAlign_ = TextHAlignment::LEFT;
  TextVAlignment vAlign_ = TextVAlignment::TOP;
  std::vector<Sprite*> letters_;
};

}  // namespace eng
