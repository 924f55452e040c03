// Text labels without a font rasteriser.
// A label's size is what the game can observe of its text, so it is derived from
// the character count with a fixed advance of half the font size and one font
// size per line. Lines break at '\n' and, when a width is set, at the last space
// that fits (or mid-word when a word alone is too long). Each character can be
// had as a glyph sprite of one advance by one line, placed where it would be
// drawn; the typewriter colours and fades them one by one.

#include "eng/label.h"
#include "autorelease.h"

#include <algorithm>
#include <new>

namespace eng {

namespace {

// Byte length of the UTF-8 sequence at s[i]. A malformed or truncated sequence
// counts as a one-byte character, so that any byte string has a length.
size_t codePointBytes(const std::string& s, size_t i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
           : (b >= 0xF0 && b <= 0xF4) ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

struct GlyphPlace {
  int line = 0, column = 0;
  bool newline = false;
};

struct TextLayout {
  std::vector<GlyphPlace> glyphs;   // one per code point
  std::vector<int> lineLengths;     // characters per line
};

TextLayout layOut(const std::string& text, float advance, float maxWidth) {
  TextLayout out;
  if (text.empty()) return out;
  int capacity = 0;  // characters per line; 0 = unlimited
  if (maxWidth > 0 && advance > 0) capacity = std::max(1, int(maxWidth / advance + 1e-4f));
  int line = 0, column = 0;
  int lineStartGlyph = 0;  // first glyph of the current line
  int lastSpace = -1;      // last space glyph of the current line
  out.lineLengths.push_back(0);
  for (size_t i = 0; i < text.size();) {
    size_t n = codePointBytes(text, i);
    char c = text[i];
    i += n;
    int index = int(out.glyphs.size());
    if (c == '\n') {
      out.glyphs.push_back({line, column, true});
      ++line;
      column = 0;
      lineStartGlyph = index + 1;
      lastSpace = -1;
      out.lineLengths.push_back(0);
      continue;
    }
    if (capacity > 0 && column >= capacity) {
      // Wrap: carry the word after the last space over, or break here.
      int carryFrom = (lastSpace >= lineStartGlyph && c != ' ') ? lastSpace + 1 : index;
      ++line;
      out.lineLengths.push_back(0);
      column = 0;
      for (int g = carryFrom; g < index; ++g) out.glyphs[g] = {line, column++, false};
      out.lineLengths[line - 1] -= index - carryFrom;
      lineStartGlyph = carryFrom;
      lastSpace = -1;
      if (c == ' ' && carryFrom == index) {
        // A space at the break is swallowed by it: it stays on the old line's end.
        out.glyphs.push_back({line - 1, out.lineLengths[line - 1], false});
        lineStartGlyph = index + 1;
        continue;
      }
    }
    if (c == ' ') lastSpace = index;
    out.glyphs.push_back({line, column++, false});
    out.lineLengths[line] = column;
  }
  return out;
}

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
  return detail::initOrRelease(new (std::nothrow) Label(), text, fontFile, fontSize,
                               true, dimensions, h, v);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font,
                                   float fontSize, const Size& dimensions, TextHAlignment h,
                                   TextVAlignment v) {
  return detail::initOrRelease(new (std::nothrow) Label(), text, font, fontSize,
                               false, dimensions, h, v);
}

bool Label::init(const std::string& text, const std::string& font, float fontSize, bool ttf,
                 const Size& dimensions, TextHAlignment h, TextVAlignment v) {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  text_ = text;
  font_ = font;
  fontSize_ = fontSize > 0 ? fontSize : 0;
  ttf_ = ttf;
  dimensions_ = dimensions;
  hAlign_ = h;
  vAlign_ = v;
  relayout();
  return true;
}

Label::~Label() {
  // The glyphs are children as well; the node's own destructor frees them.
  for (Sprite* s : letters_) {
    if (s) s->release();
  }
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  noteLookupChange();
  for (Sprite* s : letters_) {
    if (!s) continue;
    if (s->getParent() == this) removeChild(s, true);
    s->release();
  }
  letters_.clear();
  relayout();
}

int Label::getStringLength() const {
  int count = 0;
  for (size_t i = 0; i < text_.size(); i += codePointBytes(text_, i)) ++count;
  return count;
}

void Label::enableOutline(const Color4B& c, int size) {
  outlineColor_ = c;
  outlineSize_ = size;
  outline_ = true;
}

void Label::setDimensions(float w, float h) {
  dimensions_ = Size(w, h);
  relayout();
}

void Label::relayout() {
  const float advance = fontSize_ * 0.5f;
  TextLayout layout = layOut(text_, advance, dimensions_.width);
  int longest = 0;
  for (int n : layout.lineLengths) longest = std::max(longest, n);
  const float textW = float(longest) * advance;
  const float textH = float(layout.lineLengths.size()) * fontSize_;
  const float w = dimensions_.width > 0 ? dimensions_.width : textW;
  const float h = dimensions_.height > 0 ? dimensions_.height : textH;
  setContentSize(Size(w, h));

  if (letters_.empty()) return;
  float top = h;
  if (vAlign_ == TextVAlignment::CENTER) top = h - (h - textH) * 0.5f;
  else if (vAlign_ == TextVAlignment::BOTTOM) top = textH;
  for (size_t i = 0; i < letters_.size() && i < layout.glyphs.size(); ++i) {
    Sprite* s = letters_[i];
    if (!s) continue;
    const GlyphPlace& g = layout.glyphs[i];
    float lineW = float(layout.lineLengths[g.line]) * advance;
    float left = 0;
    if (hAlign_ == TextHAlignment::CENTER) left = (w - lineW) * 0.5f;
    else if (hAlign_ == TextHAlignment::RIGHT) left = w - lineW;
    s->setContentSize(Size(advance, fontSize_));
    s->setPosition((float(g.column) + 0.5f) * advance + left,
                   top - (float(g.line) + 0.5f) * fontSize_);
  }
}

// All glyphs are made together on the first request: the typewriter asks for
// every one of them in turn anyway.
Sprite* Label::getLetter(int index) {
  if (index < 0 || index >= getStringLength()) return nullptr;
  if (letters_.empty()) {
    size_t i = 0;
    while (i < text_.size()) {
      bool newline = text_[i] == '\n';
      i += codePointBytes(text_, i);
      Sprite* s = nullptr;
      if (!newline && (s = Sprite::create()) != nullptr) {
        s->retain();
        s->setColor(getColor());
        addChild(s);
      }
      letters_.push_back(s);
    }
    relayout();
  }
  return letters_[size_t(index)];
}

}  // namespace eng
