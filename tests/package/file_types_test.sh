#!/usr/bin/env bash
# The file types of data/cvsaver.xml as a desktop reads them (update-mime-database into a
# private data folder, then GIO's guess by name and content): the generated demo screensaver
# is a screensaver, and a Windows program named .scr is not, though the names match.
#
# usage: file_types_test.sh SOURCE_DIR DEMO_SCR WORK_DIR
set -euo pipefail
SOURCE=$1
DEMO=$2
WORK=$3
for tool in update-mime-database gio; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (shared-mime-info, libglib2.0-bin)"
    exit 0
  fi
done
rm -rf "$WORK"
mkdir -p "$WORK/data/mime/packages" "$WORK/home"
cp "$SOURCE/data/cvsaver.xml" /usr/share/mime/packages/freedesktop.org.xml "$WORK/data/mime/packages/"
log=$(XDG_DATA_DIRS=$WORK/data update-mime-database "$WORK/data/mime" 2>&1)
[ -z "$log" ] || { echo "FAIL: update-mime-database: $log"; exit 1; }

cp "$DEMO" "$WORK/Ocean.scr"
# A PE program's start (the MZ header) with no content package after it.
{ printf 'MZ\220\0\3\0\0\0\4\0\0\0\377\377\0\0'; head -c 8192 /dev/zero; } >"$WORK/Windows.scr"
failures=0
for c in "Ocean.scr application/x-cvsaver-screensaver" "Windows.scr application/x-ms-dos-executable"; do
  read -r file want <<<"$c"
  got=$(XDG_DATA_DIRS=$WORK/data XDG_DATA_HOME=$WORK/home \
        gio info -a standard::content-type "$WORK/$file" | sed -n 's/^ *standard::content-type: //p')
  if [ "$got" != "$want" ]; then
    echo "FAIL: $file is $got, wanted $want"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "file types as expected"
