#!/usr/bin/python3
"""A caller's whole visit through the real telnet client and the trial host,
as the caller's terminal shows it: the screen art, the entry field in bright
yellow at row 5, column 10, the echo and the backspace, the saving or
aborting message, the farewell; then the entries file, the node's local
screen, and the display file that the picker wrote after the call."""
import unittest

from telnet_harness import TelnetCaller, TrialHost

SAVING = 'SaViNG youR PeLNiX'
ABORTING = 'aBoRTiNG'
THANKS = 'THaNX FoR uSiNG PeLNiX V2.0 - CoDe By ZaNDoRiK'
RETURNING = 'ReTuRNiNG To KoLVeRaN'
FIELD_ROW, FIELD_COLUMN, FIELD_COLOUR = 5, 10, 14  # demo/pelnix.ctl
MESSAGE_ROW = 16
# An entry already there, so a save is seen to append.
ONE_ENTRY = {'pelnix.dat': b'the first entry\r\n'}


def art_then_field(caller):
    """The demo's screen art is all there and the cursor waits in the field."""
    title = caller.find('PeLNiX WaLL')
    if title is None:
        return False
    row = title[0]
    rows = caller.rows()
    return (row + 3 < len(rows) and rows[row - 2].strip().startswith('.---')
            and rows[row].strip().startswith("'---")
            and 'Type your line, then Enter.' in rows[row + 1]
            and caller.cursor() == (FIELD_ROW, FIELD_COLUMN))


def field_shows(text):
    def check(caller):
        return (caller.text(FIELD_ROW, FIELD_COLUMN, len(text)) == text
                and caller.cursor() == (FIELD_ROW, FIELD_COLUMN + len(text)))
    return check


def message_at(text, row, column):
    return lambda caller: caller.text(row, column, len(text)) == text


def farewell(caller):
    return caller.text(2, 1, len(RETURNING)) == RETURNING and caller.shows(THANKS)


class CallerScreen(unittest.TestCase):
    def setUp(self):
        self.host = TrialHost(files=ONE_ENTRY)
        self.addCleanup(self.host.close)
        self.entries_before = self.host.door_file('pelnix.dat')

    def call(self):
        caller = TelnetCaller(self.host.port)
        self.addCleanup(caller.close)
        caller.wait_for('the screen art and the entry field', art_then_field)
        return caller

    def assert_farewell_and_close(self, caller):
        caller.wait_for('the farewell', farewell)
        self.assertFalse(caller.shows('PeLNiX WaLL'), 'the farewell clears the screen first')
        self.assertFalse(caller.shows(SAVING) or caller.shows(ABORTING))
        self.assertEqual(caller.colour(2, 1), 7)
        caller.wait_closed()
        self.host.wait_log(r'node 1: door ended with exit code 0$')
        self.host.wait_log(r'node 1: caller \S+ closed')

    def test_saving_call_shows_the_field_echo_and_backspace_then_stores_the_entry(self):
        caller = self.call()
        title_row, title_column = caller.find('PeLNiX WaLL')
        self.assertEqual(caller.colour(title_row, title_column), 15, 'bright white title')
        self.assertEqual(caller.colour(title_row, caller.find('- one line')[1]), 3, 'cyan')

        caller.type(b'abx')
        caller.wait_for('the echo of abx', field_shows('abx'))
        for column in range(FIELD_COLUMN, FIELD_COLUMN + 3):
            self.assertEqual(caller.colour(FIELD_ROW, column), FIELD_COLOUR)
        caller.type(b'\b')
        caller.wait_for('x erased', lambda c: field_shows('ab')(c) and
                        c.text(FIELD_ROW, FIELD_COLUMN + 2, 1) == ' ')
        caller.type(b'c')
        caller.wait_for('the echo of abc', field_shows('abc'))
        self.assertEqual(caller.colour(FIELD_ROW, FIELD_COLUMN + 2), FIELD_COLOUR)

        caller.type(b'\r')
        caller.wait_for('the saving message', message_at(SAVING, MESSAGE_ROW, 30))
        self.assertEqual(caller.colour(MESSAGE_ROW, 30), 7, 'light grey on black')
        self.assert_farewell_and_close(caller)

        self.assertEqual(self.host.door_file('pelnix.dat'), self.entries_before + b'abc\r\n')
        local = self.host.screen_log(1)
        for shown in (b'PeLNiX WaLL', b'abx', SAVING.encode(), THANKS.encode(),
                      RETURNING.encode()):
            self.assertIn(shown, local, 'the node\'s local screen shows what the caller saw')

    def test_picker_publishes_the_saved_entry_after_the_call(self):
        # Alone in the entries file, the saved entry is the only one to draw.
        with open(f'{self.host.door_dir}/pelnix.dat', 'wb'):
            pass
        caller = self.call()
        caller.type(b'hello wall\r')
        caller.wait_for('the saving message', message_at(SAVING, MESSAGE_ROW, 30))
        caller.wait_closed()
        # The picker draws after the host has let the caller go.
        ended = self.host.wait_picker_after(1)
        self.assertTrue(ended.string.endswith('picker ended with exit code 0'))
        self.assertEqual(self.host.door_file('news.ans'),
                         b'\x1b[1;33;40m\x1b[5;10Hhello wall')

    def test_enter_at_once_aborts_and_stores_nothing(self):
        caller = self.call()
        caller.type(b'\r')
        caller.wait_for('the aborting message', message_at(ABORTING, MESSAGE_ROW, 35))
        self.assertEqual(caller.colour(MESSAGE_ROW, 35), 7)
        self.assert_farewell_and_close(caller)
        self.assertEqual(self.host.door_file('pelnix.dat'), self.entries_before)

    def test_erasing_everything_typed_aborts_too(self):
        caller = self.call()
        caller.type(b'no')
        caller.wait_for('the echo of no', field_shows('no'))
        caller.type(b'\b\b\b')  # one more than there is: nothing to erase
        caller.wait_for('an empty field', field_shows(''))
        caller.type(b'\r')
        caller.wait_for('the aborting message', message_at(ABORTING, MESSAGE_ROW, 35))
        self.assert_farewell_and_close(caller)
        self.assertEqual(self.host.door_file('pelnix.dat'), self.entries_before)

    def test_hanging_up_in_the_field_stores_nothing_and_frees_the_node(self):
        caller = self.call()
        caller.type(b'half')
        caller.wait_for('the echo of half', field_shows('half'))
        caller.hang_up()
        self.host.wait_log(r'node 1: door ended with exit code 0$')
        self.host.wait_log(r'node 1: caller \S+ closed')
        self.assertTrue(self.host.screen_log(1).endswith(
            b'\xfe BUMMER! User hanged up on ya \x07\r\n'), self.host.screen_log(1)[-60:])
        self.assertEqual(self.host.door_file('pelnix.dat'), self.entries_before)

        again = TelnetCaller(self.host.port)
        self.addCleanup(again.close)
        again.wait_for('the entry field on the next call', art_then_field)
        self.host.wait_log(r'node 2: caller \S+ connected')


if __name__ == '__main__':
    unittest.main(verbosity=2)
