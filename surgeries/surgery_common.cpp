#include "surgeries/surgery_common.h"

#include <vector>

#include "app/design.h"
#include "app/globals.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle.h"
#include "eng/settings.h"
#include "eng/sprite.h"
#include "eng/ui.h"
#include "services/coin_panal.h"

namespace surgery {

// ---------------------------------------------------------------- looped sounds
void LoopedSound::start(const std::string& file, bool paused) {
  stop();
  auto* audio = eng::AudioEngine::getInstance();
  id_ = audio->playEffect(file, true, 1.f, 0.f, 1.f);
  if (paused) audio->pauseEffect(id_);
}

void LoopedSound::pause() {
  if (id_) eng::AudioEngine::getInstance()->pauseEffect(id_);
}

void LoopedSound::resume() {
  if (id_) eng::AudioEngine::getInstance()->resumeEffect(id_);
}

void LoopedSound::stop() {
  if (id_) eng::AudioEngine::getInstance()->stopEffect(id_);
  id_ = 0;
  silenced_ = false;
}

bool LoopedSound::playing() const {
  return id_ && eng::AudioEngine::getInstance()->getEffectState(id_) == eng::EffectState::PLAYING;
}

void LoopedSound::silence() {
  if (!playing()) return;
  pause();
  silenced_ = true;
}

void LoopedSound::unsilence() {
  if (!silenced_) return;
  silenced_ = false;
  resume();
}

// ---------------------------------------------------------------- hit tests
bool boxesMeet(const eng::Node* a, const eng::Node* b) {
  return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

bool boxContains(const eng::Node* node, eng::Vec2 point) {
  return node && node->getBoundingBox().containsPoint(point);
}

int firstMarkMet(const eng::Node* probe, std::span<eng::Node* const> marks) {
  for (size_t i = 0; i < marks.size(); ++i) {
    if (boxesMeet(probe, marks[i])) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- actions
namespace act {
eng::FiniteTimeAction* delay(float seconds) { return eng::DelayTime::create(seconds); }
eng::FiniteTimeAction* call(std::function<void()> fn) { return eng::CallFunc::create(std::move(fn)); }
eng::FiniteTimeAction* sound(const std::string& file) {
  return eng::CallFunc::create([file] { playSound(file); });
}
eng::FiniteTimeAction* show() { return eng::Show::create(); }
eng::FiniteTimeAction* hide() { return eng::Hide::create(); }
eng::FiniteTimeAction* place(eng::Vec2 to) { return eng::Place::create(to); }
eng::FiniteTimeAction* moveTo(float seconds, eng::Vec2 to) { return eng::MoveTo::create(seconds, to); }
eng::FiniteTimeAction* moveBy(float seconds, eng::Vec2 by) { return eng::MoveBy::create(seconds, by); }
eng::FiniteTimeAction* jumpTo(float seconds, eng::Vec2 to, float height) {
  return eng::JumpTo::create(seconds, to, height, 1);
}
eng::FiniteTimeAction* rotateTo(float seconds, float degrees) {
  return eng::RotateTo::create(seconds, degrees);
}
eng::FiniteTimeAction* rotateBy(float seconds, float degrees) {
  return eng::RotateBy::create(seconds, degrees);
}
eng::FiniteTimeAction* scaleTo(float seconds, float scale) {
  return eng::ScaleTo::create(seconds, scale * designScale());
}
eng::FiniteTimeAction* fadeTo(float seconds, int opacity) { return eng::FadeTo::create(seconds, opacity); }
eng::FiniteTimeAction* fadeIn(float seconds) { return eng::FadeIn::create(seconds); }
eng::FiniteTimeAction* fadeOut(float seconds) { return eng::FadeOut::create(seconds); }
eng::FiniteTimeAction* progressTo(float seconds, float percent) {
  return eng::ProgressTo::create(seconds, percent);
}

namespace {
eng::ActionInterval* interval(eng::FiniteTimeAction* a) { return static_cast<eng::ActionInterval*>(a); }
}  // namespace

eng::FiniteTimeAction* backIn(eng::FiniteTimeAction* a) { return eng::EaseBackIn::create(interval(a)); }
eng::FiniteTimeAction* backOut(eng::FiniteTimeAction* a) { return eng::EaseBackOut::create(interval(a)); }
eng::FiniteTimeAction* backInOut(eng::FiniteTimeAction* a) {
  return eng::EaseBackInOut::create(interval(a));
}

eng::Action* framesForever(std::initializer_list<const char*> files, float perFrame) {
  std::vector<std::string> names(files.begin(), files.end());
  auto* animation = eng::Animation::createWithFiles(names, perFrame);
  return eng::RepeatForever::create(eng::Animate::create(animation));
}

eng::FiniteTimeAction* frames(std::initializer_list<const char*> files, float perFrame) {
  std::vector<std::string> names(files.begin(), files.end());
  return eng::Animate::create(eng::Animation::createWithFiles(names, perFrame));
}

eng::FiniteTimeAction* seq(std::initializer_list<eng::FiniteTimeAction*> actions) {
  return eng::Sequence::create(std::vector<eng::FiniteTimeAction*>(actions));
}
eng::FiniteTimeAction* spawn(std::initializer_list<eng::FiniteTimeAction*> actions) {
  return eng::Spawn::create(std::vector<eng::FiniteTimeAction*>(actions));
}
}  // namespace act

void run(eng::Node* node, eng::Action* action) {
  if (node && action) node->runAction(action);
}

void after(eng::Node* host, float seconds, std::function<void()> fn) {
  run(host, act::seq({act::delay(seconds), act::call(std::move(fn))}));
}

void pulseForever(eng::Node* node, float seconds, float a, float b) {
  auto* once = act::seq({act::scaleTo(seconds, a), act::scaleTo(seconds, b)});
  run(node, eng::RepeatForever::create(static_cast<eng::ActionInterval*>(once)));
}

unsigned playSound(const std::string& file) {
  return eng::AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

// ---------------------------------------------------------------- purchase
void offerVideo(coin_panal* hud) {
  TimerManage = true;
  if (!hud) return;
  // The pop-up sits at the HUD's origin; its own buttons clear TimerManage again.
  run(hud->Video_Popup,
      act::seq({act::place({0, 0}), act::spawn({act::scaleTo(0.5f, 1.f), act::sound("pop_up_open.mp3")})}));
}

PurchaseOutcome buyLockedTool(eng::Node* host, coin_panal* hud, const LockedTool& tool) {
  passvaluegobel = coinsPerFlyingCoin(tool.price);
  const int coins = eng::UserDefault::getInstance()->getIntegerForKey("TotalGameCoin", 0);
  if (coins < passvaluegobel * 10) {
    offerVideo(hud);
    return PurchaseOutcome::VideoOffered;
  }
  for (eng::Node* n : {tool.lockFlag, tool.priceTag, tool.priceLabel}) {
    if (n) n->setVisible(false);
  }
  eng::Node* thumb = tool.thumb;
  after(host, 0.01f, [hud, thumb] {
    if (hud && thumb) hud->Coin_Reduce(thumb->getPosition(), 10);
  });
  return PurchaseOutcome::Bought;
}

// ---------------------------------------------------------------- flights
void flyBack(eng::Node* tool, eng::Vec2 home, float seconds, const std::string& sound,
             bool hideAtEnd) {
  eng::FiniteTimeAction* flight = act::backInOut(act::moveTo(seconds, home));
  if (!sound.empty()) flight = act::spawn({flight, act::sound(sound)});
  run(tool, hideAtEnd ? act::seq({flight, act::hide()}) : flight);
}

eng::FiniteTimeAction* homeFlight(eng::Vec2 thumbPos) {
  return act::seq({act::backIn(act::moveTo(1.f, thumbPos)), act::hide()});
}

// ---------------------------------------------------------------- building
eng::Node* NodeBuilder::add(eng::Node* node, int z, eng::Node* parent, bool required) {
  if (!node) {
    if (required) ok_ = false;
    return nullptr;
  }
  (parent ? parent : parent_)->addChild(node, z);
  return node;
}

eng::Sprite* NodeBuilder::sprite(const std::string& file, eng::Vec2 pos, float scale, int z,
                                 eng::Node* parent) {
  eng::Sprite* s = eng::Sprite::create(file);
  if (s) {
    s->setPosition(designPoint(pos.x, pos.y));
    s->setScale(scale * designScale());
  }
  return static_cast<eng::Sprite*>(add(s, z, parent));
}

eng::ProgressTimer* NodeBuilder::radial(const std::string& file, eng::Vec2 pos, float percent,
                                        int z) {
  eng::Sprite* image = eng::Sprite::create(file);
  eng::ProgressTimer* t = image ? eng::ProgressTimer::create(image) : nullptr;
  if (t) {
    t->setType(eng::ProgressTimer::Type::RADIAL);
    t->setMidpoint({0.5f, 0.5f});
    t->setRotation(360);
    t->setPercentage(percent);
    t->setPosition(designPoint(pos.x, pos.y));
    t->setScale(designScale());
  }
  return static_cast<eng::ProgressTimer*>(add(t, z, nullptr));
}

eng::ProgressTimer* NodeBuilder::bar(const std::string& file, eng::Vec2 pos, eng::Vec2 midpoint,
                                     eng::Vec2 rate, float percent, float rotation, int z) {
  eng::Sprite* image = eng::Sprite::create(file);
  eng::ProgressTimer* t = image ? eng::ProgressTimer::create(image) : nullptr;
  if (t) {
    t->setType(eng::ProgressTimer::Type::BAR);
    t->setMidpoint(midpoint);
    t->setBarChangeRate(rate);
    t->setRotation(rotation);
    t->setPercentage(percent);
    t->setPosition(designPoint(pos.x, pos.y));
    t->setScale(designScale());
  }
  return static_cast<eng::ProgressTimer*>(add(t, z, nullptr));
}

eng::Label* NodeBuilder::label(const std::string& text, const std::string& font, float size,
                               eng::Vec2 pos, int z, eng::Node* parent) {
  eng::Label* l = eng::Label::createWithTTF(text, font, size);
  if (l) {
    l->setPosition(designPoint(pos.x, pos.y));
    l->setScale(designScale());
  }
  return static_cast<eng::Label*>(add(l, z, parent));
}

eng::ParticleSystem* NodeBuilder::particle(const std::string& file, eng::Vec2 pos, float scale,
                                           int z) {
  eng::ParticleSystem* p = eng::ParticleSystem::create(file);
  if (p) {
    p->setPosition(designPoint(pos.x, pos.y));
    p->setScale(scale * designScale());
  }
  return static_cast<eng::ParticleSystem*>(add(p, z, nullptr, false));
}

}  // namespace surgery
