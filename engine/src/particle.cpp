// Particle systems from ".plist" files. Headless there is nothing to draw, so what
// matters is what the game can observe: the emitter's settings, its position from
// the file, how long it emits, and that an auto-removing system leaves the scene
// once it is done. A bad file must not take the game down: it yields an empty,
// inactive system and one log line.
#include "eng/particle.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "asset_lookup.h"
#include "eng/action.h"
#include "eng/log.h"
#include "autorelease.h"

namespace eng {
namespace {

constexpr const char* kTag = "particle";

bool parseReal(const char* text, double& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  return errno == 0 && *end == '\0';
}

bool parseInteger(const char* text) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  std::strtoll(text, &end, 10);
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  return errno == 0 && *end == '\0';
}

// Reads the top-level dictionary of an XML property list into key -> text.
// Nested dictionaries and arrays are recorded as "" (no emitter setting uses them).
bool readPlist(const std::string& path, std::map<std::string, std::string>& props,
               std::string& why) {
  std::string text, unread;
  if (!readAssetFile(path, kLargestParticleFile, text, unread)) {
    why = unread;
    return false;
  }
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    why = std::string("not well-formed XML (") + doc.ErrorStr() + ")";
    return false;
  }
  const tinyxml2::XMLElement* root = doc.FirstChildElement("plist");
  const tinyxml2::XMLElement* dict = root ? root->FirstChildElement("dict") : nullptr;
  if (!dict) {
    why = "no <plist><dict>";
    return false;
  }
  for (const tinyxml2::XMLElement* el = dict->FirstChildElement(); el;) {
    if (std::string(el->Name()) != "key") {
      why = std::string("<") + el->Name() + "> where a <key> belongs";
      return false;
    }
    std::string key = el->GetText() ? el->GetText() : "";
    const tinyxml2::XMLElement* value = el->NextSiblingElement();
    if (!value) {
      why = "key \"" + key + "\" has no value";
      return false;
    }
    std::string kind = value->Name();
    const char* text = value->GetText();
    if (kind == "real") {
      double d;
      if (!parseReal(text, d)) {
        why = "key \"" + key + "\" is not a number";
        return false;
      }
      props[key] = text;
    } else if (kind == "integer") {
      if (!parseInteger(text)) {
        why = "key \"" + key + "\" is not an integer";
        return false;
      }
      props[key] = text;
    } else if (kind == "string" || kind == "data" || kind == "date") {
      props[key] = text ? text : "";
    } else if (kind == "true" || kind == "false") {
      props[key] = kind;
    } else if (kind == "dict" || kind == "array") {
      props[key] = "";
    } else {
      why = "key \"" + key + "\" has an unknown value <" + kind + ">";
      return false;
    }
    el = value->NextSiblingElement();
  }
  return true;
}

// NaN, infinities and magnitudes beyond float fail: the emitter keeps floats.
bool fitsFloat(double v) { return std::fabs(v) <= double(std::numeric_limits<float>::max()); }

bool numberOf(const std::map<std::string, std::string>& props, const char* key, double& out) {
  auto it = props.find(key);
  return it != props.end() && parseReal(it->second.c_str(), out);
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  return detail::initOrRelease(new (std::nothrow) ParticleSystem(), plistFile);
}

bool ParticleSystem::init(const std::string& plistFile) {
  if (!Node::init()) return false;
  file_ = plistFile;
  loaded_ = false;
  props_.clear();
  totalParticles_ = 0;
  duration_ = kDurationInfinity;
  elapsed_ = 0;
  active_ = false;

  std::string why;
  std::string path = findAssetFile(plistFile);
  std::map<std::string, std::string> props;
  double maxParticles = 0, duration = kDurationInfinity;
  double x = 0, y = 0;
  bool hasSource = false;
  if (path.empty()) {
    why = "not found";
  } else if (readPlist(path, props, why)) {
    hasSource = numberOf(props, "sourcePositionx", x) && numberOf(props, "sourcePositiony", y);
    if (!numberOf(props, "maxParticles", maxParticles))
      why = "no particle count (maxParticles)";
    else if (!(maxParticles >= 0 && maxParticles <= double(std::numeric_limits<int>::max())))
      why = "particle count (maxParticles) out of range";
    else if (props.count("duration") && !numberOf(props, "duration", duration))
      why = "duration is not a number";
    else if (!fitsFloat(duration))
      why = "duration out of range";
    else if (hasSource && !(fitsFloat(x) && fitsFloat(y)))
      why = "source position out of range";
  }
  if (!why.empty()) {
    // Still a node the game can place, scale and remove: only the emitter is missing.
    logLine(LogLevel::Warn, kTag, "particle file " + plistFile + ": " + why);
    return true;
  }

  props_ = std::move(props);
  loaded_ = true;
  totalParticles_ = static_cast<int>(maxParticles);
  duration_ = duration < 0 ? kDurationInfinity : static_cast<float>(duration);
  // The emitter's origin as the file gives it; callers that place the system
  // themselves override it.
  if (hasSource)
    setPosition(static_cast<float>(x), static_cast<float>(y));
  // A new system emits at once (its duration counts while it is in a running
  // scene); the game stops it before adding it when it wants to start it later.
  active_ = true;
  return true;
}

void ParticleSystem::stopSystem() {
  active_ = false;
  elapsed_ = duration_ < 0 ? 0 : duration_;
}

void ParticleSystem::resetSystem() {
  active_ = loaded_;
  elapsed_ = 0;
  // Auto-removal may have stopped the updates; a restarted system needs them.
  scheduleUpdate();
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ParticleSystem::update(float dt) {
  if (active_ && duration_ >= 0) {
    elapsed_ += dt;
    if (elapsed_ >= duration_ - kTimeEpsilon) active_ = false;
  }
  if (!active_ && autoRemove_ && getParent()) {
    // Not removed here: the scheduler is iterating over this node's update. The
    // action runs next frame and takes the node out of the tree.
    unscheduleUpdate();
    runAction(RemoveSelf::create());
  }
}

}  // namespace eng
