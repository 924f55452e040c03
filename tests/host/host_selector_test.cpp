// Node selectors over a tree shaped like a surgery scene: a layer with a HUD
// whose next button is a sprite among others, thumbs by image, labels by text.
#include <gtest/gtest.h>

#include <functional>

#include "eng/eng.h"
#include "selector.h"

namespace {

// These empty classes exist for their names, which selectors match. They sit in an unnamed
// namespace, yet plain "coin_panal" must find one, so the namespace is no part of the name
// compared.
class coin_panal : public eng::Layer {};
class Brain_Surgery : public eng::Layer {};

// The tree, in order: the scene holds a Brain_Surgery layer, which holds thumb_1, thumb_2, a
// second thumb_1 tagged 5, the coin_panal HUD and the talk label. The HUD holds the next sprite
// and the coins label.
class HostSelector : public testing::Test {
 protected:
  // The order of the addChild calls matters, because the tests compare results in tree order and
  // pick matches by index.
  void SetUp() override {
    scene_ = eng::Scene::create();
    auto* layer = eng::makeRef<Brain_Surgery>();
    scene_->addChild(layer);
    thumb1_ = eng::Sprite::create("thumb_1.png");
    thumb2_ = eng::Sprite::create("thumb_2.png");
    thumb1b_ = eng::Sprite::create("thumb_1.png");
    thumb1b_->setTag(5);
    layer->addChild(thumb1_);
    layer->addChild(thumb2_);
    layer->addChild(thumb1b_);
    hud_ = eng::makeRef<coin_panal>();
    layer->addChild(hud_);
    next_ = eng::Sprite::create("next.png");
    next_->setName("Next_Btn");
    hud_->addChild(next_);
    coins_ = eng::Label::createWithTTF("1500", "Bebas-Regular.ttf", 30);
    hud_->addChild(coins_);
    talk_ = eng::Label::createWithTTF("ok. let/s go", "arial.ttf", 30);
    layer->addChild(talk_);
  }
  // The fixture gives up its scene before draining the pool; the raw node pointers must not be
  // used after this.
  void TearDown() override {
    scene_.reset();
    eng::drainAutoreleasePool();
  }
  // Searches afresh on each call, with no kept answer. A selector that fails to parse is recorded
  // as a failure, but the search still runs.
  std::vector<eng::Node*> find(const std::string& text) {
    Selector sel;
    std::string err;
    EXPECT_TRUE(parseSelector(text, sel, err)) << text << ": " << err;
    return findNodes(scene_.get(), sel);
  }

  eng::RefPtr<eng::Scene> scene_;
  // Plain pointers that own nothing: they are good only while the tree under scene_ holds the
  // nodes.
  eng::Node *thumb1_, *thumb2_, *thumb1b_, *hud_, *next_, *coins_, *talk_;
};

TEST_F(HostSelector, SegmentsFindDescendantsAtAnyDepth) {
  using V = std::vector<eng::Node*>;
  EXPECT_EQ(find("coin_panal/\"next.png\""), V{next_});
  EXPECT_EQ(find("next.png"), V{next_});
  EXPECT_EQ(find("@Next_Btn"), V{next_});
  EXPECT_EQ(find("Brain_Surgery/coin_panal/Sprite"), V{next_});
  // Both sprites with this image, in tree order; the next check's [1] counts from 0 and so picks
  // the second.
  EXPECT_EQ(find("\"thumb_1.png\""), (V{thumb1_, thumb1b_}));
  EXPECT_EQ(find("thumb_1.png[1]"), V{thumb1b_});
  EXPECT_EQ(find("#5"), V{thumb1b_});
  EXPECT_EQ(find("\"1500\""), V{coins_});
  // A quoted text may hold the path separator.
  EXPECT_EQ(find("\"ok. let/s go\""), V{talk_});
  // The coins label comes first although it lies deeper than the talk label: the walk goes down
  // into the HUD before moving on to the HUD's later sibling.
  EXPECT_EQ(find("Label[0]"), V{coins_});
  EXPECT_EQ(find("coin_panal/*").size(), 2u);
}

// An index past the last match gives nothing, the thumbs are siblings of the HUD rather than
// inside it, and a node does not count as its own descendant.
TEST_F(HostSelector, NoMatchIsEmpty) {
  EXPECT_TRUE(find("thumb_3.png").empty());
  EXPECT_TRUE(find("thumb_1.png[2]").empty());
  EXPECT_TRUE(find("coin_panal/thumb_1.png").empty());
  EXPECT_TRUE(find("Brain_Surgery/Brain_Surgery").empty());
}

// A kept answer serves a condition checked every frame while nothing a search
// reads has changed; each kind of change makes the next search walk again and
// find what is there now.
TEST_F(HostSelector, AKeptAnswerHoldsUntilWhatASearchReadsChanges) {
  using V = std::vector<eng::Node*>;
  auto* button = eng::ui::Button::create("play.png");
  hud_->addChild(button);
  eng::RefPtr<eng::Scene> other = eng::Scene::create();
  auto* otherThumb = eng::Sprite::create("thumb_2.png");
  other->addChild(otherThumb);
  eng::Node* root = scene_.get();
  eng::Node* added = nullptr;
  struct Case {
    const char* what;
    std::string selector;
    std::function<void()> change;
    // A function, not a list, because `added` is null until the first case's change has run.
    std::function<V()> after;
  };
  // The cases share one tree and their changes pile up, so order matters: the second removes the
  // node the first added. In the z-order case thumb1_ is Sprite[0] until its order of 3 moves it
  // behind its siblings, leaving thumb2_ first.
  const std::vector<Case> cases = {
      {"a child added", "thumb_2.png",
       [&] { added = eng::Sprite::create("thumb_2.png"); hud_->addChild(added); },
       [&] { return V{thumb2_, added}; }},
      {"a child removed", "thumb_2.png", [&] { added->removeFromParent(); },
       [&] { return V{thumb2_}; }},
      {"a z-order", "Brain_Surgery/Sprite[0]", [&] { thumb1_->setLocalZOrder(3); },
       [&] { return V{thumb2_}; }},
      {"a tag", "#5", [&] { thumb1b_->setTag(6); }, [] { return V{}; }},
      {"a name", "@Next_Btn", [&] { next_->setName("Back_Btn"); }, [] { return V{}; }},
      {"an image file", "thumb_1.png", [&] { static_cast<eng::Sprite*>(thumb1b_)->setTexture("thumb_9.png"); },
       [&] { return V{thumb1_}; }},
      {"a label's text", "\"1500\"", [&] { static_cast<eng::Label*>(coins_)->setString("1350"); },
       [] { return V{}; }},
      {"a button's image", "play.png", [&] { button->loadTextureNormal("replay.png"); },
       [] { return V{}; }},
      {"another scene", "thumb_2.png", [&] { root = other.get(); }, [&] { return V{otherThumb}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Selector sel;
    std::string err;
    ASSERT_TRUE(parseSelector(c.selector, sel, err)) << err;
    // A new finder for each case, so walks() starts from nothing.
    NodeFinder finder;
    const V first = finder.find(root, sel);
    EXPECT_FALSE(first.empty());
    // What a condition reads from the nodes it found is not part of the search.
    for (eng::Node* n : first) {
      n->setPosition(n->getPosition() + eng::Vec2(1, 1));
      n->setOpacity(n->getOpacity() - 1);
      n->setVisible(!n->isVisible());
      n->setScale(2);
    }
    EXPECT_EQ(finder.find(root, sel), first);
    EXPECT_EQ(finder.walks(), 1u);
    c.change();
    // The same finder and selector must now give the new answer, at the cost of exactly one more
    // walk.
    EXPECT_EQ(finder.find(root, sel), c.after());
    EXPECT_EQ(finder.walks(), 2u);
    // The kept answer must equal a full search made without the finder, and serving it must leave
    // the count at 2.
    EXPECT_EQ(finder.find(root, sel), findNodes(root, sel));
    EXPECT_EQ(finder.walks(), 2u);
  }
}

// Covers empty segments, an unclosed quote or bracket, an index with nothing before it, a bare #
// or @, an unquoted blank and a negative index. Each refusal must also leave a message in err.
TEST(HostSelectorParse, BadSelectorsAreRefused) {
  for (const char* bad : {"", "a/", "/a", "\"open", "x[", "[1]", "#", "@", "a b", "x[-1]"}) {
    Selector sel;
    std::string err;
    EXPECT_FALSE(parseSelector(bad, sel, err)) << bad;
    EXPECT_FALSE(err.empty()) << bad;
  }
}

}  // namespace
