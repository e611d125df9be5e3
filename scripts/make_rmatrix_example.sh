#!/bin/bash
# Rebuilds the shipped 12C(p,g)13N R-matrix example (data/examples/c12pg_rmatrix.trm) and the
# pictures of its help page (data/help/images/rmatrix_*.png) with the headless driver, exactly
# as the help page walks through it, and prints the grid of the S-factor run, the fit's log and
# the rates of the S-factor handed to the rate window (the numbers the help page quotes).
# Usage: scripts/make_rmatrix_example.sh [BUILD_DIR]   (default: build)
# The pictures are made on the offscreen platform unless QT_QPA_PLATFORM says otherwise, e.g.
#   xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb scripts/make_rmatrix_example.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BATCH="${1:-build}/src/app/tarvena-batch"
export LC_ALL=C QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
DATA="$PWD/data/examples/c12pg_rolfs1974.dat"
IMAGES="$PWD/data/help/images"
DOC="$PWD/data/examples/c12pg_rmatrix.trm"

# The 3/2- resonance at 1.56 MeV belongs to another entrance channel (l = 1): the points above
# 1 MeV get a star in the "Selection" column and stay out of the fit.
stars=()
row=2
while read -r E _; do
  if awk -v e="$E" 'BEGIN { exit !(e > 1.0) }'; then stars+=(--cell "Spreadsheet1[$row,5]=*"); fi
  row=$((row + 1))
done < <(tail -n +2 "$DATA")

"$BATCH" --window frmRmat \
  --answer "$DATA" --answer import --click mnuFileImport \
  --set "Text1(0)=0" --set "Text1(1)=1" --set "Text1(2)=1" --set "Text1(3)=1" --set "Text1(4)=1" \
  --set "Text1(5)=-1.9435" --set "Text1(6)=5" \
  --cell "Spreadsheet2[1,2]=1" --cell "Spreadsheet2[1,4]=-0.35" \
  --cell "Spreadsheet2[4,1]=0.42" --cell "Spreadsheet2[4,2]=-0.035" --cell "Spreadsheet2[4,3]=5E-7" \
  --set "Option1(0)=1" --click Command1 --screenshot "$IMAGES/rmatrix_observed.png" \
  --window frmRmatdata "${stars[@]}" --selection "Spreadsheet1=58:58,5" \
  --screenshot "$IMAGES/rmatrix_data.png" \
  --window frmRmat --set "Option1(4)=1" \
  --dblclick "Spreadsheet2[4,1]" --dblclick "Spreadsheet2[4,2]" --dblclick "Spreadsheet2[4,3]" \
  --dblclick "Spreadsheet2[1,4]" \
  --click Command1 --screenshot "$IMAGES/rmatrix_fit.png" \
  --window frmrmatmini --screenshot "$IMAGES/rmatrix_log.png" \
  --window frmRmat --answer "$DOC" --click mnuFileSaveAs \
  --set "Option1(3)=1" --set "Text3(0)=0.01" --set "Text3(1)=1.0" --set "Text3(2)=0.01" \
  --click Command1 --screenshot "$IMAGES/rmatrix_grid.png" --print Spreadsheet2 \
  --window frmrmatmini --print Text1 \
  --window frmRmat --click Command4 \
  --window frmRate --set "SSTab1=2" --print Combo1 --click "Command4(0)" \
  --screenshot "$IMAGES/rmatrix_rate.png" --print Spreadsheet3
