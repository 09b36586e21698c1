#pragma once

// Answers and values of the SOAP binding tests that run a proxy on a memory
// transport (remote::SoapMemoryTransport): an HTTP answer, a SOAP 1.1
// envelope, and base64Binary values of a generated code namespace.

#include <stdsoap2.h>

#include <cstring>
#include <string>

namespace soapwire {

// An HTTP answer with `body`: 200 OK or `status` as a server error.
inline std::string http(const std::string &body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// A SOAP 1.1 envelope (prefix "S") whose body holds `content`.
inline std::string envelope(const std::string &content) {
    return "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>" + content +
           "</S:Body></S:Envelope>";
}

// The octets of a base64Binary value.
template <class Binary>
std::string bytes(const Binary &b) {
    return std::string(reinterpret_cast<const char *>(b.__ptr), b.__size);
}

// A base64Binary value of `data` in a buffer owned by the context.
template <class Binary>
Binary binary(struct soap *soap, const std::string &data) {
    Binary b;
    b.soap_default(soap);
    b.__ptr = static_cast<unsigned char *>(soap_malloc(soap, data.size() + 1));
    std::memcpy(b.__ptr, data.data(), data.size());
    b.__size = static_cast<int>(data.size());
    return b;
}

}  // namespace soapwire
