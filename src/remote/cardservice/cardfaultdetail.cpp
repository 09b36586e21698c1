/*
 * Turns the literal XML of a SOAP fault's detail into an exception object that belongs to the
 * caller's gSOAP context. The text is checked for size, scanned for the prefix of its first
 * element and wrapped in an element that declares this prefix; a short-lived second context then
 * parses it from memory. The result is copied into the caller's context before the second one is
 * released, so nothing returned points into freed memory.
 */
#include "src/remote/cardservice/cardfaultdetail.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "src/remote/soapruntime.h"

namespace CardService {

namespace {

// 1,048,576 bytes; a text of just that size is still read, one byte more gives SOAP_EOM.
constexpr std::size_t kDetailMaxBytes = 1 << 20;
constexpr const char *kWrapperTag = "detail";
constexpr const char *kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

struct SoapContextRelease {
    // The order counts: first the C++ objects, then the remaining data, and the context that
    // manages both last.
    void operator()(struct soap *soap) const {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};
using SoapContext = std::unique_ptr<struct soap, SoapContextRelease>;

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The prefix of the first start tag's name: empty for an unprefixed name,
// false when there is no start tag or the prefix is not a plain name.
bool firstElementPrefix(std::string_view xml, std::string_view &prefix) {
    // Skips declarations, comments and end tags: in "<?xml ...?><ns2:a>" the first "<" is passed
    // over and the second gives "ns2".
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        if (at + 1 >= xml.size() || xml[at + 1] == '?' || xml[at + 1] == '!' || xml[at + 1] == '/') continue;
        const std::size_t start = at + 1;
        std::size_t end = start;
        while (end < xml.size() && isNameChar(xml[end])) ++end;
        if (end < xml.size() && xml[end] == ':') {
            prefix = xml.substr(start, end - start);
            return !prefix.empty();
        }
        prefix = {};
        return true;
    }
    return false;
}

const char *targetNamespace(const struct soap *soap) {
    for (const struct Namespace *entry = soap->namespaces; entry && entry->id; ++entry)
        if (std::strcmp(entry->id, "ns1") == 0) return entry->ns;
    return nullptr;
}

// The namespace goes between double quotes without escaping, so a value with one of these
// characters is left out.
bool isAttributeSafe(std::string_view value) { return value.find_first_of("\"<&") == std::string_view::npos; }

// The detail inside an element that declares the service namespace for the
// detail's own prefix, and xsi.
std::string wrapDetail(std::string_view xml, std::string_view prefix, const char *ns) {
    std::string wrapped = std::string("<") + kWrapperTag + " xmlns:xsi=\"" + kXsiNamespace + "\"";
    if (ns && isAttributeSafe(ns)) {
        wrapped += prefix.empty() ? std::string(" xmlns") : " xmlns:" + std::string(prefix);
        wrapped += "=\"" + std::string(ns) + "\"";
    }
    wrapped += ">";
    wrapped += xml;
    wrapped += std::string("</") + kWrapperTag + ">";
    return wrapped;
}

}  // namespace

int readRecertException(struct soap *owner, const char *detailXml, ns1__WSRecertException *&out) {
    out = nullptr;
    if (!detailXml || !*detailXml) return SOAP_NO_DATA;
    const std::string_view xml(detailXml);
    if (xml.size() > kDetailMaxBytes) return SOAP_EOM;
    std::string_view prefix;
    if (!firstElementPrefix(xml, prefix)) return SOAP_NO_TAG;

    SoapContext context(soap_new2(owner->imode, owner->omode));
    if (!context) return SOAP_EOM;
    struct soap *soap = context.get();
    soap_set_namespaces(soap, owner->namespaces);
    soap->maxlevel = owner->maxlevel;
    remote::SoapMemoryTransport input(wrapDetail(xml, prefix, targetNamespace(owner)));
    input.attach(soap);
    soap->recv_maxlength = input.input.size();

    // The wrapper has to be entered first, so that the next read starts at the detail's own
    // element.
    if (soap_begin_recv(soap) || soap_element_begin_in(soap, kWrapperTag, 0, nullptr)) return soap->error;
    const auto *read = soap_in_ns1__WSRecertException(soap, "ns1:WSRecertException", nullptr, nullptr);
    // A null result without a recorded error still has to be a failure, or the caller would take
    // it for SOAP_OK.
    if (!read) return soap->error ? soap->error : SOAP_TAG_MISMATCH;
    out = soap_dup_ns1__WSRecertException(owner, nullptr, read);
    return out ? SOAP_OK : SOAP_EOM;
}

int readRecertException(CardEndpointSoapBindingProxy &proxy, ns1__WSRecertException *&out) {
    return readRecertException(proxy.soap, proxy.soap_fault_detail(), out);
}

}  // namespace CardService
