#include "font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace render {

namespace {

const FcChar8* fcText(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

bool sameFamily(const std::string& a, const FcChar8* b) { return FcStrCmpIgnoreCase(fcText(a), b) == 0; }

// The family a font file's name gives, and whether its style words ask for bold.
struct NamedFamily {
  std::vector<std::string> words;
  bool bold = false;
};

NamedFamily familyOf(const std::string& name) {
  std::string stem = name.substr(name.find_last_of('/') + 1);
  if (size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  NamedFamily f;
  std::string word;
  for (char c : stem + ' ') {
    if (c == ' ' || c == '-' || c == '_') {
      if (!word.empty()) f.words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // Style words close a name ("Bebas-Regular", "Arial Rounded Bold"); the
  // family keeps at least one word.
  auto isStyle = [](const std::string& w) {
    for (const char* s : {"regular", "normal", "book", "roman", "medium", "bold"})
      if (strcasecmp(w.c_str(), s) == 0) return true;
    return false;
  };
  while (f.words.size() > 1 && isStyle(f.words.back())) {
    f.bold |= strcasecmp(f.words.back().c_str(), "bold") == 0;
    f.words.pop_back();
  }
  return f;
}

std::string joined(const std::vector<std::string>& words, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += (i ? " " : "") + words[i];
  return s;
}

// The fonts as the desktop has them set up; kept for the process, as a
// program's fontconfig is.
FcConfig* fonts() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// Fontconfig's best face for `family`, when it is of that family or of one the
// configuration puts in its place as its equal (bound strongly or as the same,
// as the metric-compatible aliases are); a face of the generic fallbacks, bound
// weakly, is not.
bool matchFamily(const std::string& family, bool bold, InstalledFace& out) {
  FcPattern* want = FcPatternCreate();
  if (!want) return false;
  FcPatternAddString(want, FC_FAMILY, fcText(family));
  FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(fonts(), want, FcMatchPattern);
  FcDefaultSubstitute(want);
  std::vector<std::string> equals;
  FcValue v;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(want, FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i)
    if (v.type == FcTypeString && binding != FcValueBindingWeak)
      equals.emplace_back(reinterpret_cast<const char*>(v.u.s));
  FcResult result;
  FcPattern* got = FcFontMatch(fonts(), want, &result);
  FcPatternDestroy(want);
  if (!got) return false;
  bool found = false;
  FcChar8* name = nullptr;
  for (int i = 0; !found && FcPatternGetString(got, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    found = std::any_of(equals.begin(), equals.end(), [&](const std::string& e) { return sameFamily(e, name); });
  FcChar8* file = nullptr;
  if (found && FcPatternGetString(got, FC_FILE, 0, &file) == FcResultMatch) {
    out.path = reinterpret_cast<const char*>(file);
    int index = 0, weight = 0;
    if (FcPatternGetInteger(got, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    out.bold = FcPatternGetInteger(got, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD;
  } else {
    found = false;
  }
  FcPatternDestroy(got);
  return found;
}

// Installed families that begin with `family` and a blank (a later cut of a
// family keeps its name: Bebas Neue for Bebas), shortest first.
std::vector<std::string> familiesBeginningWith(const std::string& family) {
  std::vector<std::string> out;
  FcPattern* any = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = any && fields ? FcFontList(fonts(), any, fields) : nullptr;
  for (int k = 0; set && k < set->nfont; ++k) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(set->fonts[k], FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      std::string f(reinterpret_cast<const char*>(name));
      if (f.size() > family.size() && f[family.size()] == ' ' &&
          strncasecmp(f.c_str(), family.c_str(), family.size()) == 0 &&
          std::find(out.begin(), out.end(), f) == out.end())
        out.push_back(f);
    }
  }
  if (set) FcFontSetDestroy(set);
  if (fields) FcObjectSetDestroy(fields);
  if (any) FcPatternDestroy(any);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return out;
}

InstalledFace lookUp(const std::string& name, bool bold) {
  NamedFamily named = familyOf(name);
  bold |= named.bold;
  InstalledFace face;
  face.family = joined(named.words, named.words.size());
  if (!fonts()) return face;
  for (size_t words = named.words.size(); words > 0; --words) {
    std::string family = joined(named.words, words);
    if (matchFamily(family, bold, face)) return face;
    for (const std::string& longer : familiesBeginningWith(family))
      if (matchFamily(longer, bold, face)) return face;
  }
  return face;
}

}  // namespace

InstalledFace installedFace(const std::string& name, bool bold) {
  static std::mutex lock;
  static std::map<std::pair<std::string, bool>, InstalledFace> found;
  std::lock_guard hold(lock);
  auto key = std::make_pair(name, bold);
  auto it = found.find(key);
  if (it == found.end()) it = found.emplace(key, lookUp(name, bold)).first;
  return it->second;
}

}  // namespace render
