#!/usr/bin/env python3
# demoservices.py with clients that leave before their answer (a reset
# connection, as a cancelled or ended signer leaves it): the services go on
# answering and write nothing to the terminal.
#   demoservices_quiet_test.py DEMOSERVICES_PY
import os, socket, struct, subprocess, sys, tempfile, time

services = sys.argv[1]


def connect(port):
    return socket.create_connection(('127.0.0.1', port), timeout=30)


def leave_with_reset(port, request):
    client = connect(port)
    client.sendall(request)
    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
    client.close()


def answer_status(port, request):
    with connect(port) as client:
        client.sendall(request)
        reply = b''
        while True:
            part = client.recv(4096)
            if not part:
                break
            reply += part
    return reply.split(b' ', 2)[1] if reply else b''


with tempfile.TemporaryDirectory() as folder:
    errors_path = os.path.join(folder, 'stderr.txt')
    with open(errors_path, 'wb') as errors:
        server = subprocess.Popen([sys.executable, services, folder, '0'], stdout=subprocess.DEVNULL, stderr=errors)
    try:
        port_file = os.path.join(folder, 'services.port')
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if server.poll() is not None or time.monotonic() > deadline:
                sys.exit('the services did not start')
            time.sleep(0.05)
        port = int(open(port_file).read())
        body = b'\x30\x03\x02\x01\x01'
        for _ in range(5):
            leave_with_reset(port, b'GET /ca.crl HTTP/1.0\r\n\r\n')
            leave_with_reset(port, b'POST /ts HTTP/1.0\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
            leave_with_reset(port, b'POST /ocsp HTTP/1.0\r\nContent-Length: 100\r\n\r\n')
        # One request at a time: this answer comes after all of the above.
        status = answer_status(port, b'GET /nothing HTTP/1.0\r\n\r\n')
        if status != b'404':
            sys.exit('the services answered %r after the resets' % status)
    finally:
        server.terminate()
        server.wait(timeout=30)
    written = open(errors_path, 'rb').read()
    if written:
        sys.exit('the services wrote to the terminal:\n' + written.decode(errors='replace'))
print('quiet')
