/*
 * Turns the live node tree and the stored values into ordered JSON. dumpState walks the scene
 * stack and hands each scene to dumpNode, which calls itself for the children, so one call covers
 * a whole subtree. Fractional values pass through round4 on the way, and keys appear in the order
 * the code assigns them, so moving an assignment changes the output.
 */
#include "dump.h"

#include <cmath>

#include "eng/director.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/settings.h"
#include "eng/skeleton.h"

namespace {

// Halves round away from zero: 1.23456 becomes 12345.6, then 12346, then 1.2346. A tiny negative
// such as -0.00004 rounds to -0, which equals 0 and so leaves as plain 0.
double round4(double v) {
  double r = std::round(v * 10000.0) / 10000.0;
  return r == 0 ? 0.0 : r;  // no "-0"
}

nlohmann::ordered_json pair(float a, float b) { return {round4(a), round4(b)}; }

}  // namespace

DumpBox worldBox(const eng::Node* node) {
  const eng::Size& s = node->getContentSize();
  eng::Rect r = node->getNodeToWorldTransform().applyRect(eng::Rect(0, 0, s.width, s.height));
  return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

nlohmann::ordered_json dumpNode(eng::Node* n) {
  nlohmann::ordered_json j;
  j["class"] = n->getClassName();
  j["resource"] = n->getDescription();
  j["tag"] = n->getTag();
  j["name"] = n->getName();
  j["position"] = pair(n->getPositionX(), n->getPositionY());
  j["anchor"] = pair(n->getAnchorPoint().x, n->getAnchorPoint().y);
  j["size"] = pair(n->getContentSize().width, n->getContentSize().height);
  j["scale"] = pair(n->getScaleX(), n->getScaleY());
  j["rotation"] = round4(n->getRotation());
  j["opacity"] = n->getOpacity();
  j["visible"] = n->isVisible();
  j["z"] = n->getLocalZOrder();
  // Position, size and scale above are the node's own values; this box has the whole chain of
  // parents applied.
  DumpBox b = worldBox(n);
  j["box"] = {round4(b.x), round4(b.y), round4(b.w), round4(b.h)};
  j["actions"] = n->getNumberOfRunningActions();
  // A skeleton's parts come and go through its slots: each with what it shows
  // and its alpha (0 hides it), in the data's order.
  if (const auto* skeleton = dynamic_cast<const eng::SkeletonAnimation*>(n)) {
    nlohmann::ordered_json slots = nlohmann::ordered_json::array();
    for (const eng::SkeletonSlot& s : skeleton->getSlots())
      slots.push_back({{"name", s.name}, {"attachment", s.attachment}, {"alpha", round4(s.a)}});
    j["slots"] = std::move(slots);
  }
  // Made as an array up front so that a leaf writes [] and not null.
  nlohmann::ordered_json kids = nlohmann::ordered_json::array();
  for (eng::Node* c : n->getChildren()) kids.push_back(dumpNode(c));
  j["children"] = std::move(kids);
  return j;
}

nlohmann::ordered_json dumpState(const GameHooks& hooks) {
  eng::Director* d = eng::Director::getInstance();
  nlohmann::ordered_json j;
  j["time"] = round4(d->getTotalTime());
  j["frame"] = d->getTotalFrames();
  nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
  const auto& stack = d->getSceneStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) scenes.push_back(dumpNode(*it));
  j["scenes"] = std::move(scenes);
  // The store's keys come sorted and unique: appended as they are, since keying
  // an ordered object looks for the key first and costs the square of a big store.
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  auto& slots = settings.get_ref<nlohmann::ordered_json::object_t&>();
  const auto& entries = eng::UserDefault::getInstance()->entries();
  slots.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    // An entry is taken as int or else bool; std::get throws on any other type, so a new one needs
    // its own branch here.
    if (const int* i = std::get_if<int>(&value)) slots.emplace_back(key, *i);
    else slots.emplace_back(key, std::get<bool>(value));
  }
  j["settings"] = std::move(settings);
  nlohmann::ordered_json globals = nlohmann::ordered_json::object();
  // Without the hook the key stays, as an empty object. A name given twice keeps its first place
  // and its last value.
  if (hooks.globals)
    for (const auto& [name, value] : hooks.globals()) globals[name] = round4(value);
  j["globals"] = std::move(globals);
  return j;
}
