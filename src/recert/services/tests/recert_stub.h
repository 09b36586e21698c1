/*
 * Supplies a python3 SOAP server as program text: recertStubScript() joins kRecertStubScript to
 * kSoapTlsServe, and the result is meant to run as one script. A POST goes through do_POST to
 * check, which identifies the operation and lets match compare its children with REQUESTS; the
 * answer then comes from ANSWERS or from scripted, which falls back to USUAL. Requests share the
 * folder, where SCRIPT_LOCK keeps two threads from taking the same one-time answer. Without a
 * certificate, serve_forever blocks before the TLS lines; with one, the first piece ends having
 * set context, cert and key, so the order of the two pieces matters.
 */
#pragma once

// The renewal service and the certificate service in python3 on loopback,
// shared by the tests of the bindings and of the connector.
//
// Arguments: port, the services' namespace, a folder, and optionally the
// server's certificate and key files (PEM; then the server speaks TLS 1.2
// through python's ssl). Each request is checked with xml.etree (framing,
// namespaces, SOAPAction, the children of every element in the order the
// messages give, no xsi:type but on the three requests without children,
// which must carry their own) and written to <folder>/<operation>.xml. A
// request that fails a check is answered 400, the reason on stderr.
// Otherwise the last segment of the request's path names the answer: an
// entry of ANSWERS (the body's content; a Fault is sent with status 500),
// "stall" (no answer for 8 seconds), "http-<status>" (that status, no
// body), "huge-length" (status 508 announcing 9223372036854775807 bytes and
// sending none), or anything else: the operation's scripted answer, else
// its usual answer in USUAL. A run scripts an operation in <folder>/answers:
// files "<operation>.<n>" are answered once each in name order, then the
// file "<operation>" every time; a text starting "<r:" or "<s:Fault" is the
// body's content as it stands, any other the content of the operation's
// response element. Requests are served each on a thread of its own; the
// TLS end is soap_tls_peer.h's.

#include <string>

#include "src/engine/tests/soap_tls_peer.h"

namespace recerttest {

// A path ending in an ANSWERS key wins over scripted files, which are then not consumed. One-time
// files sort as text, so "recertify.10" is used before "recertify.2"; the dot in the prefix keeps
// getNewCertificate from taking files of getNewCertificateByPublicKey. The .xml file is written
// once check knows the operation, even if match then refuses the children; the .path file needs an
// accepted request. In match, an unmarked child must occur exactly once: a missing recertCode is
// reported as missing, a second as unexpected, while "partnerName?" may be absent. After "stall"
// sleeps, the scripted or usual answer is still sent.
inline constexpr char kRecertStubScript[] = R"PY(
import base64, http.server, os, sys, threading, time
import xml.etree.ElementTree as ET
port, ns, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3]
certfile, keyfile = (sys.argv[4:6] + ['', ''])[:2]
S11 = 'http://schemas.xmlsoap.org/soap/envelope/'
XSI = 'http://www.w3.org/2001/XMLSchema-instance'
# Child names in order; "?" optional, "*" repeated; a tuple holds a complex
# child's own children (it may also be empty: a null request).
AGREEMENT = ['agreementType', 'agreementVersion', 'agreed']
REQUESTS = {
    'getDictionary': ['dictionaryId', 'language'],
    'openRecertSession': ['recertCode', 'partnerName?'],
    'openRecertSessionNew': ['recertCode', 'partnerName?'],
    'getRecertificationParameters': [],
    'getSupportedCards': [],
    'getSupportedCardsV2': [],
    'getTransportCode': ['sessionId'],
    'getNewCertificateData': [('request', ['certificatePem', 'code', 'certificateBeginningType'])],
    'prepareAgreement': ['sessionId', ('request', ['cardSn', 'publicKey', 'periodOfValidity', 'languageVersionKey?'])],
    'getRecertificationContractData': ['digestB64'],
    'recertify': ['sessionId', ('request', ['signedAgreement', 'email', 'installZVeraCode?', 'phoneNumber?',
                                            ('marketingAgreements*', AGREEMENT)])],
    'getNewCertificate': ['oldCertificatePem'],
    'getNewCertificateByPublicKey': [('request', ['cardSn', 'publicKey'])],
}
EMPTY_TYPED = ('getRecertificationParameters', 'getSupportedCards', 'getSupportedCardsV2')
def match(element, pattern, where):
    children = list(element)
    if not children and not (element.text or '').strip() and pattern and where != 'body':
        return None  # an empty complex element
    i = 0
    for item in pattern:
        name, inner = item if isinstance(item, tuple) else (item, None)
        mark = name[-1] if name[-1] in '?*' else ''
        name = name.rstrip('?*')
        count = 0
        while i < len(children) and children[i].tag == name and (count == 0 or mark == '*'):
            if inner is not None:
                problem = match(children[i], inner, name)
                if problem:
                    return problem
            elif len(children[i]):
                return '%s has children' % name
            i += 1
            count += 1
        if count == 0 and not mark:
            return '%s missing in %s: %s' % (name, where, [c.tag for c in children])
    if i != len(children):
        return 'unexpected %s in %s' % ([c.tag for c in children[i:]], where)
    return None
def check(handler, body):
    if handler.headers.get('Content-Type') != 'text/xml; charset=utf-8':
        return None, 'content type %r' % handler.headers.get('Content-Type')
    root = ET.fromstring(body)
    if root.tag != '{%s}Envelope' % S11 or [c.tag for c in root] != ['{%s}Body' % S11]:
        return None, 'envelope %s %s' % (root.tag, [c.tag for c in root])
    children = list(root[0])
    if len(children) != 1:
        return None, 'body children %d' % len(children)
    request = children[0]
    name = request.tag.rpartition('}')[2]
    if request.tag != '{%s}%s' % (ns, name) or name not in REQUESTS:
        return None, 'request element %s' % request.tag
    if handler.headers.get('SOAPAction') != '"urn:%s"' % name:
        return None, 'SOAPAction %r' % handler.headers.get('SOAPAction')
    for element in root.iter():
        if '{%s}encodingStyle' % S11 in element.attrib:
            return None, 'encodingStyle on %s' % element.tag
        typed = element.attrib.get('{%s}type' % XSI)
        if element is request and name in EMPTY_TYPED:
            if typed != 'ns1:' + name or len(element):
                return None, 'empty request %s typed %r' % (name, typed)
        elif typed is not None:
            return None, 'xsi:type on %s' % element.tag
    return name, match(request, REQUESTS[name], 'body')
def wrap(name, inner):
    return '<r:%sResponse>%s</r:%sResponse>' % (name, inner, name)
def usual(name):
    return wrap(name, USUAL.get(name, ''))
SCRIPT_LOCK = threading.Lock()
def scripted(name):
    folder_ = os.path.join(folder, 'answers')
    text = None
    with SCRIPT_LOCK:
        if os.path.isdir(folder_):
            once = sorted(f for f in os.listdir(folder_) if f.startswith(name + '.'))
            if once:
                path = os.path.join(folder_, once[0])
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                os.remove(path)
            elif os.path.exists(os.path.join(folder_, name)):
                with open(os.path.join(folder_, name), encoding='utf-8') as f:
                    text = f.read()
    if text is None:
        return usual(name)
    return text if text.startswith('<r:') or text.startswith('<s:Fault') else wrap(name, text)
USUAL = {
    'getDictionary': '<getDictionaryResponse><list><key>RECERT_WITH_PLUS</key><value>Plus</value></list>'
                     '<list><key>RECERT_WITH_PLUS_FOREIGN_CA</key><value>Plus obcy</value></list>'
                     '<list><key>CARD_NOT_FOUND</key><value>Nie znaleziono karty</value></list>'
                     '<list><key>RECERT_WITH_PLUS</key><value>drugi</value></list></getDictionaryResponse>',
    'openRecertSessionNew': '<recerSessionDto><sessionId>S-1234567890</sessionId><recertData>'
                            '<carriereType>NEW_CARD</carriereType><validPeriod>24</validPeriod>'
                            '<cardExchangeProgram>true</cardExchangeProgram><plusRemainingDays>1</plusRemainingDays>'
                            '<features><feature><code>HIDE_DOCUMENT_NUMBER</code></feature></features>'
                            '<features><price>1.5</price></features>'
                            '<features><feature><code>RESTORE_DOCUMENT_NUMBER</code></feature></features>'
                            '</recertData><isRecertForeignCA>false</isRecertForeignCA></recerSessionDto>',
    'getRecertificationParameters': '<recertificationParametersResponse><recertDaysBeforeEndCrtValid>30'
                                    '</recertDaysBeforeEndCrtValid><orvalisMinVersionWindows>3.9.1'
                                    '</orvalisMinVersionWindows><orvalisMinVersionMacos>1</orvalisMinVersionMacos>'
                                    '<orvalisMinVersionLinux>2</orvalisMinVersionLinux><maxContractFileSize>6'
                                    '</maxContractFileSize><maxAdditionalPeriod>90</maxAdditionalPeriod>'
                                    '<foreignCaMaxAdditionalPeriod>45</foreignCaMaxAdditionalPeriod>'
                                    '</recertificationParametersResponse>',
    'getSupportedCardsV2': '<supportedCardsV2Response><supportedModels><model>KALVEX 2</model>'
                           '<maxCertificateValidityDate>2030-01-02T03:04:05Z</maxCertificateValidityDate>'
                           '</supportedModels><supportedModels><model>IDPrime 940</model></supportedModels>'
                           '</supportedCardsV2Response>',
    'getSupportedCards': '<supportedCardsResponse><supportedModels>A</supportedModels>'
                         '<supportedModels>B</supportedModels></supportedCardsResponse>',
    'getTransportCode': '<transportCodeResponse><transportCode>T-42</transportCode></transportCodeResponse>',
    'getNewCertificateData': '<newCertificateDataResponse><dn><entry><key>2.5.4.3</key><value>Jan Kowalski</value>'
                             '</entry><entry><key>2.5.4.97</key><value>VATPL-1</value></entry><entry><key>2.5.4.6'
                             '</key><value>PL</value></entry><entry><key>2.5.4.42</key></entry></dn>'
                             '<notBefore>2026-03-04T23:30:00Z</notBefore><notAfter>2028-03-04T00:00:00+01:00'
                             '</notAfter></newCertificateDataResponse>',
    'prepareAgreement': '<preparedAgreeemnt><agreement>JVBERi0xLjQK</agreement></preparedAgreeemnt>',
    'getRecertificationContractData': '<recertificationContractDataResponse><periodOfValidity>FROM_NOW'
                                      '</periodOfValidity></recertificationContractDataResponse>',
    'recertify': '<recertifyResult><status>COMPLETED</status><newCertificatePem>PEM-NOWY</newCertificatePem>'
                 '</recertifyResult>',
    'getNewCertificate': '<recertCertificateDto><sn>1</sn><notBefore>2026</notBefore><notAfter/>'
                         '<certificatePem>PEM-Z-SERWERA</certificatePem></recertCertificateDto>',
    'getNewCertificateByPublicKey': '<recertCertificateDto><certificatePem>PEM-PO-KLUCZU</certificatePem>'
                                    '<notAfter/><notBefore/><sn>2</sn></recertCertificateDto>',
}
def fault(detail, string='Odmowa usługi'):
    return '<s:Fault><faultcode>s:Server</faultcode><faultstring>%s</faultstring>%s</s:Fault>' % (string, detail)
def recert(inner, prefix='r'):
    return '<detail><%s:WSRecertException>%s</%s:WSRecertException><second>x</second></detail>' % (prefix, inner, prefix)
def errors(*pairs):
    return recert('<problem>%s</problem>' % ''.join(
        '<errors><code>%s</code><message>%s</message></errors>' % pair for pair in pairs))
SESSION = '<r:openRecertSessionNewResponse><recerSessionDto>%s</recerSessionDto></r:openRecertSessionNewResponse>'
ANSWERS = {
    # reading: any order, unknown elements, references, nil, empty values
    'session-reversed': SESSION % ('<isRecertForeignCA>1</isRecertForeignCA><recertData><features><feature>'
                                   '<code>A</code></feature></features><other/><features><feature><code>B</code>'
                                   '</feature></features><plusRemainingDays>true</plusRemainingDays>'
                                   '<validPeriod>12</validPeriod><carriereType>2</carriereType></recertData>'
                                   '<sessionId>S-r</sessionId><sessionId>S-second</sessionId>'),
    'session-unknown': SESSION % ('<note a="1">first<b/></note><sessionId>S-u</sessionId><more>second</more>'),
    'session-no-data': SESSION % '<sessionId>S-n</sessionId>',
    'session-href': ('<r:openRecertSessionNewResponse><recerSessionDto><sessionId>S-h</sessionId>'
                     '<recertData href="#d1"/></recerSessionDto></r:openRecertSessionNewResponse>'
                     '<r:recertDataDto id="d1"><validPeriod>7</validPeriod></r:recertDataDto>'),
    'session-nil': ('<r:openRecertSessionNewResponse><recerSessionDto xsi:nil="true"/>'
                    '</r:openRecertSessionNewResponse>'),
    'session-empty-bool': SESSION % '<sessionId>S</sessionId><isRecertForeignCA></isRecertForeignCA>',
    'session-yes-bool': SESSION % '<sessionId>S</sessionId><isRecertForeignCA>yes</isRecertForeignCA>',
    'session-author-int': SESSION % ('<recertData><features><feature><author><id xsi:type="xsd:int">17</id></author>'
                                     '<version>3</version><code>X</code><type>PROPERTY</type></feature>'
                                     '<selectedFeatureValue><author><id>raw</id></author><value>v</value>'
                                     '</selectedFeatureValue></features></recertData>'),
    'feature-type-3': SESSION % '<recertData><features><feature><type>3</type></feature></features></recertData>',
    'period-1': ('<r:getRecertificationContractDataResponse><recertificationContractDataResponse><periodOfValidity>1'
                 '</periodOfValidity></recertificationContractDataResponse></r:getRecertificationContractDataResponse>'),
    'period-2': ('<r:getRecertificationContractDataResponse><recertificationContractDataResponse><periodOfValidity>2'
                 '</periodOfValidity></recertificationContractDataResponse></r:getRecertificationContractDataResponse>'),
    'period-lower': ('<r:getRecertificationContractDataResponse><recertificationContractDataResponse>'
                     '<periodOfValidity>from_now</periodOfValidity></recertificationContractDataResponse>'
                     '</r:getRecertificationContractDataResponse>'),
    'period-from-end': ('<r:getRecertificationContractDataResponse><recertificationContractDataResponse>'
                        '<periodOfValidity>FROM_END_OLD_CRT</periodOfValidity></recertificationContractDataResponse>'
                        '</r:getRecertificationContractDataResponse>'),
    'contract-none': '<r:getRecertificationContractDataResponse/>',
    'parameters-none': '<r:getRecertificationParametersResponse/>',
    'cards-none': '<r:getSupportedCardsV2Response><supportedCardsV2Response/></r:getSupportedCardsV2Response>',
    'cards-absent': '<r:getSupportedCardsV2Response/>',
    'dictionary-none': '<r:getDictionaryResponse><getDictionaryResponse/></r:getDictionaryResponse>',
    'agreement-misspelt': ('<r:prepareAgreementResponse><preparedAgreement><agreement>QQ==</agreement>'
                           '</preparedAgreement></r:prepareAgreementResponse>'),
    'agreement-empty': ('<r:prepareAgreementResponse><preparedAgreeemnt><agreement/></preparedAgreeemnt>'
                        '</r:prepareAgreementResponse>'),
    'recertify-progress': '<r:recertifyResponse><recertifyResult><status>2</status></recertifyResult></r:recertifyResponse>',
    'recertify-rejected': ('<r:recertifyResponse><recertifyResult><status>REJECTED</status>'
                           '<reasonFailure> brak zgody</reasonFailure></recertifyResult></r:recertifyResponse>'),
    'recertify-rejected-bare': ('<r:recertifyResponse><recertifyResult><status>REJECTED</status></recertifyResult>'
                                '</r:recertifyResponse>'),
    'recertify-unknown': ('<r:recertifyResponse><recertifyResult><status>COMPLETED</status><extra>e</extra>'
                          '<newCertificatePem>PEM</newCertificatePem></recertifyResult></r:recertifyResponse>'),
    'recertify-status-3': '<r:recertifyResponse><recertifyResult><status>3</status></recertifyResult></r:recertifyResponse>',
    'recertify-status-empty': '<r:recertifyResponse><recertifyResult><status/></recertifyResult></r:recertifyResponse>',
    'recertify-none': '<r:recertifyResponse/>',
    'transport-none': '<r:getTransportCodeResponse/>',
    'dn-none': '<r:getNewCertificateDataResponse/>',
    'dn-no-after': ('<r:getNewCertificateDataResponse><newCertificateDataResponse><dn><entry><key>k</key></entry>'
                    '<entry><key>k</key><value>v</value></entry><junk/></dn><notBefore>2026-01-01T00:00:00Z'
                    '</notBefore></newCertificateDataResponse></r:getNewCertificateDataResponse>'),
    'certificate-absent': '<r:getNewCertificateResponse/>',
    'certificate-nil': '<r:getNewCertificateResponse><recertCertificateDto xsi:nil="true"/></r:getNewCertificateResponse>',
    'certificate-empty': '<r:getNewCertificateResponse><recertCertificateDto/></r:getNewCertificateResponse>',
    'certificate-by-key-absent': '<r:getNewCertificateByPublicKeyResponse/>',
    'other-element': '<r:somethingElse/>',
    'empty-body': '',
    # A 6 MiB application: bytes 0 to 255 over and over.
    'agreement-big': ('<r:prepareAgreementResponse><preparedAgreeemnt><agreement>%s</agreement></preparedAgreeemnt>'
                      '</r:prepareAgreementResponse>' % base64.b64encode(bytes(range(256)) * 24576).decode()),
    'overflow': ('<r:getSupportedCardsResponse><supportedCardsResponse>' + '<supportedModels>m</supportedModels>' * 100002 +
                 '</supportedCardsResponse></r:getSupportedCardsResponse>'),
    # faults
    'fault-errors': fault(errors(('CARD_NOT_FOUND', 'brak'), ('USED_CODE', 'drugi'))),
    'fault-operation': fault(errors(('OPERATION_ERROR', 'OPERATION_ERROR'))),
    'fault-operation-text': fault(errors(('OPERATION_ERROR', ' serwer nie działa'))),
    'fault-unknown-code': fault(errors(('NEW_CODE', 'x'))),
    'fault-prefixed': fault(recert('<problem><r:errors><code>CARD_NOT_FOUND</code><message>m</message></r:errors>'
                                   '</problem>')),
    'fault-unclosed': fault(recert('<problem><errors><code>CARD_NOT_FOUND</code><message>m</message></problem>')),
    'fault-no-detail': fault(''),
}
SOAP12 = ('<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:r="%s"><e:Body>'
          '<r:getTransportCodeResponse><transportCodeResponse><transportCode>T-12</transportCode>'
          '</transportCodeResponse></r:getTransportCodeResponse></e:Body></e:Envelope>' % ns)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length']))
        try:
            name, problem = check(self, body)
        except Exception as e:
            name, problem = None, 'unreadable: %s' % e
        if name:
            with open(os.path.join(folder, name + '.xml'), 'wb') as f:
                f.write(body)
        if problem:
            sys.stderr.write('request refused: %s\n' % problem)
            sys.stderr.flush()
            self.answer(400, problem.encode())
            return
        # The request line as sent (self.path has leading slashes collapsed).
        target = self.requestline.split(' ')[1]
        case = target.rstrip('/').rpartition('/')[2]
        with open(os.path.join(folder, name + '.path'), 'w') as f:
            f.write(target)
        if case == 'stall':
            time.sleep(8)
        if case.startswith('http-'):
            self.answer(int(case[5:]), b'')
            return
        if case == 'soap12':
            self.answer(200, SOAP12.encode())
            return
        if case == 'huge-length':
            self.answer(508, b'', '9223372036854775807')
            return
        inner = ANSWERS[case] if case in ANSWERS else scripted(name)
        envelope = ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="%s" xmlns:r="%s"'
                    ' xmlns:xsi="%s" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><s:Body>%s</s:Body></s:Envelope>'
                    % (S11, ns, XSI, inner))
        self.answer(500 if '<s:Fault>' in inner else 200, envelope.encode())
    def answer(self, status, data, announced=None):
        try:
            self.send_response(status)
            self.send_header('Content-Type', 'text/xml; charset=utf-8')
            self.send_header('Content-Length', announced or str(len(data)))
            self.send_header('Connection', 'close')
            self.end_headers()
            self.wfile.write(data)
        except Exception:
            pass
    def log_message(self, *args):
        pass
# A stalled answer must not hold the others.
if not certfile:
    http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
import ssl
http.server.HTTPServer = http.server.ThreadingHTTPServer
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
cert, key = certfile, keyfile
)PY";

// The whole script: the services, then the TLS server's end.
inline std::string recertStubScript() { return std::string(kRecertStubScript) + kSoapTlsServe; }

}  // namespace recerttest
