#!/usr/bin/python3
"""The trial host itself, with stand-ins for the door and the picker that
report how they were started: the telnet offer and the answers it takes
away before the door, the node directory and host files, the door's command
line, environment and descriptors, node numbers, callers let go before the
picker runs, one picker at a time with the calls that end meanwhile merged
into one draw, no zombies, and a clean stop on SIGINT and SIGTERM."""
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

from telnet_harness import STAND_IN_DOOR, STAND_IN_PICKER, WAIT, TelnetCaller, TrialHost, program

IAC, WILL, DO, DONT, WONT = 255, 251, 253, 254, 252
ECHO, SGA = 1, 3


def stand_in_host(args=(), **env):
    # A board's own variables in the host's environment must not reach the door.
    return TrialHost(door=STAND_IN_DOOR, picker=STAND_IN_PICKER, args=args,
                     env={'RA': '/not/this', 'FOSSIL_COM': 'none', **env})


def raw_call(port):
    line = socket.create_connection(('127.0.0.1', port), timeout=WAIT)
    return line


def read_until(line, wanted):
    got = b''
    while wanted not in got:
        chunk = line.recv(4096)
        if not chunk:
            raise AssertionError(f'closed before {wanted!r}; got {got!r}')
        got += chunk
    return got


class HeldPicker:
    """A FIFO that holds each run of the stand-in picker until release()."""

    def __init__(self, test):
        folder = tempfile.mkdtemp(prefix='pelnix-picker-')
        test.addCleanup(shutil.rmtree, folder, True)
        self.path = os.path.join(folder, 'hold')
        os.mkfifo(self.path)

    def release(self):
        # The open waits for the run to open its end; the alarm bounds that
        # wait should no run ever come.
        signal.alarm(WAIT)
        try:
            os.close(os.open(self.path, os.O_WRONLY))
        finally:
            signal.alarm(0)


def end_call(line):
    line.sendall(b'bye\r')
    read_until(line, b'BYE')


def door_reports(host, node):
    return [json.loads(line) for line in host.screen_log(node).splitlines()]


class TrialHostTest(unittest.TestCase):
    def host(self, **env):
        host = stand_in_host(**env)
        self.addCleanup(host.close)
        return host

    def test_starts_the_door_as_a_board_does(self):
        host = self.host()
        line = raw_call(host.port)
        self.addCleanup(line.close)
        self.assertEqual(line.recv(6, socket.MSG_WAITALL), bytes([IAC, WILL, ECHO, IAC, WILL, SGA]))
        # The answers, an option of the client's own, and typing, in one piece:
        # the host takes the telnet part and leaves the typing to the door.
        line.sendall(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, 31]) + b'hello\r')
        got = read_until(line, b'BYE\r\n')
        self.assertEqual(got, bytes([IAC, DONT, 31]) + b'STAND-IN DOOR ON NODE 1\r\nBYE\r\n')
        self.assertEqual(line.recv(100), b'', 'closed after the door')

        host.wait_log(r'node 1: caller \S+ closed')
        started, said = door_reports(host, 1)
        node_dir = os.path.join(host.work_dir, 'node1') + '/'
        self.assertEqual(started['args'], ['1', '1', node_dir, host.door_dir + '/'])
        self.assertEqual(started['cwd'], node_dir.rstrip('/'))
        self.assertEqual(started['ra'], os.path.join(host.work_dir, 'ra') + '/')
        self.assertEqual(started['fossil_com1'], 'telnet:3')
        self.assertIsNone(started['fossil_com'])
        self.assertTrue(started['stdin_is_null'])
        self.assertTrue(started['line_is_socket'])
        # 0 to 3, and the one the stand-in used to list them.
        self.assertEqual(len(started['open_fds']), 5, started['open_fds'])
        self.assertEqual(started['open_fds'][:4], [0, 1, 2, 3])
        self.assertEqual(started['config'], {'size': 6331, 'first_word': 0})
        self.assertEqual(started['exitinfo'], {'size': 2363, 'first_word': 38400})
        self.assertEqual(said, {'event': 'line', 'received': list(b'hello\r')})
        host.wait_picker_after(1)
        with open(os.path.join(host.work_dir, 'picker.log')) as log:
            self.assertIn('stand-in picker running in ' + host.door_dir, log.read())

    def test_a_client_that_never_answers_still_gets_the_door(self):
        host = self.host()
        line = raw_call(host.port)
        self.addCleanup(line.close)
        read_until(line, b'STAND-IN DOOR ON NODE 1')
        line.sendall(b'x\r')
        read_until(line, b'BYE')
        host.wait_log(r'node 1: caller \S+ closed')
        self.assertEqual(door_reports(host, 1)[1]['received'], list(b'x\r'))

    def test_nodes_go_in_turn_and_a_live_node_is_never_given_twice(self):
        host = self.host(STAND_IN_DOOR='hold')
        staying = TelnetCaller(host.port)
        self.addCleanup(staying.close)
        staying.wait_for('the door', lambda c: c.shows('STAND-IN DOOR ON NODE 1'))
        for node in (2, 3):
            passing = TelnetCaller(host.port)
            self.addCleanup(passing.close)
            passing.wait_for('the door', lambda c: c.shows(f'STAND-IN DOOR ON NODE {node}'))
            passing.hang_up()
            host.wait_log(rf'node {node}: caller \S+ closed')
        staying.hang_up()
        host.wait_log(r'node 1: caller \S+ closed')
        fourth = TelnetCaller(host.port)
        self.addCleanup(fourth.close)
        fourth.wait_for('the door', lambda c: c.shows('STAND-IN DOOR ON NODE 4'))

    def test_the_caller_is_let_go_while_the_picker_still_runs(self):
        held = HeldPicker(self)
        host = self.host(STAND_IN_PICKER_HOLD=held.path)
        line = raw_call(host.port)
        self.addCleanup(line.close)
        read_until(line, b'NODE 1')
        end_call(line)
        self.assertEqual(line.recv(100), b'', 'closed with the picker held')
        host.wait_log(r'node 1: caller \S+ closed')
        self.assertNotIn('picker ended', host.log_text())
        self.assertFalse(os.path.exists(os.path.join(host.door_dir, 'picker-runs')))

        host.wait_log(r'picker started \(pid \d+\) after the call on node 1$')
        held.release()
        self.assertEqual(host.wait_picker_after(1).string.split(' ', 1)[1],
                         'picker ended with exit code 0')
        self.assertEqual(host.door_file('picker-runs'), b'alone\n')

    def test_calls_that_end_during_a_draw_share_one_draw_after_it(self):
        held = HeldPicker(self)
        host = self.host(STAND_IN_PICKER_HOLD=held.path)
        lines = [raw_call(host.port) for _ in range(4)]
        for node, line in enumerate(lines, 1):
            self.addCleanup(line.close)
            read_until(line, f'NODE {node}'.encode())
        end_call(lines[0])
        host.wait_log(r'picker started \(pid \d+\) after the call on node 1$')
        # Three calls end while the first draw is held; each caller is let go.
        for line in lines[1:]:
            line.sendall(b'bye\r')
        for node, line in enumerate(lines[1:], 2):
            read_until(line, b'BYE')
            self.assertEqual(line.recv(10), b'')
            host.wait_log(rf'node {node}: caller \S+ closed')
        self.assertEqual(host.log_text().count('picker started'), 1)

        held.release()
        merged = host.wait_log(r'picker started \(pid \d+\) after the calls on nodes ([\d, ]+)$')
        self.assertEqual(sorted(int(n) for n in merged.group(1).split(', ')), [2, 3, 4])
        held.release()
        host.wait_log(r'picker ended with exit code 0$', count=2)

        # Fewer draws than calls, one at a time, and one after the last call.
        self.assertEqual(host.door_file('picker-runs'), b'alone\n' * 2)
        last_door = max(host.log.index(host.wait_log(rf'node {node}: door ended').string)
                        for node in (1, 2, 3, 4))
        self.assertLess(last_door, host.log.index(merged.string))
        with open(os.path.join(host.work_dir, 'picker.log')) as log:
            headers = re.findall(r'^--- after .*$', log.read(), re.MULTILINE)
        self.assertEqual(headers, ['--- after the call on node 1',
                                   '--- after the calls on nodes ' + merged.group(1)])
        self.assertEqual(host.children(), [], 'every door and picker reaped')

    def test_a_stop_signal_ends_the_doors_and_the_host_exits_0(self):
        # The last with the host relaying between each caller and its door.
        for signum, args in ((signal.SIGINT, ()), (signal.SIGTERM, ()),
                             (signal.SIGTERM, ('--caller-charset', 'utf-8'))):
            with self.subTest(signal=signum.name, args=args):
                host = stand_in_host(args, STAND_IN_DOOR='hold')
                self.addCleanup(host.close)
                callers = []
                for node in (1, 2):
                    caller = TelnetCaller(host.port)
                    self.addCleanup(caller.close)
                    caller.wait_for('the door', lambda c: c.shows(f'ON NODE {node}'))
                    callers.append(caller)
                self.assertEqual(host.stop(signum), 0)
                for node, caller in enumerate(callers, 1):
                    caller.wait_closed()
                    self.assertIn({'event': 'SIGTERM'}, door_reports(host, node))
                host.wait_log(r'^\S+ stopped$')
                self.assertFalse(host.log_text().count('picker started'))
                with self.assertRaises(OSError):
                    socket.create_connection(('127.0.0.1', host.port), timeout=WAIT).close()

    def test_refuses_to_start_with_what_the_door_cannot_use(self):
        root = tempfile.mkdtemp(prefix='pelnix-telnet-')
        self.addCleanup(shutil.rmtree, root, True)
        spaced = os.path.join(root, 'my doors')
        os.mkdir(spaced)
        deep = os.path.join(root, 'd' * 80)
        os.mkdir(deep)
        # Room for the door's files in the node directories, but not for the
        # bridge's directory inside them.
        work50 = os.path.join(root, 'w' * (49 - len(root) - 1))
        cases = [
            (['--door-dir', os.path.join(root, 'missing')], 1, 'no door directory'),
            (['--door-dir', spaced], 1, 'blank'),
            (['--door-dir', deep], 1, 'longer than 79'),
            (['--door-dir', root, '--door', os.path.join(root, 'nothing')], 1, 'door program'),
            (['--port', 'x'], 2, '--port'),
            (['--frobnicate'], 2, 'unknown option'),
            (['--door-dir', root, '--drop-file', 'door32', '--bridge', os.path.join(root, 'no')],
             1, 'bridge program'),
            (['--door-dir', root, '--drop-file', 'doorsys', '--work-dir', work50], 1,
             'longer than 79'),
            (['--drop-file', 'door.sys'], 2, '--drop-file takes door32, doorsys or dorinfo'),
            (['--handover', 'stdio'], 2, 'give --drop-file too'),
            (['--caller-charset', 'latin1'], 2, '--caller-charset takes cp437, utf-8'),
        ]
        for args, code, said in cases:
            with self.subTest(args=args):
                run = subprocess.run([program('trialhost'), '--port', '0',
                                      '--work-dir', os.path.join(root, 'work'),
                                      '--picker', STAND_IN_PICKER, '--door', STAND_IN_DOOR] + args,
                                     capture_output=True, text=True, timeout=WAIT)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertIn(said, run.stderr)

    def test_no_descriptors_left_at_start_up_is_said_in_one_line(self):
        # With only a descriptor or two beyond the standard streams, the
        # signal pipe or the listening socket cannot be made: exit code 1
        # with its reason, never a silent 1.
        with open(program('trialhost'), 'rb') as built:
            if b'__asan_init' in built.read():
                self.skipTest('the sanitizers need descriptors of their own at start-up')
        root = tempfile.mkdtemp(prefix='pelnix-telnet-')
        self.addCleanup(shutil.rmtree, root, True)
        for limit in (4, 5):
            with self.subTest(limit=limit):
                run = subprocess.run([program('trialhost'), '--port', '0', '--door-dir', root,
                                      '--work-dir', os.path.join(root, 'work'),
                                      '--picker', STAND_IN_PICKER, '--door', STAND_IN_DOOR],
                                     capture_output=True, text=True, timeout=WAIT,
                                     preexec_fn=lambda: resource.setrlimit(
                                         resource.RLIMIT_NOFILE, (limit, limit)))
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stderr, r'^pelnix-trialhost: cannot make (the signal pipe|a socket for 127\.0\.0\.1): ')


if __name__ == '__main__':
    unittest.main(verbosity=2)
