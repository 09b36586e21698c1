// Correspondents' encryption certificates: the local search, the search on
// the certificate servers and the path checks of the candidates.

#include "src/engine/correspondents.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/dnutils.h"
#include "src/core/orvclock.h"
#include "src/core/recipientlist.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbmanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/correspondents.cpp";
}  // namespace

namespace {

constexpr int kNoValidCertificate = 91;  // EORV_CANT_FIND_DN
constexpr int kMemory = 100;             // EORV_MEM
constexpr int kDatabase = 158;           // EORV_DB
constexpr int kWarning = 10;             // WORV_GENERIC_WARNING
constexpr int kCrtAfter = 64, kCrtBefore = 65, kCrtNotFound = 67, kCrtRevoked = 68, kCrtHeld = 69, kCrtPolicy = 71;
constexpr int kPathVerification = 155, kTirva = 39;
constexpr int kStoreFound = 0, kStoreMemory = 1, kStoreDatabase = 2, kStoreNothing = 14;
constexpr std::int32_t kCertificateServers = 1;

using CertificateList = ASNsequenceList<SignedCertificate>;

struct WarningText {
    std::uint32_t flag;
    const char *text;
};
constexpr WarningText kWarnings[] = {
    {WARN_NO_CRL_FOR_ENCR, "Brak listy CRL lub odpowiedzi OCSP przy weryfikacji ścieżki adresata !!!"},
    {WARN_NO_ARL_FOR_ENCR, "Brak listy ARL lub odpowiedzi OCSP przy weryfikacji ścieżki adresata !!!"},
    {WARN_CRL_EXPIRED_FOR_ENCR,
     "Przeterminowana lista CRL lub odpowiedź OCSP przy weryfikacji ścieżki adresata !!!"},
    {WARN_ARL_EXPIRED_FOR_ENCR,
     "Przeterminowana lista ARL lub odpowiedź OCSP przy weryfikacji ścieżki adresata !!!"},
};

const char *warningText(std::uint32_t flag) {
    for (const WarningText &w : kWarnings)
        if (w.flag == flag) return w.text;
    return "";
}

bool sameDer(SignedCertificate &a, SignedCertificate &b) {
    std::vector<std::uint8_t> x, y;
    return a.encode(x) > 0 && b.encode(y) > 0 && x == y;
}

bool listed(CertificateList &list, SignedCertificate &certificate) {
    for (ListPosition pos = list.GetHeadPosition(); pos;)
        if (sameDer(*list.GetNext(pos), certificate)) return true;
    return false;
}

void appendCopy(CertificateList &list, SignedCertificate &certificate) {
    list.AddTail(new SignedCertificate(certificate));
}

// The engine clock as a time of the path verification.
ASNgenTime currentTime() {
    const std::time_t now = static_cast<std::time_t>(orvClockNow());
    std::tm fields{};
    gmtime_r(&now, &fields);
    ASNgenTime time;
    time.setTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                 fields.tm_sec);
    return time;
}

// The verdict of a path that did not verify.
int failedPathVerdict(CertificatePath &path) {
    for (ListPosition pos = path.GetHeadPosition(); pos;) {
        const CertificateItem *item = path.GetNext(pos);
        switch (item->status) {
            case 1: continue;
            case 0:
            case 2: return kCrtRevoked;
            case 3: return kCrtAfter;
            case 4: return kCrtBefore;
            case 5: return kCrtHeld;
            default: VIDID_UNIT_ASSERT_TEXT(false, "CertificateItem::status");
        }
    }
    if (path.x509Failure == 1) return kCrtPolicy;
    VIDID_UNIT_ASSERT_TEXT(path.x509Failure == 2, "path.x509Failure");
    return kPathVerification;
}

// The warnings of missing or outdated revocation data on the found paths.
void reportRevocationWarnings(CertificatePathList &recipients, ORVctx *ctx) {
    for (ListPosition pos = recipients.GetHeadPosition(); pos;) {
        CertificatePath *path = recipients.GetNext(pos);
        if (path->GetCount() == 0) continue;
        const std::string subject = dnToString(path->GetHead()->certificate.tbsCertificate.subject, false, true, ',');
        bool first = true;
        for (ListPosition at = path->GetHeadPosition(); at; first = false) {
            const int check = path->GetNext(at)->revocationCheck;
            std::uint32_t flag = 0;
            if (check == 2) flag = first ? WARN_NO_CRL_FOR_ENCR : WARN_NO_ARL_FOR_ENCR;
            if (check == 3 || check == 6) flag = first ? WARN_CRL_EXPIRED_FOR_ENCR : WARN_ARL_EXPIRED_FOR_ENCR;
            if (!flag) continue;
            ctx->warnings |= flag;
            ctx->report << std::string(warningText(flag)) + " - " + "ostrzeżenie o ścieżce zbudowanej dla:" + " " +
                               subject;
        }
    }
}

}  // namespace

int buildRecipientPath(CertificatePath &path, SignedCertificate &certificate, ORVctx *ctx) {
    ReportDocument group(&ctx->report, "Budowa scieżki certyfikacji dla certyfikatu");
    const bool systemCertificates = ctx->cfgManager.getIntOption(ORVOPT_PATH_SYSTEM_CERTIFICATES) != 0;
    const int built = ctx->certManager.buildPathForCertificate(path, certificate, CertificateManager::PATH_SIGNER,
                                                              false, nullptr, systemCertificates);
    switch (built) {
        case 0: break;
        case 1: return kMemory;
        case 2: return kDatabase;
        // No issuer found at all is as much "not anchored" as no trusted path.
        case 10:
        case 14: return kCrtNotFound;
        default: VIDID_UNIT_ASSERT_TEXT(false, "buildPathForCertificate");
    }
    const ASNgenTime now = currentTime();
    const int verified = ctx->certManager.verifyPath(path, nullptr, &now, false, CertificateManager::PATH_SIGNER, {},
                                                     {}, false, nullptr, &ctx->report, nullptr);
    switch (verified) {
        case 1: return kMemory;
        case 2: return kDatabase;
        case 9: return kTirva;
        case 11: return failedPathVerdict(path);
        default: return 0;
    }
}

int checkRecipientCandidates(ORVctx *ctx, CertificatePathList &recipients, CertificateList &candidates) {
    bool appended = false;
    for (ListPosition pos = candidates.GetHeadPosition(); pos;) {
        SignedCertificate *candidate = candidates.GetNext(pos);
        auto path = std::make_unique<CertificatePath>();
        const int result = buildRecipientPath(*path, *candidate, ctx);
        switch (result) {
            case 0:
                ctx->report << "Certyfikat korespondenta jest ważny";
                recipients.AddTail(path.release());
                appended = true;
                break;
            case kCrtAfter:
            case kCrtBefore:
            case kCrtRevoked:
            case kCrtHeld:
            case kCrtPolicy:
                ctx->report.entry(ReportEntryTag::warning())
                    << "Certyfikat korespondenta jest nieważny: " + std::to_string(result);
                break;
            case kCrtNotFound:
            case kPathVerification:
                ctx->report.entry(ReportEntryTag::warning())
                    << "Certyfikat korespondenta nie znaleziony w punktach zaufania";
                break;
            default:
                ctx->report.entry(ReportEntryTag::error())
                    << "Błąd funkcji buildRecipientPath: " + std::to_string(result);
                return result;
        }
    }
    return appended ? 0 : kNoValidCertificate;
}

int searchRecipientCertificatesOnNetwork(ORVctx *ctx, const char *address, DistinguishedName &subject,
                                         CertificateList &found) {
    VIDID_UNIT_ASSERT(address != nullptr);
    ReportDocument group(&ctx->report, "Szukam certyfikatów na serwerze sieciowym");
    std::vector<std::unique_ptr<DistinguishedName>> names;
    SrvSeekCtx seek;
    SrvDsc server;
    for (std::int32_t r = ctx->cfgManager.findFirstServer(ctx, seek, kCertificateServers, nullptr, server); r == 0;
         r = ctx->cfgManager.findNextServer(seek, server)) {
        bool known = false;
        for (const auto &name : names) known = known || *name == server.caName;
        if (known) continue;
        auto name = std::make_unique<DistinguishedName>();
        if (name->assign(server.caName, 0) == 1) names.push_back(std::move(name));
    }
    if (names.empty()) return 0;
    ctx->report << "Liczba zdefiniowanych serwerów certyfikatów: " + std::to_string(names.size());
    const bool skipAddressFilter = ctx->cfgManager.getIntOption(ORVOPT_SKIP_ADDRESS_FILTER) != 0;
    for (const auto &name : names) {
        ctx->report.entry(ReportEntryTag("Szukam certyfikatu w sieciowej bazie danych:"))
            << dnToString(*name, false, true, ',');
        CertificateList results;
        const int queried =
            *address ? ctx->netManager.queryForCertificatesByEmail(*name, address, results, true, skipAddressFilter)
                     : ctx->netManager.queryForCertificatesBySubject(*name, subject, results, true);
        if (queried != 0) continue;
        ctx->report << "Certyfikaty pobrane. Liczba: " + std::to_string(results.GetCount());
        for (ListPosition pos = results.GetHeadPosition(); pos;) {
            SignedCertificate *certificate = results.GetNext(pos);
            if (listed(found, *certificate))
                ctx->report.entry(ReportEntryTag::info())
                    << "Pobrany certyfikat jest już na liście. Numer seryjny: "
                    << certificate->tbsCertificate.serialNumber;
            else
                appendCopy(found, *certificate);
        }
    }
    return 0;
}

int findRecipientCertificates(CertificatePathList &recipients, const std::uint8_t *item, std::size_t length,
                              ORVctx *ctx, std::int32_t *bytesRead) {
    VIDID_UNIT_ASSERT(item != nullptr && length > 0);
    const bool descriptor = item[0] == 0;
    VIDID_UNIT_ASSERT(descriptor == (bytesRead != nullptr));
    std::string address;
    RecipientDescriptor recipient;
    CertificateList local;
    int searched = kStoreNothing;
    if (!descriptor) {
        address.assign(reinterpret_cast<const char *>(item), length);
        if (address.size() > kMaxAddressLength) return kRecipientListUnreadable;
        ctx->report.entry(ReportEntryTag::info())
            << "Szukam certyfikatu klucza szyfrującego dla adresu sieciowego: " + address;
        searched = ctx->certManager.findByEmail(local, address.c_str(), true, false);
        ctx->report.entry(ReportEntryTag::info())
            << "Liczba certyfikatów znaleziona w lokalnej bazie danych: " + std::to_string(local.GetCount());
    } else {
        const int read = readRecipientDescriptor(item, length, recipient);
        if (read != kRecipientListRead) return read;
        *bytesRead = static_cast<std::int32_t>(recipient.size);
        if (recipient.type == kDescriptorCertificate) {
            CertificateList only;
            appendCopy(only, recipient.certificate);
            if (checkRecipientCandidates(ctx, recipients, only) == 0) return 0;
            ctx->report.entry(ReportEntryTag::error())
                << "Nie znaleziono ważnego certyfikatu klucza szyfrującego dla danego użytkownika";
            return kNoValidCertificate;
        }
        ctx->report.entry(ReportEntryTag("Szukam certyfikatu klucza szyfrującego dla użytkownika"))
            << dnToString(recipient.subject, false, true, ',');
        searched = ctx->certManager.findBySubject(
            local, recipient.subject, recipient.type == kDescriptorIssuerAndSubject ? &recipient.issuer : nullptr,
            true, false);
    }
    bool valid = false;
    switch (searched) {
        case kStoreMemory: return kMemory;
        case kStoreDatabase: return kDatabase;
        case kStoreNothing: break;
        case kStoreFound: {
            valid = checkRecipientCandidates(ctx, recipients, local) == 0;
            const std::int32_t period = ctx->cfgManager.getIntOption(ORVOPT_NET_CERT_PERIOD);
            const bool stale =
                valid && period > 0 && orvClockNow() > ctx->dbManager.getNetCertTime(address) + period;
            if (valid && !stale) return 0;
            break;
        }
        default: VIDID_UNIT_ASSERT_TEXT(false, "certificate search result");
    }
    if (ctx->cfgManager.getIntOption(ORVOPT_SEARCH_CERTIFICATE_SERVERS) != 0) {
        CertificateList fetched;
        searchRecipientCertificatesOnNetwork(ctx, address.c_str(), recipient.subject, fetched);
        if (ctx->cfgManager.getIntOption(ORVOPT_NET_CERT_PERIOD) > 0 && ctx->cfgManager.getIntOption(ORVOPT_NO_NET) == 0)
            ctx->dbManager.setNetCertTime(address);
        if (fetched.GetCount() > 0) {
            for (ListPosition pos = fetched.GetHeadPosition(); pos;) {
                const ListPosition at = pos;
                if (listed(local, *fetched.GetNext(pos))) fetched.DeleteAt(at);
            }
            for (ListPosition pos = fetched.GetHeadPosition(); pos;) {
                SignedCertificate *certificate = fetched.GetNext(pos);
                if (recipient.type != kDescriptorIssuerAndSubject ||
                    certificate->tbsCertificate.issuer == recipient.issuer)
                    ctx->addFetchedCertificate(*certificate);
            }
            ctx->report << "Certyfikaty poprawnie pobrane";
            valid = checkRecipientCandidates(ctx, recipients, fetched) == 0 || valid;
        }
    }
    if (valid) return 0;
    ctx->report.entry(ReportEntryTag::error())
        << (descriptor ? "Nie znaleziono ważnego certyfikatu klucza szyfrującego dla danego użytkownika"
                       : "Nie znaleziono ważnego certyfikatu klucza szyfrującego dla adresu sieciowego " + address);
    return kNoValidCertificate;
}

int findRecipients(CertificatePathList &recipients, const std::uint8_t *recipientList, std::size_t listLength,
                   ORVctx *ctx) {
    if (!recipientList || listLength == 0) return kNoValidCertificate;
    const bool ignoreErrors = ctx->cfgManager.getIntOption(ORVOPT_IGNORE_RECIPIENT_ERRORS) != 0;
    bool warned = false;
    // A recipient's failure ends the search unless option 30 lets it go on.
    const auto failed = [&](int result) {
        if (result <= kWarning) return false;
        if (!ignoreErrors) return true;
        ctx->warnings |= WARN_ENCR_RECIP_FAIL;
        warned = true;
        return false;
    };
    if (recipientList[0] != 0) {
        for (const std::string &address : splitRecipientAddresses(recipientList, listLength)) {
            const int result = findRecipientCertificates(
                recipients, reinterpret_cast<const std::uint8_t *>(address.data()), address.size(), ctx, nullptr);
            if (failed(result)) return result;
        }
    } else {
        for (std::size_t at = 0; at + 1 < listLength && recipientList[at + 1] != 0;) {
            std::int32_t bytesRead = 0;
            const int result = findRecipientCertificates(recipients, recipientList + at, listLength - at, ctx, &bytesRead);
            if (failed(result)) return result;
            // An unreadable descriptor has no size: nothing after it can be read.
            if (bytesRead <= 0) break;
            at += static_cast<std::size_t>(bytesRead);
        }
    }
    if (recipients.GetCount() == 0) return kNoValidCertificate;
    reportRevocationWarnings(recipients, ctx);
    return warned ? kWarning : 0;
}
