#!/bin/sh
# The screen of a rootless X server (XWayland), whose root window has no picture of its own:
# every mapped client window, bottom to top as the window manager stacks them, drawn at its
# place on a black screen. Usage: compose_screen.sh OUT.png (DISPLAY and XAUTHORITY set).
set -eu
out="$1"
part="$out.part.png"
size="$(xdotool getdisplaygeometry | tr ' ' x)"
convert -size "$size" xc:black "$out"
for id in $(xprop -root -notype _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ,); do
  xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window "$id" "$part" 2>/dev/null || continue
  convert "$out" "$part" -geometry "+$X+$Y" -composite "$out"
done
rm -f "$part"
