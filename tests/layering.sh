#!/usr/bin/env bash
# Includes run one way through the game's folders: each folder may include only
# the engine and the folders below it. Prints every include that reaches up and
# fails if there is one.
set -u
cd "${1:-$(dirname "$0")/..}"
grep -rnE '#include "[^/"]+/' app bridges menus services surgeries start \
    --include='*.h' --include='*.cpp' |
  awk '
    BEGIN {
      # folder: the game folders it may include
      allowed["app"] = " app "
      allowed["bridges"] = " app bridges "
      allowed["menus"] = " app bridges menus services "
      allowed["services"] = " app bridges menus services "
      allowed["surgeries"] = " app bridges menus services surgeries "
      allowed["start"] = " app bridges menus services surgeries start "
    }
    {
      split($0, path, "/")
      match($0, /#include "[^\/"]+\//)
      target = substr($0, RSTART + 10, RLENGTH - 11)
      if (target != "eng" && index(allowed[path[1]], " " target " ") == 0) { print; bad = 1 }
    }
    END { exit bad }'
