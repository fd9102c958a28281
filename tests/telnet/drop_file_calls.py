"""What the drop-file tests share: a caller's whole visit through the trial
host started with --drop-file and --handover, which starts the real door
through the real bridge, as a board that writes a drop file would; then what
the board's side has: the log of the door's end and the picker's run, the
drop file in the node's directory, the host files the bridge wrote beside
it, and the saved entry."""
import os

from caller_screen_test import SAVING, art_then_field, farewell, field_shows, message_at
from telnet_harness import TelnetCaller, TrialHost

DROP_FILES = {'door32': 'DOOR32.SYS', 'doorsys': 'DOOR.SYS', 'dorinfo': 'DORINFO1.DEF'}
# The first line of each, as the trial host writes it for a telnet caller.
FIRST_LINE = {'door32': b'2', 'doorsys': b'COM1:', 'dorinfo': b'PeLNiX Trial Host'}


def bridged_host(test, kind, handover, args=()):
    host = TrialHost(args=['--drop-file', kind, '--handover', handover, *args])
    test.addCleanup(host.close)
    return host


def call(test, host):
    caller = TelnetCaller(host.port)
    test.addCleanup(caller.close)
    caller.wait_for('the screen art and the entry field', art_then_field)
    return caller


def save_an_entry(test, kind, handover):
    """One caller saves an entry; returns the host, after the call, for the
    handover's own checks."""
    host = bridged_host(test, kind, handover)
    before = host.door_file('pelnix.dat')
    caller = call(test, host)
    entry = f'through {kind} and {handover}'
    caller.type(entry.encode())
    caller.wait_for('the echo', field_shows(entry))
    caller.type(b'\r')
    caller.wait_for('the saving message', message_at(SAVING, 16, 30))
    caller.wait_for('the farewell', farewell)
    caller.wait_closed()

    name = DROP_FILES[kind]
    started = host.wait_log(
        rf'node 1: door started \(pid (\d+)\) through the bridge with \S+/node1/{name}')
    host.wait_log(r'node 1: door ended with exit code 0$')
    host.wait_log(r'node 1: caller \S+ closed')
    test.assertTrue(host.wait_picker_after(1).string.endswith('picker ended with exit code 0'))
    test.assertEqual(host.door_file('pelnix.dat'), before + entry.encode() + b'\r\n')

    drop = host.node_file(1, name)
    test.assertTrue(drop.startswith(FIRST_LINE[kind] + b'\r\n'), drop[:40])
    test.assertTrue(drop.endswith(b'\r\n'))
    test.assertNotIn(b'\n', drop.replace(b'\r\n', b''), 'CR LF line ends only')
    # The host files are the bridge's, in the call's own directory beside the
    # drop file, named for the bridge's process, which became the door.
    call_dir = f'pelnix-bridge-1.{started.group(1)}'
    exitinfo = host.node_file(1, os.path.join(call_dir, 'EXITINFO.BBS'))
    test.assertEqual(len(exitinfo), 2363)
    test.assertEqual(len(host.node_file(1, os.path.join(call_dir, 'CONFIG.RA'))), 6331)
    test.assertFalse(os.path.exists(os.path.join(host.work_dir, 'node1', 'EXITINFO.BBS')),
                     'a board that writes a drop file writes no host files')
    return host, entry, exitinfo
