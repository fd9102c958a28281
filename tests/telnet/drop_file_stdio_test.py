#!/usr/bin/python3
"""A caller through the trial host as a board that pumps its caller through
the door's standard input and output: the bridge's --stdio, so the door
makes a local call whose console is the caller. There is no local screen
to keep, and the host files say connect speed 0."""
import os
import unittest

from drop_file_calls import DROP_FILES, save_an_entry


class DropFileStdio(unittest.TestCase):
    def test_each_drop_file_with_the_caller_on_standard_input_and_output(self):
        for kind in DROP_FILES:
            with self.subTest(drop_file=kind):
                host, _, exitinfo = save_an_entry(self, kind, 'stdio')
                self.assertEqual(exitinfo[:2], b'\x00\x00', 'a local call')
                self.assertFalse(os.path.exists(os.path.join(host.work_dir, 'node1', 'screen.log')))
                host.wait_log(r"node 1: door started .*, its local screen is the caller's$")
                host.close()


if __name__ == '__main__':
    unittest.main(verbosity=2)
