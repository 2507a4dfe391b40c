#!/usr/bin/env bash
# Starts the desktop program on a virtual X screen and saves a picture of one of its windows.
# Usage: scripts/screenshot.sh [main|about|feedback|language|preview] [output.png]
#   main      the main window (default; saved to docs/screenshot.png)
#   about     the About box, opened from Help > About..., with its rain running
#             (saved to docs/about.png)
#   feedback  the feedback dialog, opened from Help > Send Feedback..., with a mood chosen and a
#             text typed (saved to docs/feedback.png)
#   language  the language dialog, opened from Help > Language..., with its list dropped down
#             (saved to docs/language.png)
#   preview   the preview of a split of a folder of holiday photos, opened from File > Preview...
#             (saved to docs/preview.png)
# PLARION names the program to start (default build/bin/plarion, built first when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
program=${PLARION:-build/bin/plarion}
window=${1:-main}
case $window in
  main) output=${2:-docs/screenshot.png} ;;
  about) output=${2:-docs/about.png} ;;
  feedback) output=${2:-docs/feedback.png} ;;
  language) output=${2:-docs/language.png} ;;
  preview) output=${2:-docs/preview.png} ;;
  *) echo "usage: scripts/screenshot.sh [main|about|feedback|language|preview] [output.png]" >&2; exit 2 ;;
esac
[ -x "$program" ] || bash scripts/build.sh
for tool in xvfb-run import xdotool; do
  command -v $tool >/dev/null ||
    { echo "screenshot.sh needs xvfb-run, ImageMagick and xdotool: run scripts/install-deps.sh" >&2; exit 1; }
done

# Runs inside the virtual screen: start, wait for the window, let it paint, take it, stop.
inside='
  program=$1 output=$2 window=$3 title="KESTRIX - Plarion"
  QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  trap "kill $pid" EXIT
  wait_for() {
    for _ in $(seq 100); do
      xdotool search --name "$1" >/dev/null 2>&1 && { sleep 1; return; }
      sleep 0.1
    done
    echo "no window named $1 appeared" >&2
    exit 1
  }
  wait_for "$title"
  if [ "$window" = main ]; then
    import -window "$title" "$output"
    exit
  fi
  main=$(xdotool search --name "$title" | head -1)
  if [ "$window" = preview ]; then
    # A folder of photos, and the two folder fields filled as a person would type them.
    photos=/tmp/plarion-screenshot
    rm -rf "$photos" && mkdir "$photos"
    trap "kill $pid; rm -rf $photos" EXIT
    mkdir "$photos/Holiday 2026"
    for i in $(seq -w 1 40); do
      head -c $((10#$i * 150000)) /dev/zero >"$photos/Holiday 2026/IMG_20$i.jpg"
    done
    for field in "36 Holiday 2026" "65 DVD"; do
      set -- $field
      xdotool mousemove --window "$main" 250 "$1" click --repeat 3 1
      xdotool type --delay 5 "$photos/${field#* }"
    done
    # By Size at 10 MB. File is the first menu of the bar; Preview... is its first item.
    xdotool mousemove --window "$main" 180 205 click 1
    xdotool mousemove --window "$main" 15 8 click 1
    sleep 0.5
    xdotool mousemove --window "$main" 60 27 click 1
    wait_for "^Preview$"
    import -window "Preview" "$output"
    exit
  fi
  # Help is the second menu of the bar; its items are chosen by their access keys.
  xdotool mousemove --window "$main" 45 10 click 1
  sleep 0.5
  if [ "$window" = language ]; then
    # Language... is the second item that can be chosen (Update Notifications is greyed at first).
    xdotool key Down Down Return
    wait_for "^Language$"
    dialog=$(xdotool search --name "^Language$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove --window "$dialog" 500 20 click 1
    sleep 1
    # The dropped-down list is a window of its own over the dialog: the screen is taken, cut to it.
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
    exit
  fi
  if [ "$window" = about ]; then
    xdotool key a
    wait_for "^About Plarion$"
    import -window "About Plarion" "$output"
    exit
  fi
  xdotool key f
  wait_for "^Plarion feedback$"
  dialog=$(xdotool search --name "^Plarion feedback$" | head -1)
  xdotool mousemove --window "$dialog" 100 24 click 1
  xdotool mousemove --window "$dialog" 260 160 click 1
  xdotool type --delay 20 "Splits my camera folder by month in seconds."
  sleep 0.5
  import -window "Plarion feedback" "$output"
'
xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
  bash -c "$inside" screenshot "$program" "$output" "$window"
echo "Saved $output"
