#!/usr/bin/env bash
# Includes run one way through the game's folders: each folder may include only
# the engine and the folders below it. Prints every include that reaches up and
# fails if there is one.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root"
# folder: the game folders it may include
declare -A allowed=(
  [app]="app"
  [bridges]="app bridges"
  [menus]="app bridges menus services"
  [services]="app bridges menus services"
  [surgeries]="app bridges menus services surgeries"
  [start]="app bridges menus services surgeries start"
)
status=0
for dir in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    [[ $target == eng ]] && continue
    if [[ " ${allowed[$dir]} " != *" $target "* ]]; then
      echo "$line"
      status=1
    fi
  done < <(grep -rnE '#include "[^/"]+/' "$dir" --include='*.h' --include='*.cpp')
done
exit $status
