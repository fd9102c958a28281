#!/usr/bin/python3
"""A caller through the trial host as a board that waits for its door to
connect back: the host listens on a loopback port of its own for the call,
starts the bridge with --connect, and relays between the caller and the
door's connection, speaking telnet to the caller since the door's line has
none. A caller who hangs up reaches the door as a dropped carrier."""
import unittest

from caller_screen_test import field_shows
from drop_file_calls import DROP_FILES, bridged_host, call, save_an_entry


class DropFileConnect(unittest.TestCase):
    def test_each_drop_file_with_the_door_connecting_back(self):
        for kind in DROP_FILES:
            with self.subTest(drop_file=kind):
                host, entry, exitinfo = save_an_entry(self, kind, 'connect')
                self.assertEqual(exitinfo[:2], b'\x00\x96', 'a remote call at 38400')
                self.assertIn(entry.encode(), host.screen_log(1))
                host.close()

    def test_a_caller_who_hangs_up_drops_the_doors_carrier(self):
        host = bridged_host(self, 'door32', 'connect')
        before = host.door_file('pelnix.dat')
        caller = call(self, host)
        caller.type(b'half')
        caller.wait_for('the echo of half', field_shows('half'))
        caller.hang_up()
        host.wait_log(r'node 1: door ended with exit code 0$')
        host.wait_log(r'node 1: caller \S+ closed')
        self.assertTrue(host.screen_log(1).endswith(b'\xfe BUMMER! User hanged up on ya \x07\r\n'),
                        host.screen_log(1)[-60:])
        self.assertEqual(host.door_file('pelnix.dat'), before)


if __name__ == '__main__':
    unittest.main(verbosity=2)
