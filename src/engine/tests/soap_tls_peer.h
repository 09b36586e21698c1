#pragma once

// The end of the python3 HTTPS peers of the SOAP transport's tests: serves
// the script's `Handler` on 127.0.0.1:`port` with `cert` and `key` over the
// `context` the script made. Each connection ends with the server's
// close_notify, sent without waiting for the client's (which the transport
// does not send): a session ended otherwise is not resumed.
inline constexpr char kSoapTlsServe[] = R"PY(
class Server(http.server.HTTPServer):
    def shutdown_request(self, request):
        try:
            request.setblocking(False)
            request.unwrap()
        except Exception:
            pass
        super().shutdown_request(request)
context.load_cert_chain(cert, key)
server = Server(('127.0.0.1', port), Handler)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)PY";
