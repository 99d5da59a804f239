#!/bin/bash
# run_grid_lines.sh <make_grid_line> <quelmar-run> <check_grid_line.py> <work folder>: the table of
# lines drawn on grids, each computed by quelmar-run ("/R") in a folder of its own, then checked.
set -e
make=$1 run=$2 check=$3 work=$4
rm -rf "$work"
# row <name> <kind> <shape> <along mm> <across mm> [<edge lines 0|1>]: three frequencies from 0.5
# to 5 GHz, no edge lines unless asked
row() {
  mkdir -p "$work/$1"
  "$make" "$work/$1/line.kvx" "$2" "$3" "$4" "$5" "${6:-0}" 3
  "$run" --threads=2 "$work/$1/line.kvx" /R > "$work/$1/log.txt" 2>&1 || { cat "$work/$1/log.txt"; exit 1; }
}
row stripline_0.5x0.05 stripline polygon 0.5 0.05
row stripline_0.4x0.1 stripline polygon 0.4 0.1
row stripline_0.333x0.1 stripline polygon 0.333333 0.1
row stripline_0.25x0.05 stripline polygon 0.25 0.05
row stripline_0.2x0.05 stripline polygon 0.2 0.05
# Cells of a 33rd of the box ask 41 modes: the 4 mm standards would get 16.4, rounded to 16, a
# spectrum 2.4 % short of their line's, and read eps_eff 0.54 % low; the suggestion takes 45 (18).
row stripline_rectangle_box33 stripline rectangle 0.303030303 0.05
row stripline_rectangle_box33_edges stripline rectangle 0.303030303 0.05 1
row stripline_freepolygon_box33 stripline freepolygon 0.303030303 0.05
row stripline_polygon_box33 stripline polygon 0.303030303 0.05
row microstrip_rectangle microstrip rectangle 0.25 0.05
row microstrip_polygon microstrip polygon 0.25 0.05
cd "$work"
status=0
/usr/bin/python3 "$check" 0.003 3.5 stripline_*/DeembYline.y2p || status=1
/usr/bin/python3 "$check" 0.01 microstrip_rectangle/DeembYline.y2p microstrip_polygon/DeembYline.y2p || status=1
exit $status
