#!/usr/bin/env python3
# The demonstration's services on loopback, for as long as the demonstration
# runs: the time-stamping authority of its CA (`openssl ts -reply` over the
# folder's tsa.cnf; a request the signer signed is taken out of its CMS
# envelope first) and the CA's CRL, issued afresh for every request (by
# `openssl ca -gencrl` over the folder's ca/), and its OCSP responder
# (`openssl ocsp` over the same files), so that a signature can be verified
# on revocation data issued after its timestamp.
#   demoservices.py FOLDER PORT   (PORT 0: any free port)
# The port it listens on is written to FOLDER/services.port.
import http.server, os, subprocess, sys, tempfile

folder, port = sys.argv[1], int(sys.argv[2])


def run(argv):
    return subprocess.run(argv, capture_output=True)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def answer(self, status, body, kind='application/octet-stream'):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == '/ca.crl':
            issued = run(['openssl', 'ca', '-gencrl', '-config', os.path.join(folder, 'ca', 'ca.cnf')])
            if issued.returncode != 0:
                self.answer(500, b'')
                return
            crl = subprocess.run(['openssl', 'crl', '-outform', 'DER'], input=issued.stdout, capture_output=True)
            if crl.returncode != 0:
                self.answer(500, b'')
            else:
                self.answer(200, crl.stdout, 'application/pkix-crl')
        else:
            self.answer(404, b'')

    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        if self.path not in ('/ts', '/ocsp') or length <= 0 or length > 1 << 20:
            self.answer(400, b'')
            return
        body = self.rfile.read(length)
        if self.path == '/ocsp':
            self.ocsp(body)
            return
        with tempfile.TemporaryDirectory(dir=folder) as work:
            request, query = os.path.join(work, 'request.der'), os.path.join(work, 'query.tsq')
            with open(request, 'wb') as out:
                out.write(body)
            # A signed request carries the query as its content.
            if run(['openssl', 'cms', '-verify', '-noverify', '-binary', '-inform', 'DER', '-in', request,
                    '-out', query]).returncode != 0:
                query = request
            reply = run(['openssl', 'ts', '-reply', '-config', os.path.join(folder, 'tsa.cnf'),
                         '-queryfile', query, '-out', '-'])
        if reply.returncode != 0 or not reply.stdout:
            self.answer(500, b'')
        else:
            self.answer(200, reply.stdout, 'application/timestamp-reply')

    def ocsp(self, body):
        ca = os.path.join(folder, 'ca')
        with tempfile.TemporaryDirectory(dir=folder) as work:
            request, response = os.path.join(work, 'request.der'), os.path.join(work, 'response.der')
            with open(request, 'wb') as out:
                out.write(body)
            answered = run(['openssl', 'ocsp', '-index', os.path.join(ca, 'index.txt'), '-CA',
                            os.path.join(folder, 'ca.pem'), '-rsigner', os.path.join(folder, 'ca.pem'), '-rkey',
                            os.path.join(ca, 'ca.key'), '-ndays', '1', '-reqin', request, '-respout', response])
            if answered.returncode != 0 or not os.path.exists(response):
                self.answer(500, b'')
                return
            with open(response, 'rb') as answer:
                self.answer(200, answer.read(), 'application/ocsp-response')

    def log_message(self, *args):
        pass


class Server(http.server.HTTPServer):
    # A client that left before its answer (the signer cancelled, timed out
    # or ended) is no error of the services: nothing goes to the terminal.
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


server = Server(('127.0.0.1', port), Handler)
written = os.path.join(folder, 'services.port')
with open(written + '.new', 'w') as out:
    out.write('%d\n' % server.server_address[1])
os.replace(written + '.new', written)
print(server.server_address[1], flush=True)
server.serve_forever()
