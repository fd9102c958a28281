#!/usr/bin/python3
"""A stand-in for the door in the trial host's own tests: it reports on its
standard output (the node's local screen log) how the host started it, as one
JSON line, then greets the caller on descriptor 3 and reads one line.

STAND_IN_DOOR=hold makes it stay until the caller hangs up or it is ended by
SIGTERM, which it reports; anything else makes it read one line and end."""
import json
import os
import signal
import socket
import stat
import sys


def record(**facts):
    print(json.dumps(facts), flush=True)


def host_file(name_dir, name):
    path = os.path.join(name_dir, name)
    with open(path, 'rb') as f:
        data = f.read()
    return {'size': len(data), 'first_word': data[0] | data[1] << 8 if len(data) > 1 else None}


def main():
    line = socket.socket(fileno=3)
    record(args=sys.argv[1:], cwd=os.getcwd(),
           ra=os.environ.get('RA'), fossil_com1=os.environ.get('FOSSIL_COM1'),
           fossil_com=os.environ.get('FOSSIL_COM'),
           stdin_is_null=os.path.samestat(os.fstat(0), os.stat('/dev/null')),
           line_is_socket=stat.S_ISSOCK(os.fstat(3).st_mode),
           open_fds=sorted(int(fd) for fd in os.listdir('/proc/self/fd')),
           config=host_file(os.environ.get('RA', ''), 'CONFIG.RA'),
           exitinfo=host_file(sys.argv[3], 'EXITINFO.BBS'))

    def on_term(signum, frame):
        record(event='SIGTERM')
        sys.exit(0)
    signal.signal(signal.SIGTERM, on_term)

    line.sendall(b'STAND-IN DOOR ON NODE ' + sys.argv[1].encode() + b'\r\n')
    got = b''
    while not got.endswith(b'\r'):
        chunk = line.recv(1)
        if not chunk:
            record(event='hung up', received=list(got))
            return
        got += chunk
        if os.environ.get('STAND_IN_DOOR') == 'hold':
            got = b''
    record(event='line', received=list(got))
    line.sendall(b'BYE\r\n')


main()
