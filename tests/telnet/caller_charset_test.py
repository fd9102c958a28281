#!/usr/bin/python3
"""A UTF-8 caller with the trial host's --caller-charset utf-8: the door's
CP437 screen (box drawing, the 0xFE in front of a line) reaches the caller's
terminal as UTF-8, and what the caller types in UTF-8 reaches the door as
CP437, a character CP437 lacks dropped, on the door's telnet line and on
its console through the bridge alike; the door itself, its local screen and
the entries file stay CP437. Without the option the caller gets the door's
bytes as they are."""
import unittest

from caller_screen_test import SAVING, farewell, message_at
from telnet_harness import TelnetCaller, TrialHost

FIELD_ROW, FIELD_COLUMN = 5, 10  # demo/pelnix.ctl
# A screen in CP437: a double-lined box round the title, a 0xFE bullet.
SCREEN = (b'\x1b[H\xc9' + b'\xcd' * 8 + b'\xbb\r\n'
          b'\xba Wall 1 \xba\r\n'
          b'\xc8' + b'\xcd' * 8 + b'\xbc\r\n'
          b'\xfe caf\x82 \xb0\xb1\xb2\r\n')
SHOWN = ['╔════════╗', '║ Wall 1 ║', '╚════════╝', '■ café ░▒▓']


def screen_and_field(caller):
    return (all(caller.text(row, 1, len(line)) == line for row, line in enumerate(SHOWN, 1))
            and caller.cursor() == (FIELD_ROW, FIELD_COLUMN))


class CallerCharset(unittest.TestCase):
    def host(self, *args):
        host = TrialHost(files={'pelnix.ans': SCREEN, 'pelnix.dat': b''}, args=args)
        self.addCleanup(host.close)
        return host

    def call(self, host):
        caller = TelnetCaller(host.port)
        self.addCleanup(caller.close)
        return caller

    def test_a_utf8_caller_sees_and_types_the_doors_characters(self):
        # The door's telnet line, then its console through the bridge, which
        # speaks no telnet.
        for handover in ((), ('--drop-file', 'door32', '--handover', 'stdio')):
            with self.subTest(handover=handover):
                self.utf8_call(handover)

    def utf8_call(self, handover):
        host = self.host('--caller-charset', 'utf-8', *handover)
        caller = self.call(host)
        caller.wait_for('the CP437 screen as UTF-8', screen_and_field)
        caller.type('naïve €!'.encode())
        typed = 'naïve !'
        caller.wait_for('the echo, without the euro', lambda c: (
            c.text(FIELD_ROW, FIELD_COLUMN, len(typed)) == typed
            and c.cursor() == (FIELD_ROW, FIELD_COLUMN + len(typed))))
        caller.type(b'\r')
        caller.wait_for('the saving message', message_at(SAVING, 16, 30))
        caller.wait_for('the farewell', farewell)
        caller.wait_closed()
        host.wait_log(r'node 1: door ended with exit code 0$')
        host.wait_log(r'node 1: caller \S+ closed')

        self.assertEqual(host.door_file('pelnix.dat'), b'na\x8bve !\r\n')
        caller.received.decode('utf-8')  # nothing but UTF-8 reached the terminal
        self.assertIn('╔════════╗'.encode(), caller.received)
        if not handover:
            local = host.screen_log(1)
            self.assertIn(SCREEN, local, 'the local screen keeps the door\'s CP437')
            self.assertIn(b'na\x8bve !', local)
        host.close()

    def test_without_the_option_the_caller_gets_the_doors_bytes(self):
        host = self.host()
        caller = self.call(host)
        caller.wait_for('the entry field', lambda c: c.cursor() == (FIELD_ROW, FIELD_COLUMN))
        self.assertIn(SCREEN, bytes(caller.received))
        caller.hang_up()
        host.wait_log(r'node 1: caller \S+ closed')


if __name__ == '__main__':
    unittest.main(verbosity=2)
