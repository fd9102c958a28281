"""Boards of a small echomail network on 127.0.0.1 for the end-to-end
tests: each board has its own binkd (mailer) on a port free at run time, its
own crashmail (tosser) settings, and its own wall (a copy of demo/) joined
to the area PELNIX by pelnix-net through the wall's point, a link of the
board's tosser with no packer. Addresses are in the private zone 99, net 99:
board n is 99:99/n and its wall 99:99/n.1.

Every program runs with a time limit, and the mailers' daemons are stopped
by their pid files when the lab closes, also when a test fails."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

BIN = os.environ.get('PELNIX_BIN', 'build/bin')
SOURCE = os.environ.get('PELNIX_SOURCE', '.')
AREA = 'PELNIX'
DOMAIN = 'testnet'
# The limit for one program's run; a run that takes longer fails the test.
RUN_LIMIT = 60


def engine_missing():
    """Why the lab cannot run here, or None."""
    for program in ('binkd', 'crashmail'):
        if shutil.which(program, path=os.environ.get('PATH', '') + ':/usr/sbin:/sbin') is None:
            return f'{program} is not installed (scripts/ensure-packages.sh binkd crashmail)'
    return None


def engine(program):
    return shutil.which(program, path=os.environ.get('PATH', '') + ':/usr/sbin:/sbin')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def run(args, cwd=None, stdin=b'', env=None):
    return subprocess.run(args, cwd=cwd, input=stdin, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=RUN_LIMIT)


class Board:
    def __init__(self, root, node, port):
        self.node = node
        self.name = 'Board ' + 'abcdefghij'[node - 1]
        self.address = f'99:99/{node}'
        self.point = f'99:99/{node}.1'
        self.port = port
        self.root = os.path.join(root, f'node{node}')
        self.door = os.path.join(self.root, 'door')
        self.links = []
        for sub in ('inbound', 'inbound-insecure', 'outbound', 'tmp', 'pktdir', 'log',
                    'msg/netmail', 'msg/bad', 'msg/pelnix'):
            os.makedirs(os.path.join(self.root, sub))
        shutil.copytree(os.path.join(SOURCE, 'demo'), self.door)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, name, text):
        with open(self.path(name), 'w') as f:
            f.write(text)

    def configure(self):
        """Writes the board's mailer, tosser and wall settings for its links."""
        r = self.root
        nodes = ''.join(f'node {b.address}@{DOMAIN} 127.0.0.1:{b.port} {Lab.password(self, b)}\n'
                        for b in self.links)
        common = (f'domain {DOMAIN} {r}/outbound 99\n'
                  f'address {self.address}@{DOMAIN}\n'
                  f'sysname "{self.name}"\nlocation "loopback"\nsysop "Sysop {self.node}"\n'
                  'nodeinfo 115200,TCP,BINKP\n'
                  f'listen 127.0.0.1:{self.port}\noport {self.port}\nbindaddr 127.0.0.1\n'
                  f'log {r}/log/binkd.log\nloglevel 6\nconlog 0\n'
                  f'inbound {r}/inbound\ninbound-nonsecure {r}/inbound-insecure\n'
                  f'temp-inbound {r}/tmp\n'
                  'call-delay 5\nrescan-delay 2\ntry 3\nhold 1m\n' + nodes)
        # The daemon only answers; the polls are runs of their own, with a
        # pid file of their own, so no call happens behind the test's back.
        self.write('binkd.cfg', common + f'pid-file {r}/binkd.pid\n')
        self.write('binkd-poll.cfg', common + f'pid-file {r}/binkd-poll.pid\n')
        links = ' '.join(b.address for b in self.links)
        self.write('crashmail.prefs',
                   f'SYSOP "Sysop {self.node}"\nLOGFILE "{r}/log/crashmail.log"\nLOGLEVEL 5\n'
                   f'DUPEFILE "{r}/crashmail.dupes" 2000\nDUPEMODE BAD\nLOOPMODE LOG+BAD\n'
                   'MAXPKTSIZE 50\nMAXBUNDLESIZE 100\nDEFAULTZONE 99\n'
                   f'INBOUND "{r}/inbound"\nOUTBOUND "{r}/outbound"\nTEMPDIR "{r}/tmp"\n'
                   f'CREATEPKTDIR "{r}/tmp"\nPACKETDIR "{r}/pktdir"\n'
                   f'STATSFILE "{r}/crashmail.stats"\nCHECKSEENBY\n'
                   f'AKA {self.address}\nDOMAIN "{DOMAIN}"\n' +
                   ''.join(f'NODE {b.address} "" ""\n' for b in self.links) +
                   f'NODE {self.point} "" ""\n'
                   f'NETMAIL "NETMAIL" {self.address} MSG "{r}/msg/netmail"\n'
                   f'AREA "BAD" {self.address} MSG "{r}/msg/bad"\n'
                   f'AREA "{AREA}" {self.address} MSG "{r}/msg/pelnix"\n'
                   f'EXPORT {links} {self.point}\n')
        self.write('net.cfg',
                   f'# the wall of {self.name}\naddress {self.address}\npoint {self.point}\n'
                   f'area {AREA}\ninbound inbound\noutbound outbound\n'
                   f'entries door/pelnix.dat\norigin {self.name}\n')

    def start(self):
        """Starts the board's mailer daemon and waits until it listens."""
        self.daemon = subprocess.Popen([engine('binkd'), '-s', self.path('binkd.cfg')],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + RUN_LIMIT
        while True:
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                return
            except OSError:
                if self.daemon.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError(f'binkd of {self.name} did not start: see '
                                       + self.path('log/binkd.log'))
                time.sleep(0.05)

    def stop(self):
        """Stops the daemon by its pid file (and the process this lab started)."""
        try:
            with open(self.path('binkd.pid')) as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
        except (OSError, ValueError, IndexError):
            pass
        daemon = getattr(self, 'daemon', None)
        if daemon is not None:
            try:
                daemon.wait(timeout=RUN_LIMIT)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()

    def save(self, line):
        """The real door, as a local call with the keys on standard input."""
        env = dict(os.environ, FOSSIL_COM1='none', RA=self.door)
        env.pop('PELNIX_LOG', None)
        r = run([os.path.join(BIN, 'door'), '1', '1', './', './'], cwd=self.door,
                stdin=line.encode('cp437') + b'\r\r\r\r', env=env)
        if r.returncode != 0:
            raise RuntimeError(f'the door on {self.name} ended with {r.returncode}: {r.stderr}')

    def wall(self):
        with open(os.path.join(self.door, 'pelnix.dat'), 'rb') as f:
            return f.read().decode('cp437').split('\r\n')[:-1]

    def net(self, command):
        env = dict(os.environ)
        env.pop('PELNIX_LOG', None)
        return run([os.path.join(BIN, 'net'), command, self.path('net.cfg')], env=env)

    def toss(self):
        return run([engine('crashmail'), 'SETTINGS', self.path('crashmail.prefs'), 'TOSS'])

    def poll(self, other):
        return run([engine('binkd'), '-p', '-q', '-P', f'{other.address}@{DOMAIN}',
                    self.path('binkd-poll.cfg')])

    def area_messages(self):
        return sorted(n for n in os.listdir(self.path('msg/pelnix')) if n.lower().endswith('.msg'))

    def bad_messages(self):
        return sorted(n for n in os.listdir(self.path('msg/bad')) if n.lower().endswith('.msg'))


class Lab:
    """Boards linked in a chain: the first with the second, the second with
    the third, and so on; with `ring`, the last with the first as well."""

    def __init__(self, count, ring=False):
        self.dir = tempfile.mkdtemp(prefix='pelnix-ftn-')
        self.boards = []
        ports = set()
        while len(ports) < count:
            ports.add(free_port())
        for node, port in enumerate(sorted(ports), start=1):
            self.boards.append(Board(self.dir, node, port))
        pairs = list(zip(self.boards, self.boards[1:]))
        if ring:
            pairs.append((self.boards[-1], self.boards[0]))
        for left, right in pairs:
            left.links.append(right)
            right.links.append(left)
        for b in self.boards:
            b.configure()

    @staticmethod
    def password(one, other):
        low, high = sorted((one.node, other.node))
        return f'pw{low}{high}'

    def start(self):
        for b in self.boards:
            b.start()

    def close(self):
        for b in self.boards:
            b.stop()
        if os.environ.get('PELNIX_KEEP_LAB'):
            print('the lab is kept in', self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def cycle(self, board):
        """One board's cycle as the sysops' guide gives it: export, toss,
        poll every link, toss, import. The steps' results and the seconds
        each took, by name."""
        steps = []

        def step(name, action):
            start = time.monotonic()
            steps.append((name, action(), time.monotonic() - start))

        step('export', lambda: board.net('export'))
        step('toss', board.toss)
        for other in board.links:
            step('poll', lambda: board.poll(other))
        step('toss', board.toss)
        step('import', lambda: board.net('import'))
        for name, r, _ in steps:
            if r.returncode != 0:
                raise RuntimeError(f'{board.name}: {name} ended with {r.returncode}: '
                                   f'{r.stdout!r} {r.stderr!r}')
        return steps

    def round(self):
        """Every board's cycle once, in the order of their addresses."""
        return [step for b in self.boards for step in self.cycle(b)]

    def spooled(self):
        """Every file left in the boards' spool directories (inbounds,
        outbounds, packet directories), but the mailers' own call records."""
        left = []
        for b in self.boards:
            for sub in ('inbound', 'inbound-insecure', 'outbound', 'pktdir', 'tmp'):
                for top, _, names in os.walk(b.path(sub)):
                    left += [os.path.join(top, n) for n in names if not n.endswith('.try')]
        return left

    def snapshot(self):
        """What the boards hold: each wall and its area's and BAD area's messages."""
        return [(b.wall(), b.area_messages(), b.bad_messages()) for b in self.boards]
