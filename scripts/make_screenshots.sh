#!/bin/bash
# Remakes the pictures of README.md (docs/screenshots) with the headless driver, drawn on an X
# display of 1280 x 800 (Xvfb) so that every window has the size and the texts a user sees.
# Usage: scripts/make_screenshots.sh [BUILD_DIR]   (default: build; xvfb-run and xauth come with
# scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
BATCH="$PWD/${1:-build}/src/app/tarvena-batch"
OUT="$PWD/docs/screenshots"
DOC="$PWD/data/examples/n14pg_rate.ttp"

shoot() {
  xvfb-run -a -s "-screen 0 1280x800x24" env LC_ALL=C QT_QPA_PLATFORM=xcb "$BATCH" "$@"
}

shoot --window Demarrage --screenshot "$OUT/launcher.png"
# The rate window with the 14N(p,g)15O example: its data and fits, its rates, its rate chart.
shoot --window frmRate --answer "$DOC" --click mnuFileOpen \
  --set SSTab1=0 --screenshot "$OUT/rate_data.png" \
  --set SSTab1=2 --screenshot "$OUT/rate_rates.png" \
  --set SSTab1=3 --screenshot "$OUT/rate_chart.png"
# The data chart with logarithmic axes, exported as a 600 x 800 picture (File > Export data plot
# as...; the figure options' "logX scale" and "logY scale").
shoot --window frmRate --answer "$DOC" --click mnuFileOpen --click Command1 \
  --window frmOptionRate --set "Check1(0)=1" --set "Check1(1)=1" --click "Command1(1)" \
  --window frmRate --answer "$OUT/n14pg_chart.png" --click mnuFileExport
