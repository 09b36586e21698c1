// The long and archive forms of every signer of a stored message, through
// the update of a message context: verified on the test PKI, accepted or
// refused by the verdict (option 35 for revocation data older than the
// signature), completed with the validation data the verification used;
// the attributes read back by python3-asn1crypto, the message checked by
// openssl.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/api/tests/updaterun.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::CommandResult;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::TempDir;
using orvalis::test::writeFile;
using verifypki::ContextOptions;
using verifypki::Issued;

const Bytes kContent = {'U', 'm', 'o', 'w', 'a', ' ', 'd', 'o', ' ', 'a', 'r', 'c', 'h', 'i', 'w', 'u', 'm'};

constexpr const char *kCertValues = "1.2.840.113549.1.9.16.2.23";
constexpr const char *kRevocationValues = "1.2.840.113549.1.9.16.2.24";
constexpr const char *kArchiveTimeStampV2 = "1.2.840.113549.1.9.16.2.48";


// Per signer: each unsigned attribute's type with, for the values
// attributes, what they hold (certificate subjects' common names, CRL
// issuers' common names).
constexpr const char *kAttributesScript = R"(
import sys
from asn1crypto import cms, core, crl, x509
class Certificates(core.SequenceOf):
    _child_spec = x509.Certificate
class Crls(core.SequenceOf):
    _child_spec = crl.CertificateList
class RevocationValues(core.Sequence):
    _fields = [('crl_vals', Crls, {'explicit': 0, 'optional': True}),
               ('ocsp_vals', core.Any, {'explicit': 1, 'optional': True})]
class AnySet(core.SetOf):
    _child_spec = core.Any
class RawAttribute(core.Sequence):
    _fields = [('type', core.ObjectIdentifier), ('values', AnySet)]
class RawAttributes(core.SetOf):
    _child_spec = RawAttribute
sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']
for i, si in enumerate(sd['signer_infos']):
    unsigned = si['unsigned_attrs']
    raws = RawAttributes.load(b'\x31' + unsigned.dump()[1:]) if unsigned.contents else []
    for a in raws:
        held = ''
        raw = a['values'][0].dump()
        if a['type'].dotted == '1.2.840.113549.1.9.16.2.23':
            held = ','.join(sorted(c.subject.native['common_name'] for c in Certificates.load(raw)))
        if a['type'].dotted == '1.2.840.113549.1.9.16.2.24':
            crls = RevocationValues.load(raw)['crl_vals']
            held = ','.join(sorted(c.issuer.native['common_name'] for c in crls) if crls.native else [])
        print(str(i) + '\t' + a['type'].dotted + '\t' + held)
)";

class AddForms : public verifypki::VerifyPkiSuite<> {
protected:
    // A context of the PKI, the authority as its time-stamp server unless `withoutTsa`.
    static crlpeers::ContextPtr context(bool withoutTsa = false) {
        ContextOptions options;
        options.installCrls = false;
        if (!withoutTsa) options.servers = pki->tsaServers();
        crlpeers::ContextPtr ctx = pki->context(options);
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        // The CAs' certificates take the CRL of their issuer as it is.
        ctx->cfgManager.setOption(ORVOPT_NEW_ARL_NEEDED, 0, false);
        // A signature without a timestamp is judged at the current time, which
        // a CRL issued a moment earlier is not newer than once a second has
        // passed (reason 11): the forms take that verdict.
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, false);
        return ctx;
    }

    // The update of the plain CMS `message` in `mode`.
    static UpdateRun update(ORVctx &ctx, const Bytes &message, int mode) {
        SMIMEctx m(false, &ctx.report);
        useRawCms(m, ctx);
        return runUpdate(m, message, mode);
    }

    // The unsigned attributes of signer `signer`: type and what it holds, in order.
    std::vector<std::pair<std::string, std::string>> attributes(const Bytes &message, int signer = 0) {
        writeFile(dir.file("forms.p7"), message);
        std::istringstream lines(runChecked({"/usr/bin/python3", "-c", kAttributesScript, dir.file("forms.p7").string()}));
        std::vector<std::pair<std::string, std::string>> out;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream parts(line);
            std::string index, type, held;
            std::getline(parts, index, '\t');
            std::getline(parts, type, '\t');
            std::getline(parts, held, '\t');
            if (index == std::to_string(signer)) out.emplace_back(type, held);
        }
        return out;
    }

    static int count(const std::vector<std::pair<std::string, std::string>> &attributes, const char *type) {
        int n = 0;
        for (const auto &[t, held] : attributes) n += t == type ? 1 : 0;
        return n;
    }
    static std::string held(const std::vector<std::pair<std::string, std::string>> &attributes, const char *type) {
        for (const auto &[t, h] : attributes)
            if (t == type) return h;
        return "";
    }

    // `openssl cms -verify` of the attached `message` against the root.
    CommandResult opensslVerifies(const Bytes &message) {
        writeFile(dir.file("verify.p7"), message);
        return runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", dir.file("verify.p7").string(),
                           "-CAfile", pki->root.certPem.string(), "-purpose", "any", "-out", dir.file("out").string()});
    }

    TempDir dir;
};

// CRLs of both CAs issued after every signature made so far, and only
// those, in a context's database: the revocation data are later than the
// signing times.
void installLaterCrls(ORVctx &ctx, verifypki::VerifyPki &pki) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(pki.installCrl(ctx, pki.crl(pki.ca, 0)), ORV_OK);
    EXPECT_EQ(pki.installCrl(ctx, pki.crl(pki.root, 0)), ORV_OK);
}

// What the report says around the first reason given, for failure messages.
std::string reasonOf(const std::string &report) {
    const std::size_t at = report.find("Powód: ");
    return at == std::string::npos ? report.substr(0, 400) : report.substr(at > 1500 ? at - 1500 : 0, 1700);
}

const std::string kChain = "Orvalis Test Intermediate CA,Orvalis Test Root CA";

// Every signer gets the values of its chain and CRLs, once: the archive
// form of a long signature adds only the archive timestamp, that of a
// basic one both. The signers still verify by openssl.
TEST_F(AddForms, LongThenArchiveOfEverySigner) {
    crlpeers::ContextPtr ctx = context();
    const Bytes message = pki->sign({&pki->rsa, &pki->ec}, kContent, verifypki::kAttached);
    installLaterCrls(*ctx, *pki);

    const UpdateRun longForm = update(*ctx, message, MSG_ADD_LONG);
    ASSERT_EQ(longForm.result, ORV_OK) << reasonOf(verifypki::reportText(*ctx));
    const UpdateRun archived = update(*ctx, longForm.output, MSG_ADD_ARCHIVE);
    ASSERT_EQ(archived.result, ORV_OK) << reasonOf(verifypki::reportText(*ctx));
    const UpdateRun direct = update(*ctx, message, MSG_ADD_ARCHIVE);
    ASSERT_EQ(direct.result, ORV_OK) << reasonOf(verifypki::reportText(*ctx));

    const struct {
        const char *name;
        const Bytes &output;
        int archiveTimestamps;
    } cases[] = {{"long", longForm.output, 0}, {"long then archive", archived.output, 1}, {"archive", direct.output, 1}};
    for (const auto &c : cases) {
        for (int signer : {0, 1}) {
            const auto attrs = attributes(c.output, signer);
            EXPECT_EQ(count(attrs, kCertValues), 1) << c.name << signer;
            EXPECT_EQ(count(attrs, kRevocationValues), 1) << c.name << signer;
            EXPECT_EQ(held(attrs, kCertValues), kChain) << c.name << signer;
            EXPECT_EQ(held(attrs, kRevocationValues), kChain) << c.name << signer;
            EXPECT_EQ(count(attrs, kArchiveTimeStampV2), c.archiveTimestamps) << c.name << signer;
        }
        const CommandResult verified = opensslVerifies(c.output);
        EXPECT_TRUE(verified.ok()) << c.name << verified.err;
    }
    // The long signature's values come through the archive form as they were.
    const auto before = attributes(longForm.output), after = attributes(archived.output);
    EXPECT_EQ(held(before, kCertValues), held(after, kCertValues));
}

// Revocation data older than the signature leave it incompletely verified
// (reason 11): good enough for the forms while option 35 is 0, refused with
// 156 and its entries when it is on; the finish then writes nothing.
TEST_F(AddForms, RevocationDataOlderThanTheSignatureAndOption35) {
    const Bytes message = pki->sign(pki->rsa, kContent, verifypki::kAttached);
    for (int strict : {0, 1}) {
        crlpeers::ContextPtr ctx = pki->context();
        ctx->cfgManager.setOption(ORVOPT_NEW_ARL_NEEDED, 0, false);
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, strict, false);
        const UpdateRun run = update(*ctx, message, MSG_ADD_LONG);
        const std::string report = verifypki::reportText(*ctx);
        if (!strict) {
            EXPECT_EQ(run.result, ORV_OK) << reasonOf(report);
            EXPECT_EQ(held(attributes(run.output), kCertValues), kChain);
            continue;
        }
        EXPECT_EQ(run.result, EORV_ADD_ARCHIVE_ERROR);
        EXPECT_EQ(run.output.size(), run.stepped);
        EXPECT_NE(report.find("<E>Błąd podczas tworzenia postaci archiwalnej: </E><W>Podpis niekompletnie "
                              "zweryfikowany</W><E>Powód: Lista CRL lub odpowiedź OCSP jest wcześniejsza niż data "
                              "utworzenia podpisu</E>"),
                  std::string::npos);
    }
}

// A signer that does not verify stops the call before anything is
// completed, also when an earlier signer verified.
TEST_F(AddForms, ARefusedSignerEndsTheCall) {
    crlpeers::ContextPtr ctx = context();
    const Bytes revoked = pki->sign(pki->revoked, kContent, verifypki::kAttached);
    const Bytes both = pki->sign({&pki->rsa, &pki->revoked}, kContent, verifypki::kAttached);
    installLaterCrls(*ctx, *pki);
    for (const Bytes *message : {&revoked, &both}) {
        ctx->resetCallState();
        const UpdateRun run = update(*ctx, *message, MSG_ADD_LONG);
        EXPECT_EQ(run.result, EORV_ADD_ARCHIVE_ERROR);
        EXPECT_EQ(run.output.size(), run.stepped);
        const std::string report = verifypki::reportText(*ctx);
        EXPECT_NE(report.find("<E>Błąd podczas tworzenia postaci archiwalnej: </E><E>Podpis negatywnie "
                              "zweryfikowany</E><E>Powód: "),
                  std::string::npos);
    }
}

// A completion that fails ends the call with its code: the archive
// timestamp has no server to come from.
TEST_F(AddForms, AFailedCompletionEndsTheCall) {
    crlpeers::ContextPtr ctx = context(true);
    const Bytes message = pki->sign({&pki->rsa, &pki->ec}, kContent, verifypki::kAttached);
    installLaterCrls(*ctx, *pki);
    const UpdateRun run = update(*ctx, message, MSG_ADD_ARCHIVE);
    EXPECT_EQ(run.result, EORV_TS_ALL_SERVERS_FAIL) << reasonOf(verifypki::reportText(*ctx));
    EXPECT_EQ(run.output.size(), run.stepped);
    // The long form needs no server.
    EXPECT_EQ(update(*ctx, message, MSG_ADD_LONG).result, ORV_OK);
}

}  // namespace
