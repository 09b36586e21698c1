#pragma once

// The remote signature service's device-activation and key services as
// python3-spyne applications on loopback over TLS 1.2 (python's ssl), shared
// by the tests of the configuration program's clients and of the program.
//
// Arguments: port, the services' namespace, a folder, the server's
// certificate and key files (PEM) and a PEM file that the key service gives
// as every key's certificate. Paths ending in "/zvera/ws/activation" and
// "/zvera/ws/keys" reach the two services (any prefix); each request's body
// is written to <folder>/<operation>.xml (the operation from its
// SOAPAction) and its path to <folder>/<operation>.path.
//
// The key identifier chooses the answer: "NORESULT" an answer without its
// result element, "FAULT-<code>" a Server fault with the fault string
// "Odmowa usługi" and a ns1:WSSignException detail listing <code> and a
// second error and a violation, "BIG" an internal id of 200000 characters;
// any other key K the internal id "INT-K" (time-out 120 s) and, from the key
// service, K's certificate record. The state of "INT-REJECT" is
// TRANSACTION_REJECTED, of "INT-TIMEOUT" TRANSACTION_TIMED_OUT, of
// "INT-NODEVID" GENERATED without devId, "INT-NODTO" has no deviceIdDto,
// "INT-FAULT-<code>" faults as above; any other internal id "INT-K" is
// AWAITING_ACCEPTANCE for its first two queries and then GENERATED with the
// device id "DEV-K". The TLS end is soap_tls_peer.h's.

#include <string>

#include "src/engine/tests/soap_tls_peer.h"

namespace zveratest {

inline constexpr char kZVeraStubScript[] = R"PY(
import http.server, io, os, sys, threading, time
from wsgiref.simple_server import WSGIRequestHandler
from lxml import etree
from spyne import Application, rpc, ServiceBase, Unicode, Integer, Long, Boolean, ComplexModel, Enum, Fault
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication
port, ns, folder, certfile, keyfile, pemfile = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
PEM = open(pemfile).read()
# The messages' children are unqualified.
def plain(t):
    return t.customize(sub_ns='')
def model(name, fields):
    return type(name, (ComplexModel,), {'__namespace__': ns, '__type_name__': name,
                                        '_type_info': [(k, plain(v)) for k, v in fields]})
Status = Enum('AWAITING_ACCEPTANCE', 'TRANSACTION_REJECTED', 'TRANSACTION_TIMED_OUT', 'GENERATED', 'INACTIVE',
              type_name='deviceIdStatus')
Request = model('createNewDeviceIdRequest', [('description', Unicode), ('deviceName', Unicode), ('keyId', Unicode)])
Created = model('createDeviceIdResponse', [('deviceIdInternalId', Unicode), ('timeoutSeconds', Integer)])
DeviceId = model('deviceIdDto', [('id', Unicode), ('devId', Unicode), ('status', Status), ('created', Long),
                                 ('generated', Long), ('deviceName', Unicode), ('description', Unicode),
                                 ('active', Boolean), ('inactivated', Long)])
Certificate = model('certificateDto', [('id', Unicode), ('installed', Long), ('certificatePem', Unicode),
                                       ('notBefore', Unicode), ('notAfter', Unicode), ('serialNumberHex', Unicode),
                                       ('subjectCN', Unicode), ('subjectOrganization', Unicode),
                                       ('subjectSerialNumber', Unicode), ('contractNumber', Unicode),
                                       ('signServiceInstalled', Boolean)])
def refuse(code):
    exception = etree.Element('{%s}WSSignException' % ns, nsmap={'ns1': ns})
    etree.SubElement(exception, 'ignored1').text = 'ACCOUNT_LOCKED'
    problem = etree.SubElement(exception, 'problem')
    for c, m in ((code, 'pierwszy błąd'), ('SECOND', 'drugi')):
        error = etree.SubElement(problem, 'errors')
        etree.SubElement(error, 'code').text = c
        etree.SubElement(error, 'message').text = m
    violation = etree.SubElement(problem, 'violations')
    etree.SubElement(violation, 'field').text = 'keyId'
    etree.SubElement(violation, 'message').text = 'zły'
    raise Fault(faultcode='Server', faultstring='Odmowa usługi', detail=exception)
polls = {}
lock = threading.Lock()
class Activation(ServiceBase):
    @rpc(plain(Request), _returns=plain(Created), _in_message_name='createNewDeviceId',
         _out_variable_name='createDeviceIdResponse')
    def createNewDeviceId(ctx, request):
        key = (request.keyId if request else None) or ''
        if key == 'NORESULT':
            return None
        if key.startswith('FAULT-'):
            refuse(key[6:])
        internal = 'X' * 200000 if key == 'BIG' else 'INT-' + key
        return Created(deviceIdInternalId=internal, timeoutSeconds=120)
    @rpc(plain(Unicode), _returns=plain(DeviceId), _in_message_name='getDeviceIdByInternalId',
         _in_variable_names={'internal': 'deviceInternalId'}, _out_variable_name='deviceIdDto')
    def getDeviceIdByInternalId(ctx, internal):
        internal = internal or ''
        with lock:
            polls[internal] = polls.get(internal, 0) + 1
            count = polls[internal]
        if internal == 'INT-NODTO':
            return None
        if internal.startswith('INT-FAULT-'):
            refuse(internal[10:])
        record = DeviceId(id=internal, status='AWAITING_ACCEPTANCE', created=1767225600000, deviceName='komputer',
                          active=True)
        if internal == 'INT-REJECT':
            record.status = 'TRANSACTION_REJECTED'
        elif internal == 'INT-TIMEOUT':
            record.status = 'TRANSACTION_TIMED_OUT'
        elif internal == 'INT-NODEVID':
            record.status = 'GENERATED'
        elif count > 2:
            record.status, record.devId, record.generated = 'GENERATED', 'DEV-' + internal[4:], 1767225660000
        return record
class Keys(ServiceBase):
    @rpc(plain(Unicode), _returns=plain(Certificate), _in_message_name='getCertificateByKeyId',
         _in_variable_names={'key': 'keyId'}, _out_variable_name='certificateDto')
    def getCertificateByKeyId(ctx, key):
        key = key or ''
        if key == 'NORESULT':
            return None
        if key.startswith('FAULT-'):
            refuse(key[6:])
        return Certificate(id='C-' + key, installed=1, certificatePem=PEM, notBefore='2026-01-01',
                           notAfter='2028-01-01', serialNumberHex='0A1B', subjectCN='Jan Kowalski',
                           signServiceInstalled=True)
APPS = {'/zvera/ws/activation': WsgiApplication(Application([Activation], ns, in_protocol=Soap11(),
                                                            out_protocol=Soap11())),
        '/zvera/ws/keys': WsgiApplication(Application([Keys], ns, in_protocol=Soap11(), out_protocol=Soap11()))}
def dispatch(environ, start_response):
    body = environ['wsgi.input'].read(int(environ.get('CONTENT_LENGTH') or 0))
    operation = environ.get('HTTP_SOAPACTION', '').strip('"').rpartition(':')[2] or 'unknown'
    with open(os.path.join(folder, operation + '.xml'), 'wb') as f:
        f.write(body)
    with open(os.path.join(folder, operation + '.path'), 'w') as f:
        f.write(environ.get('PATH_INFO', ''))
    environ['wsgi.input'] = io.BytesIO(body)
    for suffix, app in APPS.items():
        if environ.get('PATH_INFO', '').endswith(suffix):
            return app(environ, start_response)
    start_response('404 Not Found', [('Content-Type', 'text/plain'), ('Content-Length', '0')])
    return [b'']
class AppServer(http.server.ThreadingHTTPServer):
    base_environ = {'SERVER_NAME': 'localhost', 'SERVER_PORT': str(port), 'GATEWAY_INTERFACE': 'CGI/1.1',
                    'SCRIPT_NAME': ''}
    def get_app(self):
        return dispatch
class Handler(WSGIRequestHandler):
    def log_message(self, *args):
        pass
http.server.HTTPServer = AppServer
import ssl
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
cert, key = certfile, keyfile
)PY";

// The whole script: the services, then the TLS server's end.
inline std::string zveraStubScript() { return std::string(kZVeraStubScript) + kSoapTlsServe; }

}  // namespace zveratest
