#!/usr/bin/python3
"""The trial host with --recent and the demo's template: after a call that
saves an entry, the recent wall runs and writes the door's own pelnix.ans,
so the next caller sees the newest entries below the entry field; with
neither the draw nor the recent wall left running once the host stops."""
import os
import unittest

from telnet_harness import SOURCE, TelnetCaller, TrialHost

TEMPLATE = os.path.join(SOURCE, 'demo', 'pelnix.tpl')
SAVING = 'SaViNG youR PeLNiX'
NEWEST_ROW, NEWEST_COLUMN = 9, 8  # the first of the template's five lines


class RecentWall(unittest.TestCase):
    def test_the_next_caller_sees_the_entry_saved_before(self):
        host = TrialHost(files={'pelnix.dat': b'the first entry\r\n'},
                         args=['--recent', TEMPLATE])
        self.addCleanup(host.close)
        caller = TelnetCaller(host.port)
        self.addCleanup(caller.close)
        caller.wait_for('the entry field', lambda c: c.cursor() == (5, 10))
        self.assertFalse(caller.shows('Newest on the wall'), 'no recent wall before a call')
        caller.type(b'hello wall\r')
        caller.wait_for('the saving message', lambda c: c.shows(SAVING))
        caller.wait_closed()

        host.wait_log(r'recent wall started \(pid \d+\) after the call on node 1$')
        host.wait_log(r'recent wall ended with exit code 0$')
        screen = host.door_file('pelnix.ans')
        self.assertIn(b'\x1b[0;37mhello wall' + b' ' * 56 + b'\r\n', screen)
        self.assertIn(b'\x1b[0;37mthe first entry' + b' ' * 51 + b'\r\n', screen)
        with open(os.path.join(host.work_dir, 'picker.log')) as log:
            self.assertIn('--- recent wall after the call on node 1', log.read())

        second = TelnetCaller(host.port)
        self.addCleanup(second.close)
        # The field is drawn once the whole screen is out.
        second.wait_for('the newest entries and the field',
                        lambda c: c.shows('Newest on the wall') and c.cursor() == (5, 10))
        self.assertEqual(second.text(NEWEST_ROW, NEWEST_COLUMN, 10), 'hello wall', second.dump())
        self.assertEqual(second.text(NEWEST_ROW + 1, NEWEST_COLUMN, 15), 'the first entry')


if __name__ == '__main__':
    unittest.main()
