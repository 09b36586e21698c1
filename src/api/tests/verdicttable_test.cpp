// The verdicts of signatures made by `openssl cms -sign` over the test PKI,
// verified detached (orvVerifyDetachedSignatureGF) or attached
// (orvUnprotectMessageGF): per signer its status, reason and form, and the
// report's form name, verdict text, reason text and the entries that name
// the finding. The revocation data are installed or withheld per row, the
// engine clock moved where a row needs a later "now".
//
// A signature with no proven time of existence is judged at "now", and
// revocation data of a signature must be newer than the time it is judged
// for: a CRL can never be, so such a signature with a sound path is
// incomplete (status 3, reason 11, and an expired CRL gives the same). Only a
// signature timestamp followed by a CRL issued after it earns status 4.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/api/tests/verifypki.h"
#include "src/core/orvclock.h"
#include "src/validation/crtcache.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace {

using verifypki::Bytes;
using verifypki::ContextOptions;
using verifypki::ContextPtr;
using verifypki::Issued;
using verifypki::joined;
using verifypki::kCades;
using verifypki::kDay;
using verifypki::kHour;

const Bytes kContent = {'U', 'm', 'o', 'w', 'a', ' ', 'k', 'u', 'p', 'n', 'a', ' ', 'n', 'r', ' ', '7'};
// It has the same length as kContent and differs in the last character, so a detached check
// against it can fail on the digest alone.
const Bytes kOtherContent = {'U', 'm', 'o', 'w', 'a', ' ', 'k', 'u', 'p', 'n', 'a', ' ', 'n', 'r', ' ', '8'};

// The engine clock moved by `seconds` for the life of the object.
class EngineClock {
public:
    explicit EngineClock(std::int64_t seconds) {
        // The shift is set before the clock that reads it is installed, so no reading is made with
        // an old shift. The destructor goes the other way round. It resets to zero and not to an
        // earlier value, so two of these objects must not overlap.
        crlpeers::clockShift = seconds;
        orvSetClock(crlpeers::shiftedClock);
    }
    ~EngineClock() {
        orvSetClock(nullptr);
        crlpeers::clockShift = 0;
    }
    // A copy would reset the global clock when destroyed, while the first object still counted on
    // it.
    EngineClock(const EngineClock &) = delete;
    EngineClock &operator=(const EngineClock &) = delete;
};

// The status and reason are the engine's numbers as SigInfo holds them; the form is one of the
// SIGF_ values. Rows list them in the order in which the engine returns the signers.
struct Verdict {
    int status = 0;
    int reason = 0;
    int form = 0;
};

struct Outcome {
    // The value -1 stands until verify() stores the call's result. An empty `signers` means that
    // no list came back or that it had no entries; run() catches both by comparing counts.
    int result = -1;
    std::vector<Verdict> signers;
    std::string report;
};

MemFile viewOf(const Bytes &bytes) {
    // MemFile takes a non-const pointer, hence the cast. The bytes must outlive the returned
    // object, which is why callers pass named vectors and not temporaries.
    return MemFile(const_cast<std::uint8_t *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
}

// The signature verified detached over `content`, or attached when `content` is null.
Outcome verify(ORVctx &ctx, const Bytes &signature, const Bytes *content) {
    Outcome out;
    // The cache tests verify twice on one context. Without clearing, the second report would still
    // hold the first one's entries, and a search for a missing entry would find the old one.
    ctx.reportBuffer.Clear();
    MemFile input = viewOf(signature);
    MsgInfo *list = nullptr;
    if (content) {
        // The view is needed only during the call; the verdicts are copied out of the list below.
        MemFile data = viewOf(*content);
        out.result = orvVerifyDetachedSignatureGF(&ctx, &data, &input, &list);
    } else {
        MemFile output;
        out.result = orvUnprotectMessageGF(&ctx, input, output, &list, 0);
    }
    // The list is taken over here and deleted on return, so the plain numbers are copied and no
    // SigInfo pointer leaves the function.
    std::unique_ptr<MsgInfo> owned(list);
    if (list)
        for (ListPosition pos = list->GetHeadPosition(); pos;) {
            // GetNext returns the entry at `pos` and moves `pos` on, which is why the loop header
            // has no step of its own.
            const SigInfo *info = list->GetNext(pos);
            out.signers.push_back({info->status, info->reason, info->form});
        }
    out.report = verifypki::reportText(ctx);
    return out;
}

// The result is null for a form without a name here, such as SIGF_INVALID. run() builds a string
// from it, so a row expecting such a form must set `refused`.
const char *formName(int form) {
    switch (form) {
    case SIGF_SIMPLE: return "CMS";
    case SIGF_BES: return "CAdES-BES";
    case SIGF_T: return "CAdES-T";
    case SIGF_C: return "CAdES-C";
    case SIGF_X_LONG: return "CAdES-X";
    case SIGF_A: return "CAdES-A";
    default: return nullptr;
    }
}

// The texts must match the report's wording letter by letter, as run() searches for them. A status
// outside these four gives null, which must not reach the search.
const char *verdictText(int status) {
    switch (status) {
    case SGN_NOT_VER: return "Brak możliwości przystąpienia do weryfikacji podpisu";
    case SGN_INV: return "Podpis negatywnie zweryfikowany";
    case SGN_PART_OK: return "Podpis niekompletnie zweryfikowany";
    case SGN_OK: return "Podpis poprawnie zweryfikowany";
    default: return nullptr;
    }
}

struct Row {
    const char *name;
    // The signature is a function and not a value, so it is made when run() gets to the row, on
    // the suite's PKI as it is then and before the row's clock shift takes effect.
    std::function<Bytes()> signature;
    std::vector<Verdict> expected;
    // Further texts the report must hold.
    std::vector<std::string> entries = {};
    // For an attached row the content travels in the message, and `content` below is ignored. Rows
    // use designated initialisers, which must follow the order of the members, so moving a field
    // means reordering the rows.
    bool attached = false;
    std::optional<Bytes> content = std::nullopt;  // detached content, kContent by default
    ContextOptions context = {};
    // Run on the fresh context before the verification.
    std::function<void(ORVctx &)> prepare = {};
    // The engine clock's shift during the row.
    std::int64_t clockShift = 0;
    // The analysis refused the signature: no form or verdict entries.
    bool refused = false;
};

class VerdictTable : public verifypki::VerifyPkiSuite<> {
protected:
    // The base class goes first because the extra certificates are issued by the PKI it creates.
    static void SetUpTestSuite() {
        VerifyPkiSuite::SetUpTestSuite();
        // The twin has the RSA signer's key under a different certificate, so a signature value
        // fits both while a certificate hash fits only one.
        twin = new Issued(pki->reissue(pki->rsa, "rsa-twin"));
        // This certificate joins the PSS signer's key restrictions to the plain RSA key.
        // Signatures made with that key without any limit on the salt can then be checked against
        // the limit.
        restrictedRsa = new Issued(pki->withKeyOf(pki->pss, pki->rsa, "pss-restricted-rsa"));
        // The validity runs from ten days back to one hour ahead. A signature made in the test
        // falls inside it, and a clock moved by a day is 23 hours past its end.
        shortLived = new Issued(pki->issue("short", "Krzysztof Krótki", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                           verifypki::kSignerKeyUsage, pki->ca, -10 * kDay, kHour));
        // The CA's CRL is issued again once the extra certificates exist, and the same bytes are
        // published. CrlDownloadFailure later puts the distribution point back to this value.
        pki->caCrl = pki->crl(pki->ca);
        pki->publish(pki->ca, pki->caCrl);
    }
    static void TearDownTestSuite() {
        // The extra certificates are owned by this class through plain pointers, so they are freed
        // here, before the base class takes down its part.
        delete twin;
        delete shortLived;
        delete restrictedRsa;
        VerifyPkiSuite::TearDownTestSuite();
    }

    static void install(ORVctx &ctx, const Bytes &crl) { EXPECT_EQ(pki->installCrl(ctx, crl), ORV_OK); }

    static void run(const std::vector<Row> &rows) {
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            // The steps of a row have a fixed order: sign, move the clock, create the context,
            // prepare it, verify. The context and the CRLs it imports thereby see the same "now"
            // as the verification.
            const Bytes signature = row.signature();
            EngineClock clock(row.clockShift);
            ContextPtr ctx = pki->context(row.context);
            ASSERT_NE(ctx, nullptr);
            if (row.prepare) row.prepare(*ctx);
            // Binding to the row's own content or to the constant keeps the address valid for the
            // whole pass; a null pointer sends verify() down the attached way.
            const Bytes &content = row.content ? *row.content : kContent;
            const Outcome outcome = verify(*ctx, signature, row.attached ? nullptr : &content);
            // Warnings are accepted and errors are not. A signature judged invalid is still a
            // completed call, so its finding is checked by status and reason below.
            EXPECT_LE(outcome.result, WORV_GENERIC_WARNING) << outcome.report;
            // A failed assertion leaves run() and skips the remaining rows, but returns normally
            // to the test, which goes on. It also guards the index into `signers` below.
            ASSERT_EQ(outcome.signers.size(), row.expected.size()) << outcome.report;
            for (std::size_t i = 0; i < row.expected.size(); ++i) {
                const Verdict &want = row.expected[i], &got = outcome.signers[i];
                EXPECT_EQ(got.status, want.status) << "signer " << i << "\n" << outcome.report;
                EXPECT_EQ(got.reason, want.reason) << "signer " << i << "\n" << outcome.report;
                EXPECT_EQ(got.form, want.form) << "signer " << i;
                std::vector<std::string> texts;
                if (!row.refused) {
                    // The brackets make the form match as the whole text of an element: SIGF_T is
                    // searched as ">CAdES-T<" and cannot be satisfied by a longer name.
                    texts.push_back(std::string(">") + formName(want.form) + "<");
                    texts.push_back(verdictText(want.status));
                }
                // Reason 0 means that there is nothing to report, so no reason text is searched
                // for. The text comes from the engine's own table, which ties the number in the
                // list to the words in the report.
                if (want.reason) texts.push_back(orvReasonText(want.reason));
                for (const std::string &text : texts)
                    EXPECT_NE(outcome.report.find(text), std::string::npos) << text << "\n" << outcome.report;
            }
            for (const std::string &text : row.entries)
                EXPECT_NE(outcome.report.find(text), std::string::npos) << text << "\n" << outcome.report;
        }
    }

    static inline Issued *twin = nullptr, *shortLived = nullptr, *restrictedRsa = nullptr;
};

// RSASSA-PSS with SHA-256 and salt `length`, no signed attributes.
std::vector<std::string> pssSalt(int length) {
    // The option "rsa_pss_saltlen:20" asks for a salt of 20 bytes. Signed attributes are left out
    // because the rows using this put another signer certificate on the finished signature.
    return joined({verifypki::kNoAttributes, verifypki::kPss, {"-keyopt", "rsa_pss_saltlen:" + std::to_string(length)}});
}

// Offline rows: only what the context was given counts.
const ContextOptions kOffline{.installCrls = false, .networkOff = true};

TEST_F(VerdictTable, FormatsAndKeys) {
    const auto sign = [](const Issued &signer, std::vector<std::string> options) {
        // Capturing the reference parameter by reference binds to the Issued object itself, so the
        // closure stays usable after this lambda returns, as long as the PKI lives. The options
        // are local to the call and must be copied.
        return [&signer, options] { return pki->sign(signer, kContent, options); };
    };
    // None of these signatures is time-stamped, so an accepted one ends at status 3 with reason 11
    // whatever its key type. What varies is the form, BES with kCades and SIMPLE without, and
    // whether the signer's certificate can be found: a key identifier with no carried certificate
    // gives SGN_NOT_VER, reason 1.
    run({
        {.name = "attached, RSA", .signature = sign(pki->rsa, verifypki::kAttached),
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}, .attached = true},
        {.name = "detached, RSA", .signature = sign(pki->rsa, {}), .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}},
        {.name = "detached CAdES, RSA", .signature = sign(pki->rsa, kCades), .expected = {{SGN_PART_OK, 11, SIGF_BES}},
         .entries = {"Budowanie ścieżki certyfikacji powiodło się", "Niekwalifikowany podpis elektroniczny",
                     "Certyfikat poprawnie zweryfikowany"}},
        {.name = "no signed attributes", .signature = sign(pki->rsa, verifypki::kNoAttributes),
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}},
        {.name = "CAdES, signer by key identifier", .signature = sign(pki->rsa, joined({kCades, verifypki::kKeyId})),
         .expected = {{SGN_PART_OK, 11, SIGF_BES}}},
        // The signer by key identifier is the carried certificate that has it.
        {.name = "signer by key identifier", .signature = sign(pki->rsa, verifypki::kKeyId),
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}},
        {.name = "signer by key identifier, attached",
         .signature = sign(pki->ec, joined({verifypki::kAttached, verifypki::kKeyId})),
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}, .attached = true},
        {.name = "signer by key identifier, certificate not carried",
         .signature = sign(pki->rsa, joined({verifypki::kKeyId, {"-nocerts"}})),
         .expected = {{SGN_NOT_VER, 1, SIGF_SIMPLE}}},
        // Without signed attributes a key identifier is refused.
        {.name = "key identifier, no signed attributes",
         .signature = sign(pki->rsa, joined({verifypki::kNoAttributes, verifypki::kKeyId})),
         .expected = {{SGN_NOT_VER, 21, SIGF_INVALID}},
         .entries = {"Wskazanie certyfikatu do weryfikacji poprzez nieobsługiwany atrybut SubjectKeyIdentifier"},
         .refused = true},
        {.name = "two signers, attached",
         .signature = [] { return pki->sign({&pki->rsa, &pki->ec}, kContent, verifypki::kAttached); },
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}, {SGN_PART_OK, 11, SIGF_SIMPLE}}, .attached = true},
        {.name = "RSA-PSS key", .signature = sign(pki->pss, kCades), .expected = {{SGN_PART_OK, 11, SIGF_BES}}},
        {.name = "RSA key, PSS padding", .signature = sign(pki->rsa, joined({kCades, verifypki::kPss})),
         .expected = {{SGN_PART_OK, 11, SIGF_BES}}},
        {.name = "ECDSA", .signature = sign(pki->ec, kCades), .expected = {{SGN_PART_OK, 11, SIGF_BES}}},
        {.name = "DSA with SHA-1", .signature = sign(pki->dsa, joined({kCades, verifypki::kSha1})),
         .expected = {{SGN_PART_OK, 11, SIGF_BES}}},
    });
}

TEST_F(VerdictTable, ValueAndSignedAttributes) {
    // The rows separate a certificate that cannot be used from a value that does not hold. The
    // first gives SGN_NOT_VER, as for a wrong key usage or a foreign certificate; the second gives
    // SGN_INV, as for changed content. A salt of 20 is below the key's minimum of 32 and gives
    // reason 4, while 48 satisfies it and leaves just the usual reason 11.
    run({
        {.name = "keyEncipherment only", .signature = [] { return pki->sign(pki->encipherOnly, kContent, kCades); },
         .expected = {{SGN_NOT_VER, 2, SIGF_BES}},
         .entries = {"Niepoprawne zastosowanie klucza w certyfikacie do weryfikacji podpisu",
                     " znaleziony certyfikat nie posiada zastosowania do podpisywania lub niezaprzeczalnosci"}},
        {.name = "RSA signature claiming an EC certificate",
         .signature = [] { return pki->withSigner(pki->sign(pki->rsa, kContent, verifypki::kNoAttributes), pki->ec); },
         .expected = {{SGN_NOT_VER, 1, SIGF_SIMPLE}}},
        {.name = "changed content", .signature = [] { return pki->sign(pki->rsa, kContent, kCades); },
         .expected = {{SGN_INV, 5, SIGF_BES}}, .entries = {"Niezgodność podpisu ze skrótem wiadomości"},
         .content = kOtherContent},
        // The PSS signer's restrictions (salt at least 32) over the RSA key.
        {.name = "PSS salt 20 below the key's 32",
         .signature = [] { return pki->withSigner(pki->sign(pki->rsa, kContent, pssSalt(20)), *restrictedRsa); },
         .expected = {{SGN_INV, 4, SIGF_SIMPLE}},
         .entries = {"Niepoprawne zastosowanie klucza w certyfikacie do weryfikacji podpisu"}},
        {.name = "PSS salt 48 above the key's 32",
         .signature = [] { return pki->withSigner(pki->sign(pki->rsa, kContent, pssSalt(48)), *restrictedRsa); },
         .expected = {{SGN_PART_OK, 11, SIGF_SIMPLE}}},
        // The same key under another certificate: the value is right, the ESS hash names the twin.
        {.name = "ESS hash of another certificate",
         .signature = [] { return pki->withSigner(pki->sign(*twin, kContent, kCades), pki->rsa); },
         .expected = {{SGN_NOT_VER, 1, SIGF_BES}}},
    });
}

TEST_F(VerdictTable, CertificatesAndRevocationData) {
    const auto cades = [](const Issued &signer) { return [&signer] { return pki->sign(signer, kContent, kCades); }; };
    // The CRLs come from a function, so they are issued when the row is prepared and not while the
    // table is being built.
    const auto installing = [](std::function<std::vector<Bytes>()> crls) {
        return [crls](ORVctx &ctx) {
            for (const Bytes &crl : crls()) install(ctx, crl);
        };
    };
    // The CA's CRL speaks for the signer and the root's, the ARL, for the CA. Installing only the
    // CA's leaves the ARL missing (reason 12); the root's with a stale one of the CA leaves reason
    // 11. When several findings meet, the list carries the heaviest: with weights 60 and 50 a
    // missing CRL hides a missing ARL, though the report names both.
    run({
        {.name = "revoked", .signature = cades(pki->revoked), .expected = {{SGN_INV, 6, SIGF_BES}},
         .entries = {"Certyfikat unieważniony"}},
        {.name = "expired", .signature = cades(pki->expired), .expected = {{SGN_INV, 7, SIGF_BES}},
         .entries = {"Certyfikat przeterminowany"}},
        {.name = "not yet valid", .signature = cades(pki->notYetValid), .expected = {{SGN_INV, 7, SIGF_BES}},
         .entries = {"Certyfikat przed okresem ważności"}},
        {.name = "on hold", .signature = cades(pki->onHold), .expected = {{SGN_PART_OK, 15, SIGF_BES}},
         .entries = {"Certyfikat zawieszony"}},
        // Weights: the end entity's missing CRL (60) outweighs the CA's missing ARL (50).
        {.name = "no CRL and no ARL", .signature = cades(pki->rsa), .expected = {{SGN_PART_OK, 9, SIGF_BES}},
         .entries = {"Brak listy CRL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu",
                     "Brak listy ARL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu"},
         .context = kOffline},
        {.name = "no ARL", .signature = cades(pki->rsa), .expected = {{SGN_PART_OK, 12, SIGF_BES}},
         .context = kOffline, .prepare = installing([] { return std::vector<Bytes>{pki->caCrl}; })},
        {.name = "stale CRL", .signature = cades(pki->rsa), .expected = {{SGN_PART_OK, 11, SIGF_BES}},
         .entries = {"Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu"}, .context = kOffline,
         .prepare = installing([] { return std::vector<Bytes>{pki->rootCrl, pki->staleCrl(pki->ca)}; })},
        // Weights: the missing ARL (50) outweighs the stale CRL (40).
        {.name = "stale CRL and no ARL", .signature = cades(pki->rsa), .expected = {{SGN_PART_OK, 12, SIGF_BES}},
         .context = kOffline, .prepare = installing([] { return std::vector<Bytes>{pki->staleCrl(pki->ca)}; })},
        {.name = "CRLs from the distribution points", .signature = cades(pki->rsa),
         .expected = {{SGN_PART_OK, 11, SIGF_BES}}, .context = {.installCrls = false}},
    });
}

TEST_F(VerdictTable, CrlDownloadFailure) {
    // The distribution point is shared by the whole suite, so it must be restored at the end. A
    // failed assertion inside run() returns here and does not skip that.
    pki->withdraw(pki->ca);
    // The network stays on and the root's CRL is installed by hand, so the failed download of the
    // CA's CRL is the one thing missing and gives reason 9.
    run({{.name = "the CA's distribution point answers 404",
          .signature = [] { return pki->sign(pki->rsa, kContent, kCades); },
          // Reason 18 belongs to a freshest CRL that a critical extension demands.
          .expected = {{SGN_PART_OK, 9, SIGF_BES}},
          .entries = {"Brak listy CRL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu"},
          .context = {.installCrls = false},
          .prepare = [](ORVctx &ctx) { install(ctx, pki->rootCrl); }}});
    pki->publish(pki->ca, pki->caCrl);
}

TEST_F(VerdictTable, SignerPathAndOption47) {
    // The last argument leaves the intermediate certificate out of the signature. With the options
    // below it is not in the store either and cannot be fetched, so no path can be built.
    const auto unchained = [] { return pki->sign(pki->rsa, kContent, kCades, false); };
    const ContextOptions noIntermediate{.intermediateInStore = false, .networkOff = true};
    // Both rows verify the same kind of signature and end at SGN_NOT_VER; the option changes the
    // reason from 2 to 24 and leaves the form as it was.
    run({
        {.name = "no path", .signature = unchained, .expected = {{SGN_NOT_VER, 2, SIGF_BES}},
         .entries = {"Brak możliwości zbudowania ścieżki certyfikatów"}, .context = noIntermediate},
        {.name = "no path, option 47", .signature = unchained, .expected = {{SGN_NOT_VER, 24, SIGF_BES}},
         .context = noIntermediate,
         .prepare = [](ORVctx &ctx) { EXPECT_EQ(orvSetOption(&ctx, ORVOPT_VALUE_WITHOUT_PATH, 1), ORV_OK); }},
    });
}

TEST_F(VerdictTable, TimestampedSignaturesAndTheTimeOfTheRevocationData) {
    const auto stamped = [](const Issued &signer) {
        // The timestamp gives the signature a proven time, so revocation data issued later can
        // exist and status 4 can be reached.
        return [&signer] { return pki->addSignatureTimestamp(pki->sign(signer, kContent, kCades)); };
    };
    // The usual timeline is signature and timestamp at 0, new CRLs at one hour, "now" at two
    // hours. The clock has to move, as CRLs dated an hour ahead would otherwise lie in the future.
    // Each row then makes one or both CRLs too old.
    run({
        {.name = "CAdES-T, CRLs issued after the signature", .signature = stamped(pki->rsa),
         .expected = {{SGN_OK, 0, SIGF_T}}, .context = kOffline,
         .prepare = [](ORVctx &ctx) {
             // The issue time is one hour after the present and the list stays valid for seven
             // days, so it is both newer than the timestamp and current at the moved clock.
             install(ctx, pki->crl(pki->root, kHour, 7 * kDay));
             install(ctx, pki->crl(pki->ca, kHour, 7 * kDay));
         },
         .clockShift = 2 * kHour},
        {.name = "CAdES-T, CRL older than the signature", .signature = stamped(pki->rsa),
         .expected = {{SGN_PART_OK, 11, SIGF_T}},
         .entries = {"Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu"}, .context = kOffline,
         .prepare = [](ORVctx &ctx) {
             install(ctx, pki->crl(pki->root, kHour, 7 * kDay));
             // The CRL made in SetUpTestSuite predates the signature, while the ARL is new. The
             // signer's own data are thus the one weak point, which gives reason 11.
             install(ctx, pki->caCrl);
         },
         .clockShift = 2 * kHour},
        {.name = "CAdES-T, ARL older than the signature", .signature = stamped(pki->rsa),
         .expected = {{SGN_PART_OK, 14, SIGF_T}},
         .entries = {"Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu"}, .context = kOffline,
         .prepare = [](ORVctx &ctx) {
             // The roles are swapped here: the older list is the root's, so the finding concerns
             // the CA's certificate and the reason becomes 14 instead of 11.
             install(ctx, pki->rootCrl);
             install(ctx, pki->crl(pki->ca, kHour, 7 * kDay));
         },
         .clockShift = 2 * kHour},
        // Weights: the end entity's older CRL (20) outweighs the CA's expired ARL (10).
        {.name = "CAdES-T, CRL older, ARL expired before the signature", .signature = stamped(pki->rsa),
         .expected = {{SGN_PART_OK, 11, SIGF_T}},
         .entries = {"Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana"},
         .context = kOffline,
         .prepare = [](ORVctx &ctx) {
             // Both lists are too old in this row, and the ARL has expired too. Its wording
             // appears in the report although the reason in the list is the CRL's.
             install(ctx, pki->staleCrl(pki->root));
             install(ctx, pki->caCrl);
         },
         .clockShift = 2 * kHour},
        // Expired a day before "now", time-stamped within its validity, the CRLs from after its expiry.
        {.name = "CAdES-T, signer expired since, no CRL of its validity", .signature = stamped(*shortLived),
         .expected = {{SGN_PART_OK, 22, SIGF_T}}, .context = kOffline,
         .prepare = [](ORVctx &ctx) {
             // The signer's certificate ends at one hour, the CRLs are issued at two and "now" is
             // at 24. They are newer than the signature but come after the expiry, which is what
             // reason 22 reports.
             install(ctx, pki->crl(pki->root, 2 * kHour, 7 * kDay));
             install(ctx, pki->crl(pki->ca, 2 * kHour, 7 * kDay));
         },
         .clockShift = kDay},
    });
}

// Option 35 decides whether a signature whose CRL predates it gets its long form.
TEST_F(VerdictTable, Option35AndTheLongFormOfAnIncompleteSignature) {
    // One signature serves both passes, so any difference in the outcome comes from the option.
    const Bytes signature = pki->addSignatureTimestamp(pki->sign(pki->rsa, kContent, kCades));
    EngineClock clock(2 * kHour);
    for (const int strict : {1, 0}) {
        SCOPED_TRACE(strict);
        ContextPtr ctx = pki->context(kOffline);
        ASSERT_NE(ctx, nullptr);
        install(*ctx, pki->crl(pki->root, kHour, 7 * kDay));
        // This list is older than the timestamp, so the signature is incomplete with reason 11,
        // the state in which the option makes a difference.
        install(*ctx, pki->caCrl);
        ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_STRICT_FOR_FORMS, strict), ORV_OK);
        MemFile data = viewOf(kContent), input = viewOf(signature), output;
        const int result = orvAddArchiveFormDetachedSignatureGF(ctx.get(), static_cast<int>(MSG_ADD_LONG), &data,
                                                                &input, &output, nullptr);
        const std::string report = verifypki::reportText(*ctx);
        // With the option on, the call fails and the report must name the reason. With it off, the
        // long form is added in spite of the finding, and the output must be larger than the
        // signature put in.
        if (strict) {
            EXPECT_EQ(result, EORV_ADD_ARCHIVE_ERROR) << report;
            EXPECT_NE(report.find(orvReasonText(11)), std::string::npos) << report;
        } else {
            EXPECT_LE(result, WORV_GENERIC_WARNING) << report;
            EXPECT_GT(output.GetSize(), static_cast<std::int32_t>(signature.size()));
        }
    }
}

// Only a positive verdict is cached: a timestamped signature with CRLs issued after it.
TEST_F(VerdictTable, Option23SecondPassTakesThePathFromTheCache) {
    // The CRLs installed below are dated one hour ahead and the clock is moved by two, so the
    // first pass earns SGN_OK. With a lesser verdict nothing would be cached and the second pass
    // would search again.
    const Bytes signature = pki->addSignatureTimestamp(pki->sign(pki->rsa, kContent, kCades));
    EngineClock clock(2 * kHour);
    ContextPtr ctx = pki->context(kOffline);
    ASSERT_NE(ctx, nullptr);
    install(*ctx, pki->crl(pki->root, kHour, 7 * kDay));
    install(*ctx, pki->crl(pki->ca, kHour, 7 * kDay));
    // The cache has to be switched on before the first verification, the one that fills it.
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_CRT_CACHE, 1), ORV_OK);
    const Outcome first = verify(*ctx, signature, &kContent);
    const Outcome second = verify(*ctx, signature, &kContent);
    for (const Outcome *outcome : {&first, &second}) {
        ASSERT_EQ(outcome->signers.size(), 1u) << outcome->report;
        EXPECT_EQ(outcome->signers[0].status, SGN_OK) << outcome->report;
    }
    const std::string search = "PoszukiwanieCertyfikatuDoWeryfikacjiPodpisu";
    EXPECT_NE(first.report.find(search), std::string::npos) << first.report;
    // The missing search element is the proof that the path came from the cache, since both passes
    // give the same status. It holds because verify() clears the report before each pass.
    EXPECT_EQ(second.report.find(search), std::string::npos) << second.report;
}

// A CRL imported after a path was cached may revoke its certificate: the
// import empties the cache, and the signature is judged on the new CRL.
TEST_F(VerdictTable, Option23CacheEmptiedByAnImportedCrl) {
    // The test revokes this certificate, so it issues its own and leaves the shared signers as
    // they are for the other tests.
    const Issued signer = pki->issue("cached", "Ewa Zapamiętana", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                     verifypki::kSignerKeyUsage, pki->ca);
    const Bytes signature = pki->addSignatureTimestamp(pki->sign(signer, kContent, kCades));
    EngineClock clock(2 * kHour);
    ContextPtr ctx = pki->context(kOffline);
    ASSERT_NE(ctx, nullptr);
    install(*ctx, pki->crl(pki->root, kHour, 7 * kDay));
    install(*ctx, pki->crl(pki->ca, kHour, 7 * kDay));
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_CRT_CACHE, 1), ORV_OK);
    // This pass must succeed, so that the cache holds a positive answer which the later CRL
    // contradicts.
    const Outcome first = verify(*ctx, signature, &kContent);
    ASSERT_EQ(first.signers.size(), 1u) << first.report;
    EXPECT_EQ(first.signers[0].status, SGN_OK) << first.report;
    // Revoked before the signature was time-stamped, listed by a CRL issued after it.
    pki->revoke(signer, -60, "keyCompromise");
    // This CRL is dated two minutes after the first one, at 3720 seconds, and still before the
    // moved "now" at 7200. It is therefore newer than the list it replaces and already valid.
    install(*ctx, pki->crl(pki->ca, kHour + 120, 7 * kDay));
    const Outcome second = verify(*ctx, signature, &kContent);
    ASSERT_EQ(second.signers.size(), 1u) << second.report;
    // An answer taken from the cache would still be SGN_OK here. SGN_INV with reason 6 shows that
    // the certificate was checked again on the new list.
    EXPECT_EQ(second.signers[0].status, SGN_INV) << second.report;
    EXPECT_EQ(second.signers[0].reason, 6) << second.report;
}

// The intermediate only behind the signer certificate's caIssuers URL: the
// signer search goes online although the caller switched the network off,
// the revocation check stays offline (no CRL of the intermediate).
class VerdictOnline : public verifypki::VerifyPkiSuite<false, true, true> {};

TEST_F(VerdictOnline, TheSearchGoesOnlineAfterTheOfflineOneFails) {
    // The signature is made without the intermediate, and the context below does not have it in
    // its store, so the offline search cannot complete the path.
    const Bytes signature = pki->sign(pki->rsa, kContent, kCades, false);
    ContextPtr ctx = pki->context({.intermediateInStore = false, .networkOff = true});
    ASSERT_NE(ctx, nullptr);
    const Outcome outcome = verify(*ctx, signature, &kContent);
    ASSERT_EQ(outcome.signers.size(), 1u) << outcome.report;
    EXPECT_EQ(outcome.signers[0].status, SGN_PART_OK) << outcome.report;
    // Reason 9, a missing CRL, is the expected end: the path is complete, which the report
    // confirms below, but the revocation check has fetched nothing. Had the search stayed offline,
    // the verdict would be SGN_NOT_VER.
    EXPECT_EQ(outcome.signers[0].reason, 9) << outcome.report;
    EXPECT_NE(outcome.report.find("Budowanie ścieżki certyfikacji powiodło się"), std::string::npos) << outcome.report;
    // The variable starts at 0 so that the expected 1 must come from orvGetOption. The search
    // turns the network on for itself only, and the caller's setting has to be back afterwards.
    int noNet = 0;
    ASSERT_EQ(orvGetOption(ctx.get(), ORVOPT_NO_NET, &noNet), ORV_OK);
    EXPECT_EQ(noNet, 1) << "the caller's switch is given back";
}

}  // namespace
