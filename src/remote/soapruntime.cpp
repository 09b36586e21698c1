/*
 * Supplies the parts that the services' gSOAP contexts share: namespace tables, the Content-Length
 * check, registry settings and a transport over memory. Each part is put on a context by setting
 * its fields or callbacks, and gSOAP then calls back into this code while it sends and receives.
 * The transport finds its object through the context's user field, so that field must stay
 * untouched while the transport is attached.
 */
#include "src/remote/soapruntime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "registry/registrystring.h"
#include "src/config/registryhelpers.h"

// The global table of the runtime, used only by contexts that install none
// of their own: the envelope namespaces without a service namespace.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

namespace remote {

namespace {

constexpr std::size_t kEnvelopeEntries = 4;
constexpr std::size_t kSettingMaxBytes = 1024;

using ParseHeader = int (*)(struct soap *, const char *, const char *);

// gSOAP's own HTTP header parser, the one a fresh context has (none when
// that context could not be made: every answer is then refused).
ParseHeader gsoapParseHeader() {
    // Probed once, on first use, and kept for the process; a failed probe is kept too, so parsing
    // headers then ends in SOAP_EOM from that point on.
    static const ParseHeader own = [] {
        struct soap *probe = soap_new();
        if (!probe) return static_cast<ParseHeader>(nullptr);
        const ParseHeader parser = probe->fparsehdr;
        soap_free(probe);
        return parser;
    }();
    return own;
}

// Whether `value` (blanks around it allowed) is a decimal within `limit`
// (none when 0).
bool lengthFits(const char *value, std::uint64_t limit) {
    const char *p = value;
    while (*p == ' ' || *p == '\t') ++p;
    std::uint64_t length = 0;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Checked before multiplying, so the sum cannot wrap: the largest length let through is
        // 1844674407370955160, and ten times that plus 9 still fits in 64 bits. A wrapped length
        // could otherwise pass as a small one.
        if (length > (UINT64_MAX - 9) / 10) return false;
        length = length * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    const bool decimal = p != digits;
    while (*p == ' ' || *p == '\t') ++p;
    // An empty value, a sign or trailing text fails here: "12 " is accepted, while "-1", "12a" and
    // "1 2" are not. A length equal to the limit fits.
    return decimal && *p == '\0' && (!limit || length <= limit);
}

int parseHeader(struct soap *soap, const char *key, const char *value) {
    // The length is checked before gSOAP's parser sees the header, so a refused value is never
    // stored in the context.
    if (key && value && ::soap_tag_cmp(key, "Content-Length") == 0 && !lengthFits(value, soap->recv_maxlength))
        return SOAP_LENGTH;
    const ParseHeader own = gsoapParseHeader();
    return own ? own(soap, key, value) : SOAP_EOM;
}

}  // namespace

void installContentLengthCheck(struct soap *soap) {
    if (soap) soap->fparsehdr = parseHeader;
}

SoapNamespaceTable::SoapNamespaceTable(std::string targetNamespace)
    : SoapNamespaceTable(std::move(targetNamespace), std::string()) {}

// The rows point into the member strings, which is why these are filled first and the class cannot
// be copied. The seven rows hold four envelope entries, up to two services and at least one null
// row, which ends the table for gSOAP; with one service, two null rows remain.
SoapNamespaceTable::SoapNamespaceTable(std::string targetNamespace, std::string secondNamespace)
    : targetNamespace_(std::move(targetNamespace)), secondNamespace_(std::move(secondNamespace)) {
    std::copy(namespaces, namespaces + kEnvelopeEntries, entries_);
    std::size_t next = kEnvelopeEntries;
    entries_[next++] = {"ns1", targetNamespace_.c_str(), nullptr, nullptr};
    if (!secondNamespace_.empty()) entries_[next++] = {"ns2", secondNamespace_.c_str(), nullptr, nullptr};
    while (next < std::size(entries_)) entries_[next++] = {nullptr, nullptr, nullptr, nullptr};
}

void SoapNamespaceTable::install(struct soap *soap) const { soap_set_namespaces(soap, entries_); }

std::string remoteServiceSettingsKey() { return std::string(kEngineRegistryKey) + "\\RemoteServices"; }

std::string remoteServiceSetting(std::string_view name, std::string_view fallback) {
    std::string value;
    // A failed read and an empty value are treated alike, so callers cannot tell a missing setting
    // from a blank one.
    if (!orvalis::platform::readRegistryString(orvalis::platform::RegistryHive::LocalMachine,
                                               remoteServiceSettingsKey(), name, kSettingMaxBytes, value) ||
        value.empty())
        return std::string(fallback);
    return value;
}

void SoapMemoryTransport::attach(struct soap *soap) {
    soap->user = this;
    soap->fopen = open;
    soap->fsend = send;
    soap->frecv = recv;
    soap->fclose = close;
    soap->fclosesocket = closeSocket;
    soap->fshutdownsocket = shutdownSocket;
}

void SoapMemoryTransport::setInput(std::string text) {
    input = std::move(text);
    // Without this reset, reading would go on at the old offset, which may lie past the end of a
    // shorter text and make the subtraction in recv wrap.
    readOffset = 0;
}

// Returns 0 because gSOAP needs a descriptor other than SOAP_INVALID_SOCKET to take the connection
// as made.
SOAP_SOCKET SoapMemoryTransport::open(struct soap *, const char *, const char *, int) { return 0; }

int SoapMemoryTransport::send(struct soap *soap, const char *data, std::size_t length) {
    static_cast<SoapMemoryTransport *>(soap->user)->sent.append(data, length);
    return SOAP_OK;
}

std::size_t SoapMemoryTransport::recv(struct soap *soap, char *buffer, std::size_t size) {
    auto *self = static_cast<SoapMemoryTransport *>(soap->user);
    // With 10 bytes of input and a buffer of 4, successive calls return 4, 4, 2 and then 0, which
    // gSOAP takes as the end of the input.
    const std::size_t n = std::min(size, self->input.size() - self->readOffset);
    std::memcpy(buffer, self->input.data() + self->readOffset, n);
    self->readOffset += n;
    return n;
}

int SoapMemoryTransport::close(struct soap *soap) {
    // Since no real socket exists, marking the context as disconnected is all there is to do.
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

int SoapMemoryTransport::closeSocket(struct soap *, SOAP_SOCKET) { return SOAP_OK; }

int SoapMemoryTransport::shutdownSocket(struct soap *, SOAP_SOCKET, int) { return SOAP_OK; }

}  // namespace remote
