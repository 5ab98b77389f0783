#!/usr/bin/env bash
# The layers the include roots cannot hold on their own:
#  - SDL stays behind the window side's back end: no header but
#    app/sdl_backend.h includes it, and no header but that one and
#    app/sdl_handles.h (which forward-declares SDL's opaque objects) names one
#    of its types. Comments may speak of SDL.
#  - no include climbs out of its folder ("../"), past the include roots.
# Prints every offending line; fails when there is one.
set -euo pipefail
src=${1:?usage: check_headers.sh SRC_DIR}
status=0
offend() {
  echo "$1: $2"
  status=1
}
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  code=$(sed -e 's://.*$::' "$file")
  while IFS= read -r line; do
    [ -n "$line" ] && offend "$relative" "climbs out of its folder: $line"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' <<<"$code" || true)
  [[ $file == *.h ]] || continue
  [ "$relative" = app/sdl_backend.h ] && continue
  while IFS= read -r line; do
    [ -n "$line" ] && offend "$relative" "includes SDL: $line"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL' <<<"$code" || true)
  [ "$relative" = app/sdl_handles.h ] && continue
  while IFS= read -r line; do
    [ -n "$line" ] && offend "$relative" "names an SDL type: $line"
  done < <(grep -nE '\b(SDL_[A-Za-z]|TTF_[A-Za-z]|SDLK_|KMOD_|[SU]int(8|16|32|64)\b)' <<<"$code" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
