/*
 * Runs the talk before a surgery as a chain of timers on one layer. init builds the sprites and
 * schedules textpanelcall, which loads the texts and schedules Enter_Text_panel; that starts a
 * line and its voice, and the repeating type tick reveals it, then either schedules
 * Enter_Text_panel again or calls hidestory. hidestory, also reached by tapping skip, stops the
 * typing and schedules ToLevel, which changes the scene. DC_Var picks the picture, texts, voices
 * and surgery and is read anew at these stages, so it must not change while the talk runs.
 */
#include "services/Doctor_Conversation.h"

#include <cstdio>

#include "app/design.h"
#include "app/globals.h"
#include "app/screen_common.h"
#include "bridges/Promoly.h"
#include "bridges/viewScale.h"
#include "services/level_scene.h"
#include "services/services_common.h"

using namespace eng;
using services::playOnce;

namespace services {

namespace {

// Who speaks follows the wording: the nurse calls the doctor "doctor" or "sir",
// the doctor calls the nurse "sis". The texts are typed exactly as written here,
// right down to the missing full stops and the curly apostrophes.
const std::array<CaseTalk, 18> kCases = {{
    {2,
     {"", "Hello doctor, this man's brain is affected by poisonous air, we need to operate now to save him.",
      "ok. let\u2019s start the operation.", ""},
     "Brain_%d.mp3"},
    {2,
     {"", "Hello doctor, there is a patient who has some problem in his liver.",
      "ok. i'll treat him right now.", ""},
     "Liver_%d.mp3"},
    {3,
     {"", "Hello sis, is there any emergency case today?", "Yes doctor, one patient has neck injury.",
      "Ok. prepare the OT, i'll check him right now"},
     "Neck_%d.mp3"},
    {2,
     {"", "Hello doctor, skin burnt case is there. It\u2019s an emergency.",
      "Don't worry, I'll check it out right now.", ""},
     "Skin_%d.mp3"},
    {2,
     {"", "Hello sis, is there any case right now?",
      "Yes sir, one patient has come with his broken hands.", ""},
     "Hand_%d.mp3"},
    {2, {"", "Hello sir, a patient is having severe knee surgery.", "Ok. let\u2019s examine her.", ""},
     "Knee_%d.mp3"},
    {2,
     {"", "Hello doctor, she has trouble with her eyes. Let\u2019s check immediately.",
      "Ok. prepare the OT. i'll check her right now.", ""},
     "Eye_%d.mp3"},
    {2, {"", "Doctor, patient is having some thigh muscle sprain.", "Ok. let\u2019s check her.", ""},
     "Thigh_%d.mp3"},
    {2, {"", "Hello sir, a patient\u2019s lungs are critical.", "Ok. let\u2019s check him.", ""},
     "Lungs_%d.mp3"},
    {3,
     {"", "Hello sis, is there any case right now?",
      "Yes doctor, a patient's toe nail is broken, he needs immediate treatment.",
      "Ok. i'll treat him right now."},
     "Toe_%d.mp3"},
    {2,
     {"", "Hello sir, a patient has arrived with broken ribs. We need to treat her soon.",
      "Ok. bring her in OT for operation", ""},
     "Ribs_%d.mp3"},
    {2,
     {"", "Doctor, a patient\u2019s shoulder is badly injured.", "Ok. i'll treat him right now.", ""},
     "Shoulder_%d.mp3"},
    {2,
     {"",
      "Hello sir, a patient has arrived. she's in pain. her legs are fractured, she needs treatment soon.",
      "Ok. let\u2019s check her.", ""},
     "Foot_%d.mp3"},
    {2,
     {"", "Hello doctor, this man's lumbar spine is cracked. we need to treat him immediately.",
      "Ok. bring him in OT for operation.", ""},
     "BackSpine_%d.mp3"},
    {2,
     {"", "Doctor, a patient is suffering from heart pain. Come immediately.",
      "Ok. bring him in OT for operation.", ""},
     "Heart_%d.mp3"},
    {2,
     {"", "Hurry up! doctor, a patient's finger is broken. you have to operate it now.",
      "Ok, bring him in OT for operation.", ""},
     "Finger_%d.mp3"},
    {3,
     {"", "Hello sis, is there any emergency case today?",
      "Yes doctor, one patient\u2019s ear is damaged, please check him.", "Ok. let\u2019s go."},
     "Ear_%d.mp3"},
    {2,
     {"", "Hello doctor, there is some kind of kidney infection!",
      "Don't worry, I'll check it out right now.", ""},
     "Kidney_%d.mp3"},
}};

}  // namespace

// Levels count from 1 and the table from 0: level 1 gives entry 0 and level 18 entry 17, while 0
// and 19 give nullptr, which callers have to check. The order of the entries therefore fixes which
// level gets which talk. The pointer leads into the constant table, so it stays valid and nobody
// frees it.
const CaseTalk* caseTalk(int level) {
  if (level < 1 || level > static_cast<int>(kCases.size())) return nullptr;
  return &kCases[level - 1];
}

}  // namespace services

namespace {

// Seconds per character: a line of 50 characters takes about 4 s to appear. The voice runs on its
// own and is not matched to the typing.
constexpr float kTypeInterval = 0.08f;
const Vec2 kSkipOnScreen{953, 64};
// The same height but 500 design units further right, at x 1453, where the button waits while
// there is nothing to skip.
const Vec2 kSkipParked{953 + 500, 64};

// Every glyph of a label at one opacity: the typewriter shows a line by its glyphs.
void setGlyphOpacity(Label* label, int opacity) {
  if (!label) return;
  // A position may have no glyph sprite, so each one is checked before use.
  for (int i = 0, n = label->getStringLength(); i < n; ++i)
    if (Sprite* glyph = label->getLetter(i)) glyph->setOpacity(opacity);
}

}  // namespace

Scene* Doctor_Conversation::createScene() { return sceneWith<Doctor_Conversation>(); }

Doctor_Conversation* Doctor_Conversation::create() { return makeRef<Doctor_Conversation>(); }

Doctor_Conversation::~Doctor_Conversation() = default;

bool Doctor_Conversation::init() {
  if (!Layer::init()) return false;

  Promoly::hideIconAd();
  viewScale(this);
  // A reward reported from now on must not restart the surgery that was left.
  Promoly::removePromolyRewardListener();

  const float scale = designScale();
  background = addSprite(this, "bgmavovek.png", designPoint(512, 384));
  background->setScale(scale);

  popupBack = addSprite(this, "popup_backmavovek.png", designPoint(512, 384));
  popupBack->setScale(scale);

  doctorAnim = SkeletonAnimation::createWithJsonFile("doctor.json", "doctor.atlas", scale);
  doctorAnim->setPosition(designPoint(1394, -50));
  // The doctor starts at x 1394 and moves 500 left to 894; the nurse goes from -380 to 120.
  // hidestory moves both by the opposite 500, so change the distances together.
  doctorAnim->setScale(scale, scale);
  addChild(doctorAnim, 0);
  doctorAnim->setAnimation(0, "animation", true);
  doctorAnim->setTimeScale(0.5f);
  doctorAnim->runAction(EaseBackOut::create(MoveBy::create(1.f, designPoint(-500, 0))));

  nurseAnim = SkeletonAnimation::createWithJsonFile("nurse.json", "nurse.atlas", scale);
  nurseAnim->setPosition(designPoint(-380, -5));
  nurseAnim->setScale(scale);
  addChild(nurseAnim, 0);
  nurseAnim->setAnimation(0, "nurse_breathing", true);
  nurseAnim->setTimeScale(1.f);
  nurseAnim->runAction(EaseBackOut::create(MoveBy::create(1.f, designPoint(500, 0))));

  scheduleOnce(&Doctor_Conversation::ToolBack_Sound, 0.01f);

  skipButton = addSprite(this, "skip-btn.png", designPoint(kSkipParked.x, kSkipParked.y), 10);
  skipButton->setScale(scale);
  // onTouchBegan accepts the button only at exactly 255, so 254 looks the same but keeps it from
  // answering until Enter_Text_panel raises it.
  skipButton->setOpacity(254);

  textPanel = addSprite(this, "panelmavovek.png", designPoint(484, 100));
  textPanel->setScale(scale, 1.6f * scale);

  char file[32];
  // Level 7 gives popup_7vek.png. Even the longest int fits: 24 characters and the terminator in
  // 32 bytes.
  std::snprintf(file, sizeof file, "popup_%dvek.png", DC_Var);
  patientPicture = Sprite::create(file);
  patientPicture->setPosition(designPoint(504, 462));
  patientPicture->setScale(scale);
  patientPicture->setVisible(false);
  addChild(patientPicture, 0);
  patientPicture->runAction(Sequence::create(DelayTime::create(1.f), Show::create()));

  // The three labels lie on the same spot. That works because type hides a finished line before
  // the next one begins.
  for (int n = 1; n <= 3; ++n) {
    lineTexts[n].clear();
    Label* label = Label::createWithTTF(lineTexts[n], "Arial Rounded Bold.ttf", 35, Size(700, 100),
                                        TextHAlignment::LEFT, TextVAlignment::TOP);
    label->setTextColor(Color4B{0, 0, 255, 255});
    label->setColor(Color3B::BLUE);
    label->setPosition(designPoint(486, 86));
    label->setOpacity(0);
    addChild(label, 7);
    lineLabels[n] = label;
  }

  // The same second that the slide-in and the picture's delay take, so the talk begins once both
  // figures stand still.
  scheduleOnce(&Doctor_Conversation::textpanelcall, 1.f);

  listenTouches(this, true);
  listenKeys(this);
  return true;
}

// Fills the labels made in init. Level 1 has two lines, so its third label gets an empty text. A
// level outside the table gives lineCount 0 and three empty labels, and Enter_Text_panel then
// returns before typing.
void Doctor_Conversation::textpanelcall(float) {
  const services::CaseTalk* talk = services::caseTalk(DC_Var);
  lineCount = talk ? talk->lineCount : 0;
  for (int n = 1; n <= 3; ++n) {
    lineTexts[n] = (talk && n <= lineCount) ? talk->lines[n] : "";
    lineLabels[n]->setString(lineTexts[n]);
    // Nothing of a line shows before the typewriter reaches it.
    setGlyphOpacity(lineLabels[n], 0);
  }
  scheduleOnce(&Doctor_Conversation::Enter_Text_panel, 1.f);
}

void Doctor_Conversation::Enter_Text_panel(float) {
  const services::CaseTalk* talk = services::caseTalk(DC_Var);
  // Only the levels of the dialogue table have lines to type.
  if (!talk || lineNo >= lineCount) return;
  // Counted up before use: the first call makes it 1, which picks label 1 and, for level 1, the
  // voice Brain_1.mp3. type relies on this, since entry 0 of the labels is null.
  ++lineNo;
  // The button stays here through the pauses between lines, so the talk can be skipped then too.
  skipButton->setPosition(designPoint(kSkipOnScreen.x, kSkipOnScreen.y));
  skipButton->setOpacity(255);
  schedule(&Doctor_Conversation::type, kTypeInterval);
  char voice[40];
  // The pattern must hold exactly one %d, as lineNo is the only argument. The longest name in the
  // table, BackSpine_1.mp3, has 15 characters.
  std::snprintf(voice, sizeof voice, talk->voicePattern, lineNo);
  playOnce(voice);
}

void Doctor_Conversation::type(float) {
  Label* label = lineLabels[lineNo];
  // The tick after the last character ends the line. With 13 characters, ticks 1 to 13 show
  // indexes 0 to 12, and tick 14 comes in here.
  if (letterNo >= label->getStringLength()) {
    label->setOpacity(0);
    setGlyphOpacity(label, 0);
    // hidestory unschedules this tick and resets letterNo itself, so returning at once is enough.
    if (lineNo == lineCount) {
      storyOver = 1;
      hidestory();
      return;
    }
    // One second of pause before the next line. letterNo has to go back to 0 or that line would
    // begin in its middle, and the tick has to stop or it would type the same line again during
    // the pause.
    scheduleOnce(&Doctor_Conversation::Enter_Text_panel, 1.f);
    letterNo = 0;
    unschedule(&Doctor_Conversation::type);
    return;
  }
  // A position without a sprite just uses up its tick; letterNo still moves on.
  if (Sprite* glyph = label->getLetter(letterNo)) {
    glyph->setColor(Color3B::BLUE);
    glyph->setOpacity(255);
  }
  ++letterNo;
}

void Doctor_Conversation::hidestory() {
  AudioEngine* audio = AudioEngine::getInstance();
  audio->stopAllEffects();
  // A skip can come in the middle of a line, when type is ticking, or in the pause after it, when
  // Enter_Text_panel is waiting. Either one left scheduled would go on with the talk while the
  // figures leave.
  unschedule(&Doctor_Conversation::type);
  unschedule(&Doctor_Conversation::Enter_Text_panel);
  // After the last line the opacity is still 255, so only this move keeps the button from being
  // tapped again. On a skip, onTouchBegan lowers the opacity as well.
  skipButton->setPosition(designPoint(kSkipParked.x, kSkipParked.y));
  letterNo = 0;
  for (int n = 1; n <= 3; ++n) {
    lineLabels[n]->setOpacity(0);
    setGlyphOpacity(lineLabels[n], 0);
  }
  patientPicture->setVisible(false);
  textPanel->runAction(MoveBy::create(1.f, designPoint(0, -500)));
  doctorAnim->runAction(EaseBackIn::create(MoveBy::create(1.f, designPoint(500, 0))));
  nurseAnim->runAction(EaseBackIn::create(MoveBy::create(1.f, designPoint(-500, 0))));
  scheduleOnce(&Doctor_Conversation::ToolBack_Sound, 0.01f);
  // As long as the slide-out above, so the scene changes when the figures have left.
  scheduleOnce(&Doctor_Conversation::ToLevel, 1.f);
  // The slide-out sound starts later, so it is not among these.
  audio->stopAllEffects();
}

void Doctor_Conversation::ToLevel(float) {
  // Every surgery starts with three hearts; the store is flushed by whoever
  // writes next.
  UserDefault::getInstance()->setIntegerForKey("TotalGameHeart", 3);
  // Without a scene for the level the current one stays, though the hearts are already stored.
  if (Scene* surgery = services::surgeryScene(DC_Var)) Director::getInstance()->replaceScene(surgery);
}

void Doctor_Conversation::ToolBack_Sound(float) { playOnce("Pachhu_gayu.mp3"); }

void Doctor_Conversation::touchmanage(float) { touchFlag = false; }

bool Doctor_Conversation::onTouchBegan(Touch* touch, Event*) {
  // The button is a child of this layer, so its bounding box is in the layer's coordinates and the
  // touch must be converted to them before the test.
  touchPos = convertToNodeSpace(touch->getLocation());
  if (skipButton->getBoundingBox().containsPoint(touchPos) && skipButton->getOpacity() == 255) {
    AudioEngine::getInstance()->stopAllEffects();
    playOnce("button_touch.mp3");
    hidestory();
    skipButton->setOpacity(254);
  }
  // Claims the touch even off the button, so that its moves and its end are reported here too.
  return true;
}

void Doctor_Conversation::onTouchMoved(Touch* touch, Event*) {
  touchPos = convertToNodeSpace(touch->getLocation());
}

void Doctor_Conversation::onTouchEnded(Touch* touch, Event*) {
  touchPos = convertToNodeSpace(touch->getLocation());
}

void Doctor_Conversation::onKeyReleased(KeyCode, Event*) {}
