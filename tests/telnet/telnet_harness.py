"""What the telnet end-to-end tests share: a trial host started on a free
port in its own temporary directories, and a caller that is the real telnet
client on a pseudo-terminal, whose screen is kept by a real terminal
emulator (pyte). Rows and columns are counted from 1, as the door counts."""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

TELNET = '/usr/bin/telnet'
try:
    import pyte
except ImportError:
    sys.exit('The telnet end-to-end tests need a terminal emulator: install python3-pyte '
             '(apt-get install python3-pyte) and run them with /usr/bin/python3.')
if not os.access(TELNET, os.X_OK):
    sys.exit('The telnet end-to-end tests need a telnet client at ' + TELNET +
             ': install inetutils-telnet (apt-get install inetutils-telnet).')

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get('PELNIX_SOURCE', os.path.normpath(os.path.join(HERE, '..', '..')))
BIN = os.environ.get('PELNIX_BIN', os.path.join(SOURCE, 'build', 'bin'))
STAND_IN_DOOR = os.path.join(HERE, 'stand_in_door.py')
STAND_IN_PICKER = os.path.join(HERE, 'stand_in_picker.py')

# Generous: these run beside other tests on a loaded two-core machine.
WAIT = 60

# PC colour numbers of the ANSI colours as pyte names them; bold is bright.
PC_COLOUR = {'black': 0, 'blue': 1, 'green': 2, 'cyan': 3, 'red': 4, 'magenta': 5,
             'brown': 6, 'white': 7}


def program(name):
    path = os.path.join(BIN, name)
    if not os.access(path, os.X_OK):
        raise AssertionError(f'{path} is not built (PELNIX_BIN={BIN})')
    return path


class TrialHost:
    """The trial host on a port of its own choosing, serving a copy of demo/
    (changed by `files`: name -> bytes) in a fresh temporary directory, with
    `args` added to its command line."""

    def __init__(self, door=None, picker=None, files=None, env=None, args=()):
        programs = [program('trialhost'), door or program('door'), picker or program('picker')]
        self.root = tempfile.mkdtemp(prefix='pelnix-telnet-')
        self.door_dir = os.path.join(self.root, 'door')
        self.work_dir = os.path.join(self.root, 'work')
        shutil.copytree(os.path.join(SOURCE, 'demo'), self.door_dir)
        for name, data in (files or {}).items():
            with open(os.path.join(self.door_dir, name), 'wb') as f:
                f.write(data)
        command = [programs[0], '--port', '0', '--door-dir', self.door_dir,
                   '--work-dir', self.work_dir, '--door', programs[1], '--picker', programs[2],
                   *args]
        self.log = []
        self._changed = threading.Condition()
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})})
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        try:
            self.port = int(self.wait_log(r'listening on \S+ port (\d+)').group(1))
        except AssertionError:
            self.close()
            raise

    def _read_log(self):
        for raw in self.process.stdout:
            with self._changed:
                self.log.append(raw.decode(errors='replace').rstrip('\n'))
                self._changed.notify_all()
        with self._changed:
            self.log.append(None)  # the host's output ended
            self._changed.notify_all()

    def wait_log(self, pattern, timeout=WAIT, count=1):
        """The count-th log line matching pattern, waited for."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                found = [m for m in (re.search(pattern, line) for line in self.log if line) if m]
                if len(found) >= count:
                    return found[count - 1]
                left = deadline - time.monotonic()
                if left <= 0 or (self.log and self.log[-1] is None):
                    raise AssertionError(f'no log line {pattern!r}; the log:\n' + self.log_text())
                self._changed.wait(left)

    def wait_picker_after(self, node, timeout=WAIT):
        """The end of the picker's run for the call on node (a run may be for
        several calls), waited for. Runs go one at a time, so the n-th run
        started is the n-th that ends."""
        run = self.wait_log(r'picker started \(pid \d+\) after the calls? on nodes? '
                            rf'(?:\d+, )*{node}(?:, \d+)*$', timeout)
        with self._changed:
            started = [line for line in self.log if line and 'picker started' in line]
            count = started.index(run.string) + 1
        return self.wait_log(r'picker ended with ', timeout, count)

    def log_text(self):
        return '\n'.join(line for line in self.log if line)

    def door_file(self, name):
        with open(os.path.join(self.door_dir, name), 'rb') as f:
            return f.read()

    def node_file(self, node, name):
        with open(os.path.join(self.work_dir, f'node{node}', name), 'rb') as f:
            return f.read()

    def screen_log(self, node):
        return self.node_file(node, 'screen.log')

    def children(self):
        """(pid, state) of every live or unreaped child of the host."""
        found = []
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open(f'/proc/{entry}/stat') as f:
                    fields = f.read().rsplit(')', 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == self.process.pid:
                found.append((int(entry), fields[0]))
        return found

    def stop(self, signum=signal.SIGTERM, timeout=WAIT):
        self.process.send_signal(signum)
        return self.process.wait(timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._reader.join(WAIT)
        self.process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)


class TelnetCaller:
    """The telnet client calling the host, on a 80x25 pseudo-terminal."""

    def __init__(self, port, columns=80, rows=25):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(TELNET, ['telnet', '127.0.0.1', str(port)], {**os.environ, 'TERM': 'ansi'})
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', rows, columns, 0, 0))
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.received = bytearray()
        self._unread = bytearray()
        self.ended = False
        self.exit_status = None

    def type(self, keys):
        os.write(self.fd, keys)

    def _pull(self, timeout):
        if self._unread or self.ended:
            return
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:
            chunk = b''
        if chunk:
            self._unread += chunk
        else:
            self.ended = True

    def wait_for(self, what, check, timeout=WAIT):
        """Feeds the emulator one byte at a time until check(self) holds, so
        a screen that lasts only a moment is still seen."""
        deadline = time.monotonic() + timeout
        while not check(self):
            if self._unread:
                byte = bytes(self._unread[:1])
                del self._unread[:1]
                self.received += byte
                self.stream.feed(byte)
                continue
            left = deadline - time.monotonic()
            if left <= 0 or self.ended:
                raise AssertionError(f'the caller never saw {what}; the screen:\n' + self.dump())
            self._pull(min(left, 0.5))

    def wait_closed(self, timeout=WAIT):
        """Reads to the end of the client's output, then collects the client."""
        self.wait_for('the connection closed', lambda c: c.ended, timeout)
        _, status = os.waitpid(self.pid, 0)
        self.exit_status = status
        os.close(self.fd)

    def hang_up(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        self.ended = True

    def close(self):
        if not self.ended or self.exit_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            try:
                os.close(self.fd)
            except OSError:
                pass

    def text(self, row, column, length):
        line = self.screen.buffer[row - 1]
        return ''.join(line[x].data for x in range(column - 1, column - 1 + length))

    def colour(self, row, column):
        """The PC colour number (0 to 15) of the character at row, column."""
        cell = self.screen.buffer[row - 1][column - 1]
        return PC_COLOUR.get(cell.fg, -1) + (8 if cell.bold else 0)

    def cursor(self):
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def rows(self):
        return self.screen.display

    def find(self, text):
        """(row, column) of text on the screen, or None."""
        for y, line in enumerate(self.screen.display):
            x = line.find(text)
            if x >= 0:
                return y + 1, x + 1
        return None

    def shows(self, text):
        """Whether text is on the screen, also when it wraps at the right edge."""
        return text in ''.join(self.screen.display)

    def dump(self):
        return '\n'.join(f'{y + 1:2}|{line}|' for y, line in enumerate(self.screen.display))
