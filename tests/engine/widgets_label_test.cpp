// Labels: size from the text, length in characters, and the per-character glyphs
// a typewriter reveals.
#include <gtest/gtest.h>

#include <string>

#include "eng/director.h"
#include "eng/label.h"
#include "eng/ref.h"

using namespace eng;

namespace {

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override { Director::reset(); }
  void TearDown() override { Director::reset(); }
};

TEST_F(LabelTest, LengthCountsCodePointsNotBytes) {
  struct Case {
    const char* text;
    int length;
  };
  const Case cases[] = {
      {"", 0},
      {"ok. let\xE2\x80\x99s start the operation.", 30},  // U+2019 is one character
      {"caf\xC3\xA9", 4},
      {"\xF0\x9F\x98\x80!", 2},     // a four-byte character
      {"a\nb", 3},                   // a line break is a character too
      {"\xFF\xFE", 2},               // bytes that are no UTF-8 count one each
      {"x\xE2\x80", 3},              // a truncated sequence as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Label* l = Label::createWithTTF(c.text, "Arial Rounded Bold.ttf", 35);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getStringLength(), c.length);
    EXPECT_EQ(l->getDescription(), c.text);
  }
}

TEST_F(LabelTest, SizeFollowsCharactersAndLinesUnlessDimensionsAreSet) {
  Label* l = Label::createWithSystemFont("abcd", "arial.ttf", 20);
  ASSERT_NE(l, nullptr);
  EXPECT_FALSE(l->isTTF());
  EXPECT_EQ(l->getContentSize(), Size(40, 20));
  EXPECT_EQ(l->getAnchorPoint(), Vec2(0.5f, 0.5f));

  l->setString("ab\ncdef\n\xE2\x80\x99");
  EXPECT_EQ(l->getContentSize(), Size(40, 60));
  l->setString("");
  EXPECT_EQ(l->getContentSize(), Size(0, 0));

  Label* boxed = Label::createWithTTF("Hi", "Arial Rounded Bold.ttf", 35, Size(700, 100));
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ(boxed->getContentSize(), Size(700, 100));
  boxed->setDimensions(0, 0);
  EXPECT_EQ(boxed->getContentSize(), Size(35, 35));

  boxed->enableOutline(Color4B{0, 0, 0, 255}, 2);
  boxed->enableBold();
  boxed->setTextColor(Color4B{0, 0, 255, 255});
  EXPECT_TRUE(boxed->hasOutline());
  EXPECT_TRUE(boxed->isBold());
  EXPECT_EQ(boxed->getTextColor(), (Color4B{0, 0, 255, 255}));
}

TEST_F(LabelTest, LettersAreGlyphSpritesAlongTheLine) {
  Label* l = Label::createWithTTF("let\xE2\x80\x99s\ngo", "Arial Rounded Bold.ttf", 20);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->getStringLength(), 8);
  EXPECT_EQ(l->getLetter(-1), nullptr);
  EXPECT_EQ(l->getLetter(8), nullptr);

  Sprite* first = l->getLetter(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getParent(), l);
  EXPECT_EQ(l->getLetter(0), first);  // kept, not remade
  EXPECT_EQ(l->getLetter(5), nullptr);  // the line break has no glyph

  // Line one: "let’s" left to right, one advance (half the font size) apart;
  // line two below it.
  for (int i = 0; i < 5; ++i) {
    Sprite* g = l->getLetter(i);
    ASSERT_NE(g, nullptr) << i;
    EXPECT_FLOAT_EQ(g->getPositionX(), 5.f + 10.f * float(i)) << i;
    EXPECT_FLOAT_EQ(g->getPositionY(), 30.f) << i;
    EXPECT_EQ(g->getContentSize(), Size(10, 20));
  }
  EXPECT_FLOAT_EQ(l->getLetter(6)->getPositionX(), 5.f);
  EXPECT_FLOAT_EQ(l->getLetter(6)->getPositionY(), 10.f);

  // Each glyph keeps its own colour and opacity, as the typewriter sets them.
  Sprite* apostrophe = l->getLetter(3);
  apostrophe->setColor(Color3B::BLUE);
  apostrophe->setOpacity(255);
  l->getLetter(4)->setOpacity(0);
  EXPECT_EQ(l->getLetter(3)->getColor(), Color3B::BLUE);
  EXPECT_EQ(l->getLetter(4)->getOpacity(), 0);
  EXPECT_EQ(l->getLetter(2)->getColor(), Color3B::WHITE);
}

TEST_F(LabelTest, NewTextReplacesTheGlyphs) {
  RefPtr<Label> l = Label::createWithTTF("abc", "Arial Rounded Bold.ttf", 20);
  ASSERT_TRUE(l);
  RefPtr<Sprite> old = l->getLetter(1);
  EXPECT_EQ(l->getChildrenCount(), 3u);

  l->setString("abc");  // the same text keeps them
  EXPECT_EQ(l->getLetter(1), old.get());

  l->setString("\xE2\x80\x99x");
  EXPECT_EQ(old->getParent(), nullptr);
  EXPECT_EQ(l->getChildrenCount(), 0u);
  EXPECT_EQ(l->getLetter(2), nullptr);
  Sprite* fresh = l->getLetter(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old.get());
  EXPECT_EQ(l->getChildrenCount(), 2u);

  // The game may strip a label's children; its glyphs stay safe to reach.
  l->removeAllChildren();
  EXPECT_EQ(l->getLetter(1), fresh);
  fresh->setOpacity(10);
  EXPECT_EQ(fresh->getOpacity(), 10);
}

TEST_F(LabelTest, LongLinesWrapAtTheLastSpaceWithinTheWidth) {
  // Width 100 at size 20: ten characters a line, so "hello ", "world ", "again".
  Label* l = Label::createWithTTF("hello world again", "arial.ttf", 20, Size(100, 0));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getContentSize(), Size(100, 60));
  Sprite* w = l->getLetter(6);  // "world" moves to the second line whole
  Sprite* h = l->getLetter(0);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->getPositionX(), h->getPositionX());
  EXPECT_FLOAT_EQ(w->getPositionY(), h->getPositionY() - 20.f);
  EXPECT_FLOAT_EQ(l->getLetter(12)->getPositionX(), h->getPositionX());  // "again"
  EXPECT_FLOAT_EQ(l->getLetter(12)->getPositionY(), h->getPositionY() - 40.f);

  // A word longer than a line breaks inside it.
  l->setString("abcdefghijkl");
  EXPECT_EQ(l->getContentSize(), Size(100, 40));
  EXPECT_FLOAT_EQ(l->getLetter(10)->getPositionX(), l->getLetter(0)->getPositionX());
}

TEST_F(LabelTest, LabelsAndGlyphsAreFreed) {
  drainAutoreleasePool();
  int64_t before = Ref::liveObjects();
  {
    Label* l = Label::createWithTTF("abc\xE2\x80\x99", "arial.ttf", 20);
    ASSERT_NE(l, nullptr);
    l->getLetter(0);
    l->setString("de");
    l->getLetter(1);
  }
  drainAutoreleasePool();
  EXPECT_EQ(Ref::liveObjects(), before);
}

}  // namespace
