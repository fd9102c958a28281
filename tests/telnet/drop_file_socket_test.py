#!/usr/bin/python3
"""A caller through the trial host as a board that writes a drop file and
leaves the caller's socket open for its door: with DOOR32.SYS the bridge
finds the socket's handle in the file, with DOOR.SYS and DORINFO1.DEF the
host names it with --handle. The door's local screen is the node's screen
log, as without a drop file."""
import unittest

from drop_file_calls import DROP_FILES, save_an_entry


class DropFileSocket(unittest.TestCase):
    def test_each_drop_file_with_the_socket_handed_over(self):
        for kind in DROP_FILES:
            with self.subTest(drop_file=kind):
                host, entry, exitinfo = save_an_entry(self, kind, 'socket')
                self.assertEqual(exitinfo[:2], b'\x00\x96', 'a remote call at 38400')
                self.assertIn(entry.encode(), host.screen_log(1))
                host.close()


if __name__ == '__main__':
    unittest.main(verbosity=2)
