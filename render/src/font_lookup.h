// The installed face a label's font file name stands for, found through
// fontconfig, the desktop's own font lookup: the game names its fonts by file
// ("Bebas-Regular.ttf", "Arial Rounded Bold.ttf"), and text laid out for a
// narrow face runs into itself in a wide one.
#pragma once

#include <string>

namespace render {

struct InstalledFace {
  std::string family;  // the family the name gives
  std::string path;    // "" when nothing installed is of that family
  int index = 0;       // the face within the file
  bool bold = false;   // the face itself is bold (no emboldening needed)
};

// The face for font file `name` (in bold when `bold`, or when the name says
// so). Its family is the name without extension and style words, blanks for
// '-' and '_'; found when fontconfig's match is that family, a family it puts
// in that family's place (a metric-compatible one: Liberation Sans for Arial),
// or an installed family that begins with it (Bebas Neue for Bebas). A family
// with no such face is tried again without its last word (Arial Rounded, then
// Arial). Looked up once per name and weight in the process.
InstalledFace installedFace(const std::string& name, bool bold);

}  // namespace render
