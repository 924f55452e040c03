// The text atlas a skeleton's attachments find their pictures in: pages (one
// picture each) and the regions packed into them, in both the older form
// (indented "xy", "size", "orig", "offset" lines, pages after a blank line) and
// the newer one ("bounds", "offsets", no indentation). A region whose
// transparent border was stripped keeps its place through its original size
// and offset; a rotated one is stored turned a quarter turn in the page.
#include <charconv>
#include <sstream>

#include "skeleton_data.h"

namespace eng {
namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// "12, 34" -> up to `n` integers; false when a part is not one or out of range.
bool ints(const std::string& text, int* out, int n, int lo, int hi) {
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    size_t end = text.find(',', pos);
    std::string part = trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    int v = 0;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || p != part.data() + part.size() || v < lo || v > hi) return false;
    out[i] = v;
    if (end == std::string::npos) return i == n - 1;
    pos = end + 1;
  }
  return true;
}

// A name line and the "key: value" lines under it.
struct Record {
  std::string name;
  bool afterBlank = false;
  std::vector<std::pair<std::string, std::string>> entries;
};

bool isPageKey(const std::string& key) {
  return key == "format" || key == "filter" || key == "repeat" || key == "pma" || key == "scale";
}

// A page's picture; regions are named without an extension.
bool isPicture(const std::string& name) {
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp"}) {
    const size_t n = std::char_traits<char>::length(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
  }
  return false;
}

}  // namespace

void Atlas::uv(const AtlasRegion& r, float s, float t, float& u, float& v) const {
  const AtlasPage& p = pages[size_t(r.page)];
  // Into the packed rectangle: the offset counts from the original's bottom.
  float ps = r.width > 0 ? (s * float(r.origWidth) - r.offsetX) / float(r.width) : 0.f;
  float top = float(r.origHeight) - r.offsetY - float(r.height);
  float pt = r.height > 0 ? (t * float(r.origHeight) - top) / float(r.height) : 0.f;
  float px, py;
  if (r.rotated) {
    // Turned counter-clockwise: the picture's right runs up the page, its down
    // runs right; the stored rectangle is height wide and width tall.
    px = float(r.x) + pt * float(r.height);
    py = float(r.y) + (1.f - ps) * float(r.width);
  } else {
    px = float(r.x) + ps * float(r.width);
    py = float(r.y) + pt * float(r.height);
  }
  u = px / float(p.width);
  v = py / float(p.height);
}

bool readAtlas(const std::string& text, Atlas& out, std::string& why) {
  out = Atlas();
  std::vector<Record> records;
  std::istringstream in(text);
  std::string line;
  bool blank = true;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty()) {
      blank = true;
      continue;
    }
    size_t colon = t.find(':');
    if (colon == std::string::npos) {
      records.push_back({t, blank, {}});
    } else {
      if (records.empty()) {
        why = "atlas has a setting where a page name belongs";
        return false;
      }
      records.back().entries.emplace_back(trim(t.substr(0, colon)), trim(t.substr(colon + 1)));
    }
    blank = false;
    if (records.size() > kMaxAtlasRegions) {
      why = "atlas has more than " + std::to_string(kMaxAtlasRegions) + " regions";
      return false;
    }
  }
  for (const Record& rec : records) {
    // A new page follows a blank line, or (4.x writes none between pages) shows
    // by its picture's name and its settings.
    bool page = out.pages.empty() || rec.afterBlank || isPicture(rec.name);
    for (const auto& [k, v] : rec.entries) page = page || isPageKey(k);
    if (page) {
      AtlasPage p;
      p.name = rec.name;
      for (const auto& [k, v] : rec.entries) {
        int wh[2] = {0, 0};
        if (k != "size") continue;
        if (!ints(v, wh, 2, 1, kMaxAtlasPageSide)) {
          why = "atlas page " + rec.name + " has a bad size";
          return false;
        }
        p.width = wh[0];
        p.height = wh[1];
      }
      if (p.width == 0) {
        why = "atlas page " + rec.name + " has no size";
        return false;
      }
      out.pages.push_back(std::move(p));
      continue;
    }
    AtlasRegion r;
    r.name = rec.name;
    r.page = int(out.pages.size()) - 1;
    bool hasOrig = false, hasOffset = false, ok = true;
    for (const auto& [k, v] : rec.entries) {
      int n[4] = {0, 0, 0, 0};
      if (k == "rotate") {
        if (v == "true" || v == "90") r.rotated = true;
        else if (v == "false" || v == "0") r.rotated = false;
        else ok = false;  // other turns are not written by the packers the game uses
      } else if (k == "xy") {
        ok = ok && ints(v, n, 2, 0, kMaxAtlasPageSide);
        r.x = n[0], r.y = n[1];
      } else if (k == "size") {
        ok = ok && ints(v, n, 2, 0, kMaxAtlasPageSide);
        r.width = n[0], r.height = n[1];
      } else if (k == "bounds") {
        ok = ok && ints(v, n, 4, 0, kMaxAtlasPageSide);
        r.x = n[0], r.y = n[1], r.width = n[2], r.height = n[3];
      } else if (k == "orig") {
        ok = ok && ints(v, n, 2, 0, kMaxAtlasPageSide);
        r.origWidth = n[0], r.origHeight = n[1];
        hasOrig = true;
      } else if (k == "offset") {
        ok = ok && ints(v, n, 2, -kMaxAtlasPageSide, kMaxAtlasPageSide);
        r.offsetX = float(n[0]), r.offsetY = float(n[1]);
        hasOffset = true;
      } else if (k == "offsets") {
        ok = ok && ints(v, n, 4, -kMaxAtlasPageSide, kMaxAtlasPageSide);
        r.offsetX = float(n[0]), r.offsetY = float(n[1]);
        r.origWidth = n[2], r.origHeight = n[3];
        hasOrig = hasOffset = true;
      }
      if (!ok) break;
    }
    if (!ok) {
      why = "atlas region " + rec.name + " has a bad setting";
      return false;
    }
    if (!hasOrig || r.origWidth <= 0 || r.origHeight <= 0) {
      r.origWidth = r.width;
      r.origHeight = r.height;
    }
    if (!hasOffset) r.offsetX = r.offsetY = 0;
    const AtlasPage& p = out.pages.back();
    int w = r.rotated ? r.height : r.width, h = r.rotated ? r.width : r.height;
    if (r.x + w > p.width || r.y + h > p.height) {
      why = "atlas region " + rec.name + " lies outside its page";
      return false;
    }
    out.byName.emplace(r.name, int(out.regions.size()));  // the first of a name wins
    out.regions.push_back(std::move(r));
  }
  if (out.pages.empty()) {
    why = "atlas has no page";
    return false;
  }
  return true;
}

}  // namespace eng
