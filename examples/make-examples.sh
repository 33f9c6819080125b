#!/bin/sh
# Rebuilds the sample data sets of this folder. The data files come from the
# project's data generator; the climate periods, the legend and the batch
# file are written here by hand. Run from anywhere; needs make-dataset.
set -eu
cd "$(dirname "$0")"
MAKE_DATASET=${MAKE_DATASET:-/work/shared/tools/make-dataset}

# A headed data set, a narrower and shorter second one for comparison, and a
# plain matrix without header.
"$MAKE_DATASET" --cols 30 --rows 400 --missing 0.02 --seed 7 --colsize 50 --units mg/l site1.asg
"$MAKE_DATASET" --cols 20 --rows 300 --seed 11 --colsize 50 --units mg/l site2.asg
"$MAKE_DATASET" --cols 25 --rows 200 --seed 3 --plain plain.kvr

# Climate periods over the 400 years of site1.asg. Fields: year BP, six
# numbers the strip does not use, then a number and the period's name.
cat > Climate.txt <<'END'
BPYear P PE JanT JulT PlantC ManureC Period
400 750 520 1.5 17.2 2.1 0.0 1 PreBoreal
330 760 530 1.8 17.5 2.3 0.0 2 Boreal
250 800 540 2.4 18.1 2.6 0.0 3 Late Atlantic
170 780 530 2.0 17.6 2.4 0.5 4 Sub Boreal
90 820 510 1.6 16.9 2.2 1.2 5 Sub Atlantic
END

# Five classes over the values of the sample data. Colours are 0x00BBGGRR as
# decimal numbers; the last class carries a label text.
printf '%s\n' \
  ' 5' \
  ' 1 0.00000 2.50000 16769200  ' \
  ' 2 2.50000 4.00000 49152  ' \
  ' 3 4.00000 5.00000 65535  ' \
  ' 4 5.00000 6.00000 33023  ' \
  ' 5 6.00000 7.00000 255  above 6 mg/l' > classes.leg

# Compares the two sites with the classes of classes.leg. The viewer runs
# a batch file named PelorinBatch.txt in its current folder; pelorin-render
# takes any name with --batch.
printf '%s\n' 2 site1.asg site2.asg 'Define legend' classes.leg 'Show graphs' > comparison-batch.txt

# Plays the depth-profile animation of the first site with the same classes
# (pelorin-render writes its frames and a video with --anim-frames and
# --anim-video).
printf '%s\n' 1 site1.asg 'Define legend' classes.leg 'Show animation' > anim-batch.txt
