#pragma once

// The network manager of an engine context and the process-wide list of
// managers, built before main. Every network operation of the engine goes
// through it; results are CommonError codes and every step leaves entries in
// the context's processing report.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libutils/src/ptrlist.h"
#include "libutils/src/vidid.h"
#include "src/core/urlprotocol.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/validationcontext.h"

struct ORVctx;
class ASNinteger;
class ASNobject;
class DistinguishedName;
class ReportStream;
class SignedCertificate;
class SignedCertRevList;
class X509time;
class MessageClientSocket;
class ASNPelagorRequestFrame;
class ASNinteger;
class ASNobject;
class OCSPRequest;
class OCSPResponse;
class TimeStampResponse;

namespace QUENZELLIBS {
class Abs_Socket;
class Http_Client;
class Tls_Socket_Factory;
}  // namespace QUENZELLIBS

// The assertion of the network clients: a programming error, never a
// network failure.
#define NETMGR_ASSERT(cond)                                                 \
    do {                                                                    \
        if (!(cond)) ::vididAssertFailed(#cond, "src/netmgr", __LINE__);    \
    } while (0)

// Engine options read by the network clients.
inline constexpr std::int32_t ORVOPT_NO_NET_REVOCATION = 16;
inline constexpr std::int32_t ORVOPT_CONNECT_TIMEOUT = 17;
// Certificates found on a server are kept whatever their subject and addresses.
inline constexpr std::int32_t ORVOPT_SKIP_ADDRESS_FILTER = 22;

// The network time-out when "nettimeout" sets none.
inline constexpr std::int32_t kDefaultNetTimeoutMs = 45000;

// The result an HTTP exchange ends with after a redirect cycle or too many
// redirects; mapHttpError turns it into 17.
inline constexpr int kHttpRedirectCycle = 17;
// Redirects httpGet follows before it gives up as on a cycle.
inline constexpr int kMaxHttpRedirects = 10;

// A server search of the network manager: with `skipUnavailable` the walk
// passes over servers the cache manager lists as unavailable.
class NetMgrSrvSeekCtx : public SrvSeekCtx {
public:
    bool skipUnavailable = false;
};

// Called for each server seekServers tries; 0 ends the walk.
using ServerCallback = std::function<int(ORVctx *, SrvDsc &)>;

class NetworkManager {
public:
    NetworkManager();
    virtual ~NetworkManager();
    NetworkManager(const NetworkManager &) = delete;
    NetworkManager &operator=(const NetworkManager &) = delete;

    // Binds the manager to `context` and reads the network time-out
    // ("nettimeout" in seconds, the user's value before the machine's): 0.
    int init(ORVctx *context);

    ORVctx *context() const { return ctx_; }

    // True when network work of `usage` may start and a server for it (or,
    // for CRLs, a trusted-list supply point of the issuer) is known.
    bool checkNetworkEnabled(std::int32_t usage, DistinguishedName *issuer);
    // True, with its warning in the report, when network work (or, with
    // `revocation`, CRL and OCSP downloads) is switched off.
    bool networkSwitchedOff(bool revocation);

    // A new socket the caller owns: kUrlHttp a plain TCP socket, kUrlHttps a
    // TLS socket of this manager's factory (made on first use). Another code
    // is an assertion failure.
    QUENZELLIBS::Abs_Socket *createSocket(int protocol);

    // The body of a 200 answer, following 301-303 redirects (at most
    // kMaxHttpRedirects). A URL parseUrlProtocol refuses throws.
    int httpGet(const std::string &url, std::vector<std::uint8_t> &out);
    // The body of the answer to a POST of `body`; `close` sends
    // "Connection: close". Redirects are not followed.
    int httpPost(const std::string &url, const void *body, std::uint32_t length, std::vector<std::uint8_t> &out,
                 bool close);

    // The next server of a search, passing over unavailable ones with
    // `skipUnavailable` (17 when that runs out); 31 at the end of the list.
    int nextServer(NetMgrSrvSeekCtx &seek, SrvDsc &server);

    // Encodes `frame` and sends it on `socket`: 0 or a CommonError.
    int sendFrame(MessageClientSocket &socket, ASNPelagorRequestFrame &frame);
    // Sends the frame of kind `endFrame` that ends a binary exchange and
    // closes the connection: 0 or the first CommonError.
    int closeBinaryExchange(MessageClientSocket &socket, int endFrame);

    // ---- CRL retrieval (netmgr_crl.cpp) ----
    using CrlList = std::list<std::unique_ptr<SignedCertRevList>>;

    // The password of anonymous FTP logins (a setting).
    std::string anonymousFtpPassword = "orvalis@localhost";

    // The CRLs of the CA `issuerDN` into `crls` (emptied first): from the CRL
    // cache with `useCache`, else from the CA's CRL servers, else from the
    // supply points the trusted lists name for it. Lines go to `report` when
    // given, each after a tab entry unless `noIndent`.
    int queryForCRL(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report, bool useCache, bool noIndent);
    // The CRL at an ldap, http, https or ftp address; the cache is looked up
    // with `cacheFlag` unless `fresh`.
    int queryForCRL(const std::string &url, DistinguishedName &issuerDN, CrlList &crls, bool cacheFlag,
                    ReportStream *report, bool fresh);
    int queryForCRLFromServers(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report, bool useCache,
                               bool noIndent);
    // Appends the server's CRLs of its CA that are not issued in the future:
    // 32 when all were of another issuer, 45 when one was from the future.
    int fetchCrlFromServer(SrvDsc &server, CrlList &crls);
    int queryForCRLBinary(const std::string &address, std::int32_t port, DistinguishedName &issuerDN,
                          const X509time *time, CrlList &crls);
    // 33, before connecting, for a user, password or path holding CR, LF or NUL.
    int queryForCRLFtp(const std::string &host, std::int32_t port, const std::string &user,
                       const std::string &password, const std::string &path, CrlList &crls);
    int queryForCRLHttp(const std::string &url, CrlList &crls);

    // ---- certificate retrieval (netmgr_certs.cpp) ----
    // Query kinds: 0 by subject (the key a DistinguishedName), 1 by e-mail
    // (an ASNoctstr of the address and its zero octet), 2 by issuer and
    // serial number (an ASNCertificateID). `name` chooses the servers.
    int queryForCertificates(DistinguishedName &name, int kind, ASNobject &key,
                             ASNsequenceList<SignedCertificate> &results);
    int queryForCertificatesBySubject(DistinguishedName &name, DistinguishedName &subjectDN,
                                      ASNsequenceList<SignedCertificate> &results, bool forEncryption);
    int queryForCertificateByIssuerSerial(DistinguishedName &issuerDN, ASNinteger &serialNumber,
                                          ASNsequenceList<SignedCertificate> &results);
    int queryForCertificatesByEmail(DistinguishedName &name, const char *email,
                                    ASNsequenceList<SignedCertificate> &results, bool forEncryption,
                                    bool skipEmailCheck);
    int queryCertificatesFromServer(SrvDsc &server, int kind, ASNobject &key,
                                    ASNsequenceList<SignedCertificate> &results);
    int queryCertificatesBinary(const std::string &address, std::int32_t port, int kind, ASNobject &key,
                                ASNsequenceList<SignedCertificate> &results);
    int queryCertificatesLdap(SrvDsc &server, int kind, ASNobject &key, ASNsequenceList<SignedCertificate> &results);

    // ---- OCSP and time-stamp exchanges (netmgr_ocsp.cpp) ----

    // One OCSP request to the responder at `url` (http or https), with the
    // credentials written in the URL or else those of the configured OCSP
    // server of that address. `force` asks a responder listed as unavailable.
    int queryForOcsp(const std::string &url, DistinguishedName *issuer, bool force, OCSPRequest &request,
                     OCSPResponse &response);
    // The request to the configured OCSP servers of `issuer` in turn.
    int queryForOcspFromServers(DistinguishedName *issuer, bool force, OCSPRequest &request, OCSPResponse &response);
    int queryForOcspServer(SrvDsc &server, OCSPRequest &request, OCSPResponse &response);
    // The POST of the DER request; the answer's body decoded into `response`.
    int postOcspRequest(const std::string &url, const std::string &proxyHost, std::int32_t proxyPort,
                        const std::string &proxyUser, const std::string &proxyPassword, const std::string &user,
                        const std::string &password, OCSPRequest &request, OCSPResponse &response);
    // The TimeStampReq `requestBytes` to the time-stamping server `server`
    // (protocol 4 or 6) with the HTTP Basic credentials given.
    int queryForTimeStamp(const std::uint8_t *requestBytes, std::uint32_t requestLength, TimeStampResponse &response,
                          SrvDsc &server, const std::string &user, const std::string &password);
    int postTimeStampRequest(const std::string &url, const std::string &proxyHost, std::int32_t proxyPort,
                             const std::string &proxyUser, const std::string &proxyPassword, const std::string &user,
                             const std::string &password, const std::uint8_t *requestBytes,
                             std::uint32_t requestLength, TimeStampResponse &response);

    // ---- key-archive request (netmgr_archive.cpp) ----

    // The archived private key of the decryption certificate `serialNumber`
    // (and, with `wantCertificate` and a `certificate`, that certificate)
    // from the key-archive servers of `issuer` in turn.
    int getArchivedKey(DistinguishedName *issuer, ASNinteger &serialNumber, bool wantCertificate, ASNobject &key,
                       ASNobject *certificate);
    // One key-archive service at the https address `url`.
    int getArchivedKeyFromServer(const std::string &url, ASNinteger &serialNumber, bool wantCertificate,
                                 ASNobject &key, ASNobject *certificate);
    // The namespace URI of the key-archive service (a setting).
    std::string keyArchiveNamespace = "urn:orvalis:keysrv";

    // ---- binary request protocol (netmgr_binary.cpp) ----

    // The network read time-out in milliseconds.
    std::int32_t timeoutMs = kDefaultNetTimeoutMs;
    // Made by the first createSocket(kUrlHttps); lives as long as the manager.
    std::unique_ptr<QUENZELLIBS::Tls_Socket_Factory> tlsFactory;

private:
    // A socket of the TLS factory, which the first call makes.
    QUENZELLIBS::Abs_Socket *newTlsSocket();

    ORVctx *ctx_ = nullptr;
};

// The CommonError of an HTTP client result, with its report entry.
int mapHttpError(ORVctx *context, QUENZELLIBS::Http_Client &client, int result, const std::string &proxyUser);

// The CommonError of a MessageClientSocket status (0 to 6); another status
// is an assertion failure.
int mapMessageSocketStatus(int status);

// Calls `callback` for the configured servers of `usage` for `issuer` in
// order until one answers 0; servers listed as unavailable count as failed
// with 17 unless `force`. 31 when there is none, else the last result.
int seekServers(ORVctx *context, DistinguishedName *issuer, std::int32_t usage, bool force,
                const ServerCallback &callback);

// User and password of the configured server of `usage` whose address
// equals `url` (trimmed, any case); both unchanged when there is none.
void findServerCredentials(ORVctx *context, const std::string &url, DistinguishedName *issuer, std::int32_t usage,
                           std::string &user, std::string &password);

// The dotted IPv4 address of `host`; false when it cannot be resolved.
bool resolveIPv4(const std::string &host, std::string &out);

// Empty at start-up; it does not own its elements.
extern TypedPointerList<NetworkManager> networkManagerList;
