#!/usr/bin/python3
"""Three boards share the wall through a real mailer and tosser on
127.0.0.1: a line saved with the door on the first board and one on the
third reach every wall exactly once, after the lines saved there, through
the board in the middle; once they have, a further round of cycles moves
nothing. The same packet tossed twice and a ring of links, where every
message comes back round, add no line to any wall."""
import os
import shutil
import statistics
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftn_lab import Lab, engine_missing  # noqa: E402

# Rounds of every board's cycle: a line needs one round per hop at most.
ROUNDS = 3
DEMO_WALL_END = 'Hello from the other side of the line'


class ThreeBoards(unittest.TestCase):
    def start_lab(self, ring=False):
        lab = Lab(3, ring=ring)
        self.addCleanup(lab.close)
        lab.start()
        # The first export marks each wall's end; the demo's old lines stay home.
        lab.round()
        return lab

    def converge(self, lab):
        """ROUNDS rounds; each board's cycle as a list of its steps."""
        return [lab.cycle(b) for _ in range(ROUNDS) for b in lab.boards]

    def assert_walls(self, lab, a_line, c_line):
        a, b, c = lab.boards
        expected = {a.name: [a_line, c_line], b.name: [a_line, c_line], c.name: [c_line, a_line]}
        for board in lab.boards:
            with self.subTest(board=board.name):
                wall = board.wall()
                end = wall.index(DEMO_WALL_END)
                self.assertEqual(wall[end + 1:], expected[board.name])

    def test_lines_saved_on_two_boards_reach_all_three_walls_once(self):
        lab = self.start_lab()
        a, b, c = lab.boards
        a.save('Greetings from board a \xb0\xb1\xb2')
        c.save('And from board c')
        cycles = self.converge(lab)
        self.assert_walls(lab, 'Greetings from board a \xb0\xb1\xb2', 'And from board c')
        self.assertEqual(lab.spooled(), [])
        # a's line reached c through b, whose tosser forwarded it.
        at_c = b''
        for name in c.area_messages():
            with open(c.path('msg/pelnix', name), 'rb') as f:
                at_c += f.read()
        self.assertIn(b'PATH: 99/1 2 3', at_c)
        with open(os.path.join(b.door, 'pelnix.log'), 'rb') as f:
            self.assertIn(b'\t99:99/1.1\t0\timported\tBoard a\tGreetings from board a', f.read())

        held = lab.snapshot()
        again = lab.round()
        self.assertEqual(lab.snapshot(), held)
        self.assertEqual(lab.spooled(), [])
        for name, r, _ in again:
            if name in ('export', 'import'):
                self.assertEqual(r.stdout, b'', f'{name}: {r.stdout!r}')
        report(cycles)

    def test_the_same_packet_twice_adds_nothing(self):
        lab = self.start_lab()
        a, b, c = lab.boards
        a.save('Only once, please')
        exported = a.net('export')
        self.assertEqual(exported.returncode, 0, exported.stderr)
        packet = exported.stdout.decode().split(' exported to ')[1].strip()
        copy = os.path.join(lab.dir, 'copy.pkt')
        shutil.copyfile(packet, copy)
        self.converge(lab)
        held = lab.snapshot()
        bad_before = len(a.bad_messages())

        shutil.copyfile(copy, os.path.join(a.path('inbound'), 'f0f0f0f0.pkt'))
        self.converge(lab)
        walls = [board.wall() for board in lab.boards]
        self.assertEqual(walls, [h[0] for h in held])
        for wall in walls:
            self.assertEqual(wall.count('Only once, please'), 1)
        # a's tosser took the second copy for a duplicate and kept it in BAD.
        self.assertEqual(len(a.bad_messages()), bad_before + 1)
        self.assertEqual([board.area_messages() for board in lab.boards], [h[1] for h in held])
        self.assertEqual(lab.spooled(), [])

    def test_a_ring_of_links_brings_no_line_back_twice(self):
        lab = self.start_lab(ring=True)
        a, b, c = lab.boards
        a.save('Round the ring')
        c.save('And the other way')
        self.converge(lab)
        for board in lab.boards:
            with self.subTest(board=board.name):
                wall = board.wall()
                self.assertEqual(wall.count('Round the ring'), 1)
                self.assertEqual(wall.count('And the other way'), 1)
        for board, own in ((a, 'Round the ring'), (c, 'And the other way')):
            wall = board.wall()
            self.assertEqual(wall[wall.index(DEMO_WALL_END) + 1], own)
        held = lab.snapshot()
        lab.round()
        self.assertEqual(lab.snapshot(), held)
        self.assertEqual(lab.spooled(), [])


def report(cycles):
    """The time a board's cycle and each kind of step took, for the record;
    never a pass or fail. A line takes one cycle per hop on demand."""
    kinds = {}
    for steps in cycles:
        for name, _, seconds in steps:
            kinds.setdefault(name, []).append(seconds * 1000)
    whole = [sum(seconds for _, _, seconds in steps) * 1000 for steps in cycles]
    line = ', '.join(f'{name} {statistics.median(ms):.0f} ms' for name, ms in kinds.items())
    print(f'\none cycle (a hop): median {statistics.median(whole):.0f} ms, '
          f'{min(whole):.0f} to {max(whole):.0f} ms over {len(whole)} cycles; '
          f'median per step: {line}', file=sys.stderr)


if __name__ == '__main__':
    missing = engine_missing()
    if missing:
        print('skipped:', missing)
        sys.exit(77)
    unittest.main(verbosity=2)
