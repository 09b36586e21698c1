// Certificate retrieval: the query cache in front of the CA's certificate
// servers, the binary-protocol and LDAP queries, and the checks that drop
// certificates that do not answer the question.

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnoids.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/config/srvdsc.h"
#include "src/core/asncertid.h"
#include "src/core/dnutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/netclients/ldapclient.h"
#include "src/netclients/msgclientsocket.h"
#include "src/netclients/pelagorframe.h"
#include "src/stores/cachemgr.h"
#include "src/stores/crtstore.h"

namespace {

// The longest e-mail address put into an LDAP filter.
constexpr std::size_t kMaxEmailOctets = 1023;

using CertificateList = ASNsequenceList<SignedCertificate>;

// Moves every certificate of `from` to the end of `to`.
void moveCertificates(CertificateList &from, CertificateList &to) {
    while (from.GetCount() > 0) {
        to.AddTail(from.GetHead());
        from.RemoveHead();
    }
}

// Deletes the certificates of `list` that `drop` picks.
template <class Drop>
void dropCertificates(CertificateList &list, Drop drop) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        SignedCertificate *certificate = list.GetNext(pos);
        if (drop(*certificate)) list.DeleteAt(at);
    }
}

// The text of an e-mail key: its octets up to the first zero octet, at most `limit` of them.
std::string emailText(ASNoctstr &key, std::size_t limit) {
    const auto *octets = reinterpret_cast<const char *>(key.valueData());
    const std::size_t length = std::min<std::size_t>(key.length > 0 ? static_cast<std::size_t>(key.length) : 0, limit);
    return std::string(octets, octets ? ::strnlen(octets, length) : 0);
}

// Whether one of the certificate's names (a value of its subject, an
// e-mail address of the subject or the alternative name) is `name`, ignoring case.
bool certificateNamesInclude(SignedCertificate &certificate, const std::string &name) {
    if (certificateHasEmail(certificate, name.c_str(), false)) return true;
    DistinguishedName &subject = certificate.tbsCertificate.subject;
    const int count = subject.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *attribute = subject.getAttribute(i);
        std::string text;
        if (attribute) attribute->valueText(text, 0);
        if (!text.empty() && ::strcasecmp(text.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

// The serial number's content octets as upper-case hexadecimal without
// leading "0" characters ("0" when nothing is left).
std::string serialFilterText(ASNinteger &serial) {
    std::string text;
    binaryToHexString(serial.valueData(), serial.length, nullptr, text);
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

// The key's type for its kind; an assertion failure when it has another.
template <class T>
T &keyAs(ASNobject &key) {
    T *typed = dynamic_cast<T *>(&key);
    NETMGR_ASSERT(typed != nullptr);
    return *typed;
}

// Drops the certificates that do not fit an encryption search: 0, or 1 when
// a key usage cannot be decoded for want of memory.
template <class Report>
int dropNonEncryption(CertificateList &list, Report report) {
    bool noMemory = false;
    dropCertificates(list, [&](SignedCertificate &certificate) {
        if (noMemory) return false;
        const EncryptionUsage usage = encryptionUsage(certificate);
        if (usage == EncryptionUsage::NoMemory) noMemory = true;
        if (usage != EncryptionUsage::NotUsable) return false;
        report(certificate);
        return true;
    });
    return noMemory ? 1 : 0;
}

}  // namespace

int NetworkManager::queryForCertificates(DistinguishedName &name, int kind, ASNobject &key, CertificateList &results) {
    CacheManager &cache = CacheManager::instance();
    std::int32_t status = 0;
    if (cache.findQuery(kind, name, key, results, status)) {
        ctx_->report << "Certyfikaty pobrane z cache. Liczba: " + std::to_string(results.GetCount());
        return status;
    }
    NetMgrSrvSeekCtx seek;
    SrvDsc server;
    if (ctx_->cfgManager.findFirstServer(ctx_, seek, 1, &name, server) != 0) return 31;
    for (;;) {
        CertificateList found;
        const int result = queryCertificatesFromServer(server, kind, key, found);
        if (result == 0) {
            moveCertificates(found, results);
            cache.addQuery(kind, name, key, results, 0);
            return 0;
        }
        if (result == 2) return 2;
        const int next = ctx_->cfgManager.findNextServer(seek, server);
        if (next == 31) return result;
        if (next != 0) return next;
    }
}

int NetworkManager::queryCertificatesFromServer(SrvDsc &server, int kind, ASNobject &key, CertificateList &results) {
    if (networkSwitchedOff(false)) return 0;
    NETMGR_ASSERT(server.type == 1);
    if (server.protocol == 1) {
        std::string address;
        if (!resolveIPv4(server.host, address)) return 17;
        return queryCertificatesBinary(address, server.port, kind, key, results);
    }
    if (server.protocol == 5) return queryCertificatesLdap(server, kind, key, results);
    NETMGR_ASSERT(!"protocol of a certificate server");
    return 0;
}

int NetworkManager::queryCertificatesBinary(const std::string &address, std::int32_t port, int kind, ASNobject &key,
                                            CertificateList &results) {
    NETMGR_ASSERT(kind >= 0 && kind <= 2);
    MessageClientSocket socket;
    if (socket.connect(address.c_str(), port, ctx_->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT), nullptr) != 0)
        return 17;
    CertificateList found;
    try {
        ASNCertificateRequest request;
        if (ctx_->userCertificate) request.requester = ctx_->userCertificate->tbsCertificate.subject;
        if (request.setKey(kind, key) != 1) return 1;
        ASNPelagorRequestFrame frame;
        frame.build(kFrameCertificateRequest, request);
        int result = sendFrame(socket, frame);
        if (result != 0) return result;

        for (;;) {
            std::unique_ptr<std::uint8_t[]> body;
            std::uint32_t length = 0;
            result = mapMessageSocketStatus(socket.receiveMessage(body, length, timeoutMs, nullptr));
            if (result != 0) return result;
            ASNPelagorRequestFrame answer;
            const int read = answer.readFrom(body.get(), static_cast<int>(length), 0);
            if (read == EASN_MEM) return 1;
            if (read <= 0) return 25;
            const int type = answer.frameType();
            if (type == kFrameEndOfCertificates) break;
            if (type != kFrameCertificate || !answer.hasBody) return 25;
            SignedCertificate *certificate = found.AddNew();
            if (!certificate) return 1;
            const int decoded = certificate->decodeFromAny(answer.body);
            if (decoded == -1) return 25;
            if (decoded != 1) return 1;
        }
        result = closeBinaryExchange(socket, kFrameEndAfterCertificates);
        if (result != 0) return result;
    } catch (const std::bad_alloc &) {
        return 1;
    }
    moveCertificates(found, results);
    return 0;
}

int NetworkManager::queryCertificatesLdap(SrvDsc &server, int kind, ASNobject &key, CertificateList &results) {
    LdapClient client(ctx_->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT));
    CertificateList found;
    int result = 0;
    switch (kind) {
        case 0: result = client.searchCertificatesByName(server, keyAs<DistinguishedName>(key), found); break;
        case 1: {
            const std::string value = LdapClient::escapeForFilter(emailText(keyAs<ASNoctstr>(key), kMaxEmailOctets));
            result = client.searchCertificatesByFilter(server, "(|(mail=" + value + ")(cn=" + value + "))", found);
            break;
        }
        case 2: {
            const std::string filter = "(serialNumber=" + serialFilterText(keyAs<ASNCertificateID>(key).serialNumber) + ")";
            result = client.searchCertificatesByFilter(server, filter, found);
            break;
        }
        default: NETMGR_ASSERT(!"query kind");
    }
    if (result != 0) return result;

    const bool skipNameChecks = ctx_->cfgManager.getIntOption(ORVOPT_SKIP_ADDRESS_FILTER) != 0;
    const auto detail = [&](const char *text) { ctx_->report.entry(ReportEntryTag("D")) << text; };
    if (kind == 0 && !skipNameChecks) {
        DistinguishedName &subject = keyAs<DistinguishedName>(key);
        dropCertificates(found, [&](SignedCertificate &certificate) {
            if (certificate.tbsCertificate.subject == subject) return false;
            detail("Usunięcie znalezionego certyfikatu: niezgodny DN podmiotu");
            return true;
        });
    } else if (kind == 1 && !skipNameChecks) {
        const std::string address = emailText(keyAs<ASNoctstr>(key), kMaxEmailOctets);
        dropCertificates(found, [&](SignedCertificate &certificate) {
            if (certificateNamesInclude(certificate, address)) return false;
            detail("Usunięcie znalezionego certyfikatu: niezgodny adres email");
            return true;
        });
    } else if (kind == 2) {
        ASNCertificateID &id = keyAs<ASNCertificateID>(key);
        dropCertificates(found, [&](SignedCertificate &certificate) {
            if (!certificate.tbsCertificate.serialNumber.equals(id.serialNumber)) {
                detail(" Usunięcie znalezionego certyfikatu: niezgodny numer seryjny");
                return true;
            }
            if (!(certificate.tbsCertificate.issuer == id.issuer)) {
                detail("Usunięcie znalezionego certyfikatu: niezgodny DN wystawcy");
                return true;
            }
            return false;
        });
    }
    if (found.GetCount() == 0) return 14;
    moveCertificates(found, results);
    return 0;
}

int NetworkManager::queryForCertificatesBySubject(DistinguishedName &name, DistinguishedName &subjectDN,
                                                  CertificateList &results, bool forEncryption) {
    const int result = queryForCertificates(name, 0, subjectDN, results);
    dropCertificates(results,
                     [&](SignedCertificate &certificate) { return !(certificate.tbsCertificate.subject == subjectDN); });
    if (forEncryption && dropNonEncryption(results, [](SignedCertificate &) {}) != 0) return 1;
    return result;
}

int NetworkManager::queryForCertificateByIssuerSerial(DistinguishedName &issuerDN, ASNinteger &serialNumber,
                                                      CertificateList &results) {
    ASNCertificateID key;
    key.issuer = issuerDN;
    key.serialNumber.copyFrom(serialNumber);
    const int result = queryForCertificates(issuerDN, 2, key, results);
    if (results.GetCount() > 0) {
        TBSCertificate &first = results.GetHead()->tbsCertificate;
        if (!(first.issuer == issuerDN) || !first.serialNumber.equals(serialNumber)) results.Clear();
    }
    return result;
}

int NetworkManager::queryForCertificatesByEmail(DistinguishedName &name, const char *email, CertificateList &results,
                                                bool forEncryption, bool skipEmailCheck) {
    if (!email) return 33;
    ASNoctstr key;
    if (key.setValue(reinterpret_cast<const std::uint8_t *>(email), static_cast<int>(std::strlen(email)) + 1) != 1) return 1;
    const int result = queryForCertificates(name, 1, key, results);
    ctx_->report << "Funkcja queryForCertificates: " + std::to_string(result) +
                       ". Liczba certyfikatów: " + std::to_string(results.GetCount());
    const auto invalid = [&](SignedCertificate &certificate, const char *reason) {
        ctx_->report.entry(ReportEntryTag::warning())
            << "Pobrany certyfikat jest niepoprawny. Numer seryjny: " << certificate.tbsCertificate.serialNumber
            << reason;
    };
    if (!skipEmailCheck) {
        dropCertificates(results, [&](SignedCertificate &certificate) {
            if (certificateNamesInclude(certificate, email)) return false;
            invalid(certificate, ". Powód: brak adresu email.");
            return true;
        });
    }
    if (forEncryption &&
        dropNonEncryption(results, [&](SignedCertificate &certificate) {
            invalid(certificate, ". Powód: Brak KEY_ENCIPHERMENT lub DATA_ENCIPHERMENT.");
        }) != 0)
        return 1;
    return result;
}
