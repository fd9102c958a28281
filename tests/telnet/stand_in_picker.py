#!/usr/bin/python3
"""A stand-in for the picker in the trial host's own tests: it appends one
line per run to picker-runs in its working directory (the door directory),
and marks a run that began while another was still going as an overlap.
With STAND_IN_PICKER_HOLD naming a FIFO, each run holds until the test
opens the FIFO and closes it again, so a test decides when a run ends."""
import os
import sys

busy = 'picker-busy'
try:
    os.close(os.open(busy, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
    overlap = False
except FileExistsError:
    overlap = True
print('stand-in picker running in', os.getcwd(), file=sys.stderr)
hold = os.environ.get('STAND_IN_PICKER_HOLD')
if hold:
    with open(hold, 'rb') as fifo:  # opens once the test opens its end
        fifo.read()  # and ends when the test closes it
with open('picker-runs', 'a') as runs:
    runs.write('overlap\n' if overlap else 'alone\n')
if not overlap:
    os.unlink(busy)
