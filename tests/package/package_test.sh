#!/usr/bin/env bash
# Builds the Debian package with scripts/package and checks it as a user's system would see it:
# its contents and control fields, lintian, the programs unpacked into a temporary root (help,
# packing with the installed engine, thumbnails through the thumbnailer entry), the desktop
# entries and their icons, the AppStream metainfo, the XML files, the file types as
# shared-mime-info and GIO read them, the manual pages and the bash completions (and the
# installed fish ones).
#
# usage: package_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
SOURCE=$1
WORK=$2
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
OUT=$WORK/out
ROOT=$WORK/root
SCRATCH=$WORK/scratch
rm -rf "$ROOT" "$SCRATCH"
mkdir -p "$SCRATCH/tmp"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...: the command must succeed
  local what=$1
  shift
  if ! "$@"; then fail "$what"; fi
}

# ---- Build --------------------------------------------------------------------------------
start=$(date +%s)
if ! CV_PACKAGE_DIR=$OUT "$SOURCE/scripts/package" >"$WORK/package.log" 2>&1; then
  tail -n 40 "$WORK/package.log" >&2
  echo "FAIL: scripts/package" >&2
  exit 1
fi
echo "scripts/package took $(($(date +%s) - start)) s"
shopt -s nullglob
debs=("$OUT"/cvsaver_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb in $OUT, found ${#debs[@]}" >&2; exit 1; }
DEB=${debs[0]}
echo "package: $DEB ($(stat -c %s "$DEB") bytes)"

# ---- Control fields -------------------------------------------------------------------------
version=$(sed -n 's/^project(cvsaver VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = cvsaver ] || fail "Package field: $(field Package)"
[ -n "$version" ] && [ "$(field Version)" = "$version" ] || fail "Version $(field Version), project $version"
[ "$(field Section)" = x11 ] || fail "Section field: $(field Section)"
[[ $(field Maintainer) == *"<"*@*">" ]] || fail "Maintainer field: $(field Maintainer)"
# dpkg-shlibdeps found the libraries the programs link.
for lib in libqt6widgets6 libsdl2-mixer libturbojpeg0 libgif7 libspng0 libc6; do
  [[ $(field Depends) == *"$lib"* ]] || fail "Depends lacks $lib: $(field Depends)"
done
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long part"
[[ $(field Recommends) == *xdg-utils* ]] || fail "Recommends lacks xdg-utils: $(field Recommends)"
[[ $(field Recommends) == *qt6-translations-l10n* ]] || fail "Recommends lacks the toolkit's translations: $(field Recommends)"

# ---- Contents -------------------------------------------------------------------------------
dpkg-deb -c "$DEB" >"$WORK/contents.txt"
for path in \
    ./usr/bin/cvsaver ./usr/bin/cvtool ./usr/bin/cvstudio \
    ./usr/share/man/man1/cvsaver.1.gz ./usr/share/man/man1/cvtool.1.gz ./usr/share/man/man1/cvstudio.1.gz \
    ./usr/share/mime/packages/cvsaver.xml \
    ./usr/share/thumbnailers/cvsaver.thumbnailer \
    ./usr/share/applications/cvsaver.desktop ./usr/share/applications/cvstudio.desktop \
    ./usr/libexec/xscreensaver/cvsaver-demo \
    ./usr/share/xscreensaver/config/cvsaver-demo.xml \
    ./usr/share/applications/screensavers/cvsaver-demo.desktop ./usr/share/man/man1/cvsaver-demo.1.gz \
    ./usr/share/cvsaver/Demo.scr ./usr/share/cvsaver/translations/cvsaver_de.qm \
    ./usr/share/bash-completion/completions/cvtool ./usr/share/bash-completion/completions/cvsaver \
    ./usr/share/zsh/vendor-completions/_cvtool ./usr/share/zsh/vendor-completions/_cvsaver \
    ./usr/share/fish/vendor_completions.d/cvtool.fish ./usr/share/fish/vendor_completions.d/cvsaver.fish \
    ./usr/share/doc/cvsaver/copyright ./usr/share/doc/cvsaver/changelog.gz \
    ./usr/share/metainfo/org.example.cvsaver.cvstudio.metainfo.xml; do
  grep -q " $path\( \|$\)" "$WORK/contents.txt" || fail "the package lacks $path"
done
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/cvtool$' "$WORK/contents.txt" || fail "cvtool is not root-owned 0755"

# ---- lintian --------------------------------------------------------------------------------
echo "lintian:"
lintian --fail-on error --display-level ">=info" "$DEB" >"$WORK/lintian.txt" 2>&1 || fail "lintian reports errors"
cat "$WORK/lintian.txt"
grep -q '^E:' "$WORK/lintian.txt" && fail "lintian: errors listed"

# ---- The unpacked programs ------------------------------------------------------------------
dpkg-deb -x "$DEB" "$ROOT"
BIN=$ROOT/usr/bin
export TMPDIR=$SCRATCH/tmp
help=$("$BIN/cvtool" --help) || fail "cvtool --help"
[[ $help == *thumbnail* && $help == *pack* ]] || fail "cvtool --help lists no commands: $help"
# (Under pipefail a grep -q that stops reading early would fail the pipeline by chance, so
# the greps after a pipe read all of their input.)
"$BIN/cvsaver" --help | grep -- '--package' >/dev/null || fail "cvsaver --help"
# The packaged programs are release builds: nothing of a sanitizer runtime is in them.
# (cvtool names them as text to look for them, so the dynamic symbols are checked.)
for program in "$BIN/cvsaver" "$BIN/cvtool" "$ROOT/usr/libexec/xscreensaver/cvsaver-demo"; do
  if nm -D "$program" | grep -e ' __asan_init$' -e ' __ubsan_handle_' >/dev/null; then fail "$program is a sanitizer build"; fi
done
[ "$(stat -c %s "$BIN/cvsaver")" -lt 8000000 ] || fail "cvsaver is $(stat -c %s "$BIN/cvsaver") bytes"

# A fixture project made with the installed cvtool from a 640 x 400 picture.
convert -size 640x400 gradient:'#2040e0-#20c0e0' "$SCRATCH/lake.jpg"
check "cvtool cvp make" "$BIN/cvtool" cvp make --picture "$SCRATCH/lake.jpg" -o "$SCRATCH/lake.cvp" --title Lake
cp "$SCRATCH/lake.cvp" "$SCRATCH/project-without-extension"

# pack takes the installed engine beside cvtool by default.
printf '[General]\r\nProductName=Fixture\r\n[Advance]\r\nPreviewFile=lake.cvp\r\n' >"$SCRATCH/s.ini"
printf 'x' >"$SCRATCH/f.cvu"
check "cvtool pack with the installed engine" \
  "$BIN/cvtool" pack --settings "$SCRATCH/s.ini" --form "$SCRATCH/f.cvu" -o "$SCRATCH/fixture.scr" "$SCRATCH/lake.cvp"
cmp -s -n "$(stat -c %s "$BIN/cvsaver")" "$BIN/cvsaver" "$SCRATCH/fixture.scr" || fail "fixture.scr does not start with the installed cvsaver"
check "cvtool pack --package-only" \
  "$BIN/cvtool" pack --settings "$SCRATCH/s.ini" --form "$SCRATCH/f.cvu" --package-only -o "$SCRATCH/bare-package" "$SCRATCH/lake.cvp"

size_of() { identify -format '%w %h' "$1" 2>/dev/null; }
thumbnail_exec=$(sed -n 's/^Exec=//p' "$ROOT/usr/share/thumbnailers/cvsaver.thumbnailer")
[ -n "$thumbnail_exec" ] || fail "the thumbnailer has no Exec line"
# Each file through the thumbnailer entry as a file manager runs it: %s size, %i input, %o output.
# At 64 pixels the project's stored 80 x 60 thumbnail is large enough and is taken.
for c in "lake.cvp 128 128 80" "lake.cvp 256 256 160" "fixture.scr 128 128 80" "bare-package 64 64 48" \
         "../root/usr/share/cvsaver/Demo.scr 256"; do
  read -r file size want_w want_h <<<"$c"
  out=$SCRATCH/thumb-$size-$(basename "$file").png
  command=${thumbnail_exec//%s/$size}
  command=${command//%i/$SCRATCH/$file}
  command=${command//%o/$out}
  if ! (PATH=$BIN:$PATH; eval "$command"); then
    fail "thumbnailer on $file"
    continue
  fi
  got=$(size_of "$out")
  if [ -n "${want_w:-}" ]; then
    [ "$got" = "$want_w $want_h" ] || fail "thumbnail of $file at $size: $got, wanted $want_w $want_h"
  else
    read -r w h <<<"$got"
    [ "$w" = "$size" ] || [ "$h" = "$size" ] || fail "thumbnail of $file at $size: $got"
  fi
  unset want_w want_h
done
# As a thumbnailing service runs it: TMPDIR a folder of the service's own, empty afterwards.
[ -z "$(ls -A "$SCRATCH/tmp")" ] || fail "left in the temporary folder: $(ls -A "$SCRATCH/tmp")"

# ---- Desktop entry, XML files, file types -----------------------------------------------------
for desktop in "$ROOT"/usr/share/applications/*.desktop; do
  check "desktop-file-validate $desktop" desktop-file-validate "$desktop"
done
# Every icon a desktop entry or a file type names is in the package's hicolor theme: a
# scalable SVG and a PNG of each size, of that size.
hicolor=$ROOT/usr/share/icons/hicolor
icons=$(sed -n 's/^Icon=//p' "$ROOT"/usr/share/applications/*.desktop;
        sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$ROOT/usr/share/mime/packages/cvsaver.xml")
for icon in cvstudio application-x-cvsaver-project application-x-cvsaver-screensaver; do
  grep -x "$icon" <<<"$icons" >/dev/null || fail "no desktop entry or file type uses the icon $icon"
done
for icon in $icons; do
  svg=$(ls "$hicolor"/scalable/*/"$icon".svg 2>/dev/null)
  [ -n "$svg" ] && xmllint --noout "$svg" || fail "no scalable icon $icon"
  for size in 16 22 24 32 48 64 128 256; do
    png=$(ls "$hicolor/${size}x$size"/*/"$icon".png 2>/dev/null)
    [ "$(size_of "$png")" = "$size $size" ] || fail "icon $icon at $size px: '$png' is $(size_of "$png")"
  done
done

# What software centres read: valid to appstreamcli's strictest reading (offline: the
# screenshots' addresses are where docs/images is to be published, so only their names are
# checked, against docs/images), for the program and version of this package.
metainfo=$ROOT/usr/share/metainfo/org.example.cvsaver.cvstudio.metainfo.xml
echo "appstreamcli:"
appstreamcli validate --pedantic --no-net --no-color "$metainfo" || fail "appstreamcli validate --pedantic"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\">" "$metainfo" \
  || fail "the metainfo has no release $version"
launchable=$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")
[ -f "$ROOT/usr/share/applications/$launchable" ] || fail "the metainfo launches '$launchable', not in the package"
shots=$(sed -n 's/.*<image[^>]*>.*\/\([^/<]*\)<\/image>.*/\1/p' "$metainfo")
[ -n "$shots" ] || fail "the metainfo has no screenshots"
for shot in $shots; do
  [ -f "$SOURCE/docs/images/$shot" ] || fail "screenshot $shot is not in docs/images"
done
desktop_types=$(sed -n 's/^MimeType=//p' "$ROOT/usr/share/applications/cvstudio.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's/.*<mediatype>\(.*\)<\/mediatype>.*/\1/p' "$metainfo" | sort)
[ "$desktop_types" = "$metainfo_types" ] || fail "the metainfo provides $metainfo_types, cvstudio opens $desktop_types"

grep -q '^Exec=cvsaver --package %f /C$' "$ROOT/usr/share/applications/cvsaver.desktop" || fail "desktop Exec line"
grep -q '^MimeType=.*application/x-cvsaver-screensaver;' "$ROOT/usr/share/applications/cvsaver.desktop" \
  || fail "desktop MimeType line"
for xml in "$ROOT/usr/share/mime/packages/cvsaver.xml" "$ROOT/usr/share/xscreensaver/config/cvsaver-demo.xml"; do
  check "xmllint $xml" xmllint --noout "$xml"
done
grep -q '<screensaver name="cvsaver-demo" _label="Demo Waters">' \
  "$ROOT/usr/share/xscreensaver/config/cvsaver-demo.xml" || fail "the demo's description does not name cvsaver-demo"
# The demo's pictures are water projects: its description and its theme say so.
grep -q '^Demo Waters: a slideshow of pictures with animated water\.$' \
  "$ROOT/usr/share/xscreensaver/config/cvsaver-demo.xml" || fail "the demo's description does not promise its water"
# xfce4-screensaver and mate-screensaver run a theme's program only from their fixed folders.
theme=$ROOT/usr/share/applications/screensavers/cvsaver-demo.desktop
grep -qx 'Exec=/usr/libexec/xscreensaver/cvsaver-demo --root' "$theme" || fail "the demo theme's Exec line"
grep -qx 'Comment=Demo Waters: a slideshow of pictures with animated water.*' "$theme" || fail "the demo theme's Comment"
check "desktop-file-validate $theme" desktop-file-validate "$theme"

# The types as a desktop sees them: update-mime-database over the package's file (as the
# shared-mime-info trigger does), then GIO's guess for files by name and by content.
mkdir -p "$SCRATCH/data/mime/packages" "$SCRATCH/home-data"
cp "$ROOT/usr/share/mime/packages/cvsaver.xml" "$SCRATCH/data/mime/packages/"
cp /usr/share/mime/packages/freedesktop.org.xml "$SCRATCH/data/mime/packages/"
mime_log=$(XDG_DATA_DIRS=$SCRATCH/data update-mime-database "$SCRATCH/data/mime" 2>&1) || fail "update-mime-database"
[ -z "$mime_log" ] || fail "update-mime-database: $mime_log"
# A Windows screensaver is a PE program named .scr too, with no content package: not ours.
{ printf 'MZ\220\0\3\0\0\0\4\0\0\0\377\377\0\0'; head -c 8192 /dev/zero; } >"$SCRATCH/windows.scr"
for c in "lake.cvp application/x-cvsaver-project" \
         "windows.scr application/x-ms-dos-executable" \
         "../root/usr/share/cvsaver/Demo.scr application/x-cvsaver-screensaver" \
         "project-without-extension application/x-cvsaver-project" \
         "fixture.scr application/x-cvsaver-screensaver" \
         "bare-package application/x-cvsaver-package"; do
  read -r file want <<<"$c"
  got=$(XDG_DATA_DIRS=$SCRATCH/data XDG_DATA_HOME=$SCRATCH/home-data \
        gio info -a standard::content-type "$SCRATCH/$file" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$want" ] || fail "$file is $got, wanted $want"
done

# ---- Manual pages ---------------------------------------------------------------------------
for page in "$ROOT"/usr/share/man/man1/cvsaver.1.gz "$ROOT"/usr/share/man/man1/cvtool.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
  [ -z "$warnings" ] || fail "man warnings for $page: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep '^NAME' >/dev/null || fail "$page renders no NAME"
done
# XScreenSaver's Documentation button runs "man cvsaver-demo": the engine's page.
[ "$(readlink "$ROOT/usr/share/man/man1/cvsaver-demo.1.gz")" = cvsaver.1.gz ] || fail "man cvsaver-demo is no link to cvsaver(1)"

# ---- Bash completion ------------------------------------------------------------------------
complete_words() {  # complete_words COMPLETION-FILE WORD...: what TAB offers after the words
  PATH=$BIN:$PATH bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    complete -p "$1" >/dev/null
    func=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' sh "$@"
}
completions=$ROOT/usr/share/bash-completion/completions
[ "$(complete_words "$completions/cvtool" cvtool thu)" = thumbnail ] || fail "cvtool thu<TAB>"
complete_words "$completions/cvtool" cvtool pack --eng | grep -x -- --engine >/dev/null || fail "cvtool pack --eng<TAB>"
complete_words "$completions/cvtool" cvtool thumbnail -s "" | grep -x 256 >/dev/null || fail "cvtool thumbnail -s <TAB>"
complete_words "$completions/cvsaver" cvsaver --ord | grep -x -- --order >/dev/null || fail "cvsaver --ord<TAB>"
complete_words "$completions/cvsaver" cvsaver --order "" | grep -x favorites >/dev/null || fail "cvsaver --order <TAB>"
complete_words "$completions/cvsaver" cvsaver /S | grep -x /S >/dev/null || fail "cvsaver /S<TAB>"
complete_words "$completions/cvsaver" cvsaver --ro | grep -x -- --root >/dev/null || fail "cvsaver --ro<TAB>"
complete_words "$completions/cvsaver" cvsaver --ver | grep -x -- --verbose >/dev/null || fail "cvsaver --ver<TAB>"
[ "$(complete_words "$completions/cvtool" cvtool ins)" = install ] || fail "cvtool ins<TAB>"
complete_words "$completions/cvtool" cvtool install --un | grep -x -- --uninstall >/dev/null || fail "cvtool install --un<TAB>"
complete_words "$completions/cvtool" cvtool install -- | grep -x -- --root >/dev/null && fail "cvtool install --<TAB> offers the screensaver's --root"
# fish reads the installed file from its vendor folder by itself (the test suite runs every
# shell on more command lines from the source tree).
if command -v fish >/dev/null; then
  fish_words() {  # fish_words COMMAND-LINE: what TAB offers after it
    # Not --no-config: that also leaves out the search of the vendor folders.
    PATH=$BIN:$PATH XDG_DATA_DIRS=$ROOT/usr/share HOME=$SCRATCH XDG_CONFIG_HOME=$SCRATCH/config \
      fish -c 'complete -C $argv[1]' "$1" | cut -f1
  }
  fish_words "cvtool thu" | grep -x thumbnail >/dev/null || fail "fish: cvtool thu<TAB>"
  fish_words "cvsaver --ver" | grep -x -- --version >/dev/null || fail "fish: cvsaver --ver<TAB>"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "package checks passed"
