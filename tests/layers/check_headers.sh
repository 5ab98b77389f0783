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
cd "$src"
found=$(
  find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 -r perl -ne '
    (my $file = $ARGV) =~ s{^\./}{};
    s{//.*}{};
    print "$file:$.: climbs out of its folder: $_" if /^\s*#\s*include\s*"\.\.\//;
    if ($file =~ /\.h$/ && $file ne "app/sdl_backend.h") {
      print "$file:$.: includes SDL: $_" if /^\s*#\s*include\s*[<"](SDL2\/)?SDL/;
      print "$file:$.: names an SDL type: $_"
        if $file ne "app/sdl_handles.h" && /\b(SDL_[A-Za-z]|TTF_[A-Za-z]|SDLK_|KMOD_|[SU]int(8|16|32|64)\b)/;
    }
    close ARGV if eof;'
)
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  exit 1
fi
