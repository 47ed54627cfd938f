#!/bin/sh
# Remakes the side-by-side crops of classic and smooth water in this folder: the same frame
# of the same seed in both qualities, cut out at a shore or a boat and zoomed 2x with whole
# pixels, so the crop shows the rendered pixels themselves.
#   docs/images/side-by-side.sh BUILD_DIR
# Needs ImageMagick (convert) and, for the photograph, Debian's plasma-workspace-wallpapers
# (summer_1am, LGPL-3; the mask over its water is made here: the rows below the far shore,
# the reeds left out where they are darker than the water around them).
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cvtool=$build/src/app/cvtool
demo=$build/demo/content
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# crop NAME PROJECT SIZE FRAME WxH+X+Y: both qualities of one moment, cut out and zoomed.
crop() {
  for q in classic smooth; do
    "$cvtool" render "$2" --size "$3" --proportional --seed 7 --frames "$4" --water "$q" --out "$work/$1-$q"
    convert "$work/$1-$q/frame-$(printf %04d "$4").bmp" -crop "$5" +repage -filter point -resize 200% \
      "$here/$1-$q.png"
  done
}

crop lake-shore "$demo/lake.cvp" 1280x720 40 320x180+470+330
crop harbour-boat "$demo/harbour.cvp" 1280x720 40 320x180+560+380

photo=/usr/share/wallpapers/summer_1am/contents/images/1920x1080.jpg
if [ -f "$photo" ]; then
  convert "$photo" -colorspace Gray "$work/gray.png"
  convert "$work/gray.png" -blur 0x10 "$work/blur.png"
  convert "$work/blur.png" "$work/gray.png" -compose Minus_Src -composite -threshold 5% "$work/dark.png"
  convert -size 2560x1600 xc:black -fill white -draw "rectangle 1300,1100 2559,1340" \
    -draw "rectangle 0,1090 260,1170" "$work/band.png"
  convert "$work/dark.png" "$work/band.png" -compose Multiply -composite -morphology Dilate Disk:1 "$work/reeds.png"
  convert -size 2560x1600 xc:black -fill white -draw "rectangle 0,1068 2559,1599" \
    \( "$work/reeds.png" -negate \) -compose Multiply -composite -fill '#0000FF' -opaque white "$work/mask.png"
  printf '[Project]\nTitle=Summer dusk\n[Wave1]\nAmplitude=6\nCycles=30\nPhaseStep=6\nForward=1\nHorizontal=1\nVertical=1\nPerspective=1\n' \
    >"$work/waves.ini"
  "$cvtool" cvp make --picture "$photo" --mask "$work/mask.png" --ini "$work/waves.ini" -o "$work/dusk.cvp"
  crop dusk-reeds "$work/dusk.cvp" 1920x1080 40 320x180+1150+690
else
  echo "no $photo: install plasma-workspace-wallpapers for the photograph's crops" >&2
fi
