#!/usr/bin/env bash
# scripts/run without a display, twice on one program folder: each run takes its screenshot and
# ends the station with status 0; the second keeps what the site changed in the folder and
# brings no placeholder files.
set -euo pipefail
root="$KP_SOURCE_DIR"
station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
shot="$root/build/Kerfpilot-screenshot.png"

run_headless() {
  rm -f "$shot"
  env -u DISPLAY -u WAYLAND_DISPLAY KP_STATION_DIR="$station" "$root/scripts/run" > /dev/null
  [ -s "$shot" ] || { echo "no screenshot"; exit 1; }
  [ "$(stat -c %s "$station/printinfo.ini")" -eq 24 ] || { echo "the exit did not save"; exit 1; }
}

run_headless
# A fresh folder gets the site's own folders, so that the first plan can be made.
[ -d "$station/NCData" ] && [ -d "$station/log" ] || { echo "no NCData or log folder"; exit 1; }
[ -f "$station/ini/opcprefix.txt" ] || { echo "no shipped default"; exit 1; }
echo "site prefix" > "$station/ini/opcprefix.txt"
echo "kept" > "$station/log/site.log"
run_headless
[ "$(cat "$station/ini/opcprefix.txt")" = "site prefix" ] || { echo "site edit lost"; exit 1; }
[ "$(cat "$station/log/site.log")" = "kept" ] || { echo "log lost"; exit 1; }
if find "$station" -name .keep | grep -q .; then echo "placeholder files"; exit 1; fi

# The training run against S7200Sim: the station links to it, and afterwards the site's PLC
# address is as it was and the simulator is gone.
rm -f "$shot"
env -u DISPLAY -u WAYLAND_DISPLAY KP_STATION_DIR="$station" "$root/scripts/run" machine > /dev/null
[ -s "$shot" ] || { echo "no screenshot of the machine run"; exit 1; }
[ "$(cat "$station/ini/opcprefix.txt")" = "site prefix" ] || { echo "PLC address left changed"; exit 1; }
[ ! -e "$station/ini/plcport.txt" ] || { echo "plcport.txt left behind"; exit 1; }
if (exec 3<> /dev/tcp/127.0.0.1/10102) 2> /dev/null; then echo "S7200Sim still runs"; exit 1; fi
echo "ok"
