#!/usr/bin/python3
"""Two telnet callers on the trial host at the same time: each gets a node
of its own and its own screen, both entries land whole in the one entries
file, and each node's local screen shows its own caller's call."""
import unittest

from caller_screen_test import SAVING, art_then_field, farewell, field_shows, message_at
from telnet_harness import TelnetCaller, TrialHost


class TwoCallers(unittest.TestCase):
    def test_two_callers_at_once_each_save_on_their_own_node(self):
        host = TrialHost()
        self.addCleanup(host.close)
        before = host.door_file('pelnix.dat')
        first = TelnetCaller(host.port)
        self.addCleanup(first.close)
        first.wait_for('the entry field', art_then_field)
        second = TelnetCaller(host.port)
        self.addCleanup(second.close)
        second.wait_for('the entry field', art_then_field)
        host.wait_log(r'node 1: caller \S+ connected')
        host.wait_log(r'node 2: caller \S+ connected')

        first.type(b'first caller')
        second.type(b'second caller')
        first.wait_for('its own echo', field_shows('first caller'))
        second.wait_for('its own echo', field_shows('second caller'))
        # The second saves while the first still types, then the first saves.
        second.type(b'\r')
        second.wait_for('the saving message', message_at(SAVING, 16, 30))
        first.type(b'!\r')
        first.wait_for('the saving message', message_at(SAVING, 16, 30))
        for caller in (first, second):
            caller.wait_for('the farewell', farewell)
            caller.wait_closed()

        self.assertEqual(host.door_file('pelnix.dat'),
                         before + b'second caller\r\nfirst caller!\r\n')
        self.assertIn(b'first caller!', host.screen_log(1))
        self.assertNotIn(b'second caller', host.screen_log(1))
        self.assertIn(b'second caller', host.screen_log(2))
        for node in (1, 2):
            host.wait_log(rf'node {node}: door ended with exit code 0$')
            self.assertTrue(host.wait_picker_after(node).string.endswith(
                'picker ended with exit code 0'))


if __name__ == '__main__':
    unittest.main(verbosity=2)
