#!/bin/bash
# Rebuilds the shipped 12C(p,g)13N rate document of the R-matrix example
# (data/examples/c12pg_rmatrix_rate.ttp) with the headless driver: the R-matrix example is opened,
# its S-factor computed at 0.02-1 MeV in steps of 0.01 MeV, "Compute rate" hands the curve to the
# rate window, and the rate window saves it as a rate document. A network entry of its rate:
#   tarvena rate data/examples/c12pg_rmatrix_rate.ttp --method non-resonant --format reaclib --q 1.9435
# Usage: scripts/make_rmatrix_rate_example.sh [BUILD_DIR [DOCUMENT]]   (default: build and the
# shipped document)
set -euo pipefail
cd "$(dirname "$0")/.."
BATCH="${1:-build}/src/app/tarvena-batch"
export LC_ALL=C QT_QPA_PLATFORM=offscreen
SOURCE="$PWD/data/examples/c12pg_rmatrix.trm"
DOC="${2:-$PWD/data/examples/c12pg_rmatrix_rate.ttp}"

"$BATCH" --window frmRmat --answer "$SOURCE" --click mnuFileOpen \
  --set "Option1(3)=1" --set "Text3(0)=0.02" --set "Text3(1)=1" --set "Text3(2)=0.01" \
  --click Command1 --click Command4 \
  --window frmRate --answer "$DOC" --click mnuFileSaveAs
