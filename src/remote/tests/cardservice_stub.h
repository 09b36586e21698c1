/*
 * Supplies a python3 HTTP server as text, which a test writes to a file and runs as a child
 * process, so that the client is exercised over a real socket. do_POST reads as many bytes as
 * Content-Length announces and hands them to check(), whose first complaint ends the request with
 * 400. For a request that passes, the serial is looked up in a fixed order: the SOAP12 envelopes,
 * "huge-length", "path", the "signed-" prefix and last ANSWERS. Apart from message.der, which each
 * signed request overwrites, nothing is kept from one request to the next.
 */
#pragma once

// The card administration service in python3 on loopback, shared by the
// tests of the SOAP proxy and of the signing program's client.
//
// Arguments: port, the service namespace, the certificatePem every
// checkAdminPinAvailable must carry ("-": any), and optionally the server's
// certificate and key files (PEM; then the server speaks TLS 1.2 through
// python's ssl) and a folder. Each request is checked with xml.etree
// (framing, namespaces, order, no header, no xsi:type, empty elements
// present, SOAPAction); a getAdminPin message must be the serial number's
// UTF-8 bytes, except for a serial "signed-<pin>", whose message is written
// to <folder>/message.der and answered with <pin>. A request that fails a
// check is answered 400, the reason on stderr. A serial "huge-length" is
// answered 508 announcing 9223372036854775807 bytes and sending none.
// Otherwise the answer is the body that the request's cardSerialNumber names
// in ANSWERS.

namespace orvalis::test {

// The raw string ends at the first )PY followed by a quote, so the script must not contain that
// sequence. A body with <s:Fault> in it is sent with status 500, other envelopes with 200; the
// SOAP 1.2 one has its own branch and is sent with 500. "path" is answered with the request's URL
// path as the pin, and "signed-1234" with 1234. A new serial needs an entry in ANSWERS, or the
// lookup raises after check() has passed. Each answer closes its connection, which lets this
// single-threaded server accept the next client.
inline constexpr char kCardServiceStubScript[] = R"PY(
import base64, http.server, sys
import xml.etree.ElementTree as ET
port, ns, pem = int(sys.argv[1]), sys.argv[2], sys.argv[3]
certfile, keyfile, record = (sys.argv[4:7] + ['', '', ''])[:3]
S11 = 'http://schemas.xmlsoap.org/soap/envelope/'
XSI = 'http://www.w3.org/2001/XMLSchema-instance'
REQUESTS = {'getAdminPin': ['cardSerialNumber', 'message'],
            'checkAdminPinAvailable': ['cardSerialNumber', 'certificatePem']}
def available(inner):
    return ('<c:checkAdminPinAvailableResponse><adminPinAvailableResponse>%s'
            '</adminPinAvailableResponse></c:checkAdminPinAvailableResponse>' % inner)
def pin(value):
    return '<c:getAdminPinResponse><adminPinResponse><adminPin>%s</adminPin></adminPinResponse></c:getAdminPinResponse>' % value
def fault(detail):
    return ('<s:Fault><faultcode>s:Server</faultcode><faultstring>Odmowa usługi</faultstring>%s</s:Fault>' % detail)
def recert(inner, prefix='c', declare=''):
    return '<detail><%s:WSRecertException%s>%s</%s:WSRecertException></detail>' % (prefix, declare, inner, prefix)
NESTED = ('<ignored1>CARD_NOT_FOUND</ignored1><ignored>ITEM_NOT_FOUND</ignored>'
          '<problem><detail>Brak karty</detail><stackTrace>at A</stackTrace><stackTrace>at B</stackTrace>'
          '<violations><field>serial</field><message>zły numer</message></violations>'
          '<violations><field>pem</field></violations>'
          '<errors><code>E1</code><message>pierwszy</message></errors></problem>'
          '<message>Nie znaleziono karty</message>')
ANSWERS = {
    'true': available('<available>true</available>'),
    '1': available('<available>1</available>'),
    '0': available('<available>0</available>'),
    'TRUE': available('<available>TRUE</available>'),
    'empty': available('<available></available>'),
    'xsi-int': available('<available xsi:type="xsd:int">1</available>'),
    'unknown': available('<note>x</note><available>true</available><more/>'),
    'repeated': available('<available>true</available><available>false</available>'),
    'no-inner': '<c:checkAdminPinAvailableResponse/>',
    'other-element': '<c:getAdminPinResponse/>',
    'pin': pin('12345678'),
    'pin-żółw': pin('ąęś'),
    '': pin('empty-request'),
    'pin-none': '<c:getAdminPinResponse></c:getAdminPinResponse>',
    'pin-missing': '<c:getAdminPinResponse><adminPinResponse/></c:getAdminPinResponse>',
    'nested': fault(recert(NESTED)),
    'own-prefix': fault(recert('<message>własny</message>', 'q', ' xmlns:q="%s"' % ns)),
    'numeric': fault(recert('<ignored1>27</ignored1><ignored>17</ignored>')),
    'named-last': fault(recert('<ignored1>FOREIGN_CA_NOT_ELIGIBLE</ignored1><ignored>DATA_ANONYMIZATION_EXCEPTION</ignored>')),
    'recert-28': fault(recert('<ignored1>28</ignored1>')),
    'error-18': fault(recert('<ignored>18</ignored>')),
    'no-detail': fault(''),
    'errors-two': fault(recert('<problem><errors><code>CERT_NOT_BELONGING_TO_CARD</code></errors>'
                               '<errors><code>INTERNAL_ERROR</code></errors></problem>')),
    'errors-none': fault(recert('<problem><detail>bez błędów</detail></problem>')),
    'errors-unknown': fault(recert('<problem><errors><code>NEW_CODE</code></errors></problem>')),
    'errors-no-code': fault(recert('<problem><errors><message>bez kodu</message></errors></problem>')),
}
# Answered as a whole SOAP 1.2 envelope.
SOAP12 = {
    'soap12': ('<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:c="%s"><e:Body><e:Fault>'
               '<e:Code><e:Value>e:Receiver</e:Value></e:Code><e:Reason><e:Text xml:lang="pl">Odmowa</e:Text></e:Reason>'
               '<e:Detail><c:WSRecertException><message>wersja 1.2</message></c:WSRecertException></e:Detail>'
               '</e:Fault></e:Body></e:Envelope>' % ns),
}
def check(handler, body):
    action = handler.headers.get('SOAPAction')
    if handler.headers.get('Content-Type') != 'text/xml; charset=utf-8':
        return 'content type %r' % handler.headers.get('Content-Type')
    root = ET.fromstring(body)
    if root.tag != '{%s}Envelope' % S11 or [c.tag for c in root] != ['{%s}Body' % S11]:
        return 'envelope %s %s' % (root.tag, [c.tag for c in root])
    for element in root.iter():
        if '{%s}type' % XSI in element.attrib or '{%s}encodingStyle' % S11 in element.attrib:
            return 'attributes of %s' % element.tag
    body_children = list(root[0])
    if len(body_children) != 1:
        return 'body children %d' % len(body_children)
    request = body_children[0]
    name = request.tag.rpartition('}')[2]
    if request.tag != '{%s}%s' % (ns, name) or name not in REQUESTS:
        return 'request element %s' % request.tag
    if action != '"urn:%s"' % name:
        return 'SOAPAction %r' % action
    if [c.tag for c in request] != REQUESTS[name]:
        return 'children %s' % [c.tag for c in request]
    serial = request[0].text or ''
    if name == 'getAdminPin' and serial.startswith('signed-'):
        with open(record + '/message.der', 'wb') as f:
            f.write(base64.b64decode(request[1].text or '', validate=True))
    elif name == 'getAdminPin':
        if base64.b64decode(request[1].text or '', validate=True) != serial.encode():
            return 'message %r' % request[1].text
    elif pem != '-' and request[1].text != pem:
        return 'certificatePem %r' % request[1].text
    return None
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length']))
        try:
            problem = check(self, body)
        except Exception as e:
            problem = 'unreadable: %s' % e
        if problem:
            sys.stderr.write('request refused: %s\n' % problem)
            sys.stderr.flush()
            self.answer(400, problem.encode())
            return
        serial = ET.fromstring(body)[0][0][0].text or ''
        if serial in SOAP12:
            self.answer(500, SOAP12[serial].encode())
            return
        if serial == 'huge-length':
            self.answer(508, b'', '9223372036854775807')
            return
        if serial == 'path':
            inner = pin(self.path)
        elif serial.startswith('signed-'):
            inner = pin(serial[len('signed-'):])
        else:
            inner = ANSWERS[serial]
        envelope = ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="%s" xmlns:c="%s"'
                    ' xmlns:xsi="%s" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><s:Body>%s</s:Body></s:Envelope>'
                    % (S11, ns, XSI, inner))
        self.answer(500 if '<s:Fault>' in inner else 200, envelope.encode())
    def answer(self, status, data, announced=None):
        self.send_response(status)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', announced or str(len(data)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', port), Handler)
if certfile:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(certfile, keyfile)
    server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)PY";

}  // namespace orvalis::test
