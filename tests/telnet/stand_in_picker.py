#!/usr/bin/python3
"""A stand-in for the picker in the trial host's own tests: it appends one
line per run to picker-runs in its working directory (the door directory),
and marks a run that began while another was still going as an overlap."""
import os
import sys
import time

busy = 'picker-busy'
try:
    os.close(os.open(busy, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
    overlap = False
except FileExistsError:
    overlap = True
print('stand-in picker running in', os.getcwd(), file=sys.stderr)
time.sleep(float(os.environ.get('STAND_IN_PICKER_SECONDS', '0')))
with open('picker-runs', 'a') as runs:
    runs.write('overlap\n' if overlap else 'alone\n')
if not overlap:
    os.unlink(busy)
