// The message API on existing signatures: detached verification, the
// first signer's verdict and bare values, adding a signer and signature
// timestamps (Base64 in, Base64 out), the long and archive forms, on the
// verification PKI made by openssl and checked by openssl.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/existingsignature.h"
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
using verifypki::base64Decoded;
using verifypki::base64Of;
using verifypki::ContextOptions;
using verifypki::Issued;
using verifypki::SignerContext;

// These 33 bytes are what the suite's signatures cover and what digested() is normally given, so
// both sides must take them from here. Any text does, as long as it differs from the "inne dane"
// used as changed data in the detached verification test.
const Bytes kData = {'D', 'o', 'k', 'u', 'm', 'e', 'n', 't', ' ', 'P', 'D', 'F', ' ', 'p', 'o', 'd', 'p',
                     'i', 's', 'a', 'n', 'y', ' ', 'o', 'd', 'd', 'z', 'i', 'e', 'l', 'n', 'i', 'e'};

// A MemFile filled once and rewound, so that a call under test reads from the first byte. The
// bytes are written in the constructor, so a temporary vector may be passed.
class InputFile : public MemFile {
public:
    explicit InputFile(const Bytes &data) {
        // An empty vector may return a null data() pointer, so nothing is written for it and the
        // file simply stays empty. The empty-input rows of the tests depend on this.
        if (!data.empty()) Write(static_cast<std::int32_t>(data.size()), data.data());
        Seek(0);
    }
};

// Owns the message context that orvCreateMsgCtx stores in `m`. Declare it after the ContextPtr it
// was created on, so that it is destroyed first, and pass it by reference, since a copy would
// delete the same object twice.
struct MsgCtxHandle {
    ~MsgCtxHandle() {
        if (m) orvDeleteObject(m);
    }
    SMIMEctx *m = nullptr;
};

// Receives the list of a detached verification as an out parameter. After a failed call the
// pointer is still null and the destructor does nothing. Records reached through the list are not
// deleted one by one in the tests.
struct ListHandle {
    ~ListHandle() {
        if (list) orvDeleteObject(list);
    }
    MsgInfo *list = nullptr;
};

// Holds the single record of orvVerifyMsgSignature, which belongs to no list here and therefore
// has to be deleted by itself.
struct RecordHandle {
    ~RecordHandle() {
        if (record) orvDeleteObject(record);
    }
    SigInfo *record = nullptr;
};

// Copies the whole file whatever its current position, so the result outlives the MemFile. An
// empty file gives an empty vector without asking for a pointer into it.
Bytes contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + size) : Bytes();
}

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Fixture on the verification PKI. The three ready-made signatures are created once for the suite
// and shared, so tests take them by const reference; a test that needs another signer set or a
// private copy calls pki->sign itself.
class MessageSignatures : public verifypki::VerifyPkiSuite<> {
protected:
    // The base class goes first because the lines after it already sign with `pki`. Teardown runs
    // in the opposite order.
    static void SetUpTestSuite() {
        VerifyPkiSuite::SetUpTestSuite();
        signatures = new Signatures;
        signatures->rsa = pki->sign(pki->rsa, kData);
        signatures->twoSigners = pki->sign({&pki->rsa, &pki->revoked}, kData);
        signatures->attached = pki->sign(pki->rsa, kData, verifypki::kAttached);
    }
    static void TearDownTestSuite() {
        delete signatures;
        signatures = nullptr;
        VerifyPkiSuite::TearDownTestSuite();
    }
    struct Signatures {
        Bytes rsa, twoSigners, attached;
    };
    // A plain pointer, so that the signatures live exactly from suite setup to suite teardown and
    // not until static destruction.
    static inline Signatures *signatures = nullptr;

    // A context of the PKI that may verify and sign.
    static crlpeers::ContextPtr context(const ContextOptions &options = {}) {
        crlpeers::ContextPtr ctx = pki->context(options);
        // These fields are set directly in place of loading keys and a configuration. The refusal
        // tests take them back one at a time: keyUsage 1, keyManager.flags 0 or initialised 0 each
        // bring their own error code.
        ctx->keyUsage = 0xF;
        ctx->initialised = 1;
        ctx->keyManager.flags |= KeyManager::FLAG_CONFIGURATION;
        // With this option off, timestamping asks for no signing key. ArgumentsAndContexts turns
        // it on together with keyUsage 1 to get EORV_KEYS_NOT_PRES from the timestamp call.
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        return ctx;
    }

    // A message context on `ctx` that digested `data` in `mode` for `signature`.
    static void digested(ORVctx &ctx, MsgCtxHandle &h, int mode, const Bytes &data, const Bytes *signature) {
        // The ASSERT macros return from this helper only and need it to be void; a calling test
        // continues after a failure here.
        ASSERT_EQ(orvCreateMsgCtx(&h.m, &ctx), ORV_OK);
        // The digest algorithms must be known before the pass starts, because the data goes
        // through only once. Without a signature the pass uses the hashes its mode and the context
        // give it.
        if (signature) {
            InputFile in(*signature);
            ASSERT_EQ(orvSetDigestAlgoFromMsgSignature(h.m, &in), ORV_OK);
        }
        ASSERT_EQ(orvProcessMsgInit(h.m, mode), ORV_OK);
        InputFile in(data);
        // Only the digests kept in the message context matter afterwards, so the output of the
        // pass goes to a file that is dropped.
        MemFile discard;
        ASSERT_EQ(orvProcessMsgStep(h.m, &in, &discard), ORV_OK);
        ASSERT_EQ(orvProcessMsgFinish(h.m, &discard), ORV_OK);
    }

    // `openssl cms -verify` of the detached `der` over `data` against the root.
    static CommandResult opensslVerifies(const Bytes &der, const Bytes &data, const std::string &extraCa = "") {
        TempDir dir;
        writeFile(dir.file("sig.p7"), der);
        writeFile(dir.file("data"), data);
        std::string anchors = readText(pki->root.certPem);
        // Both PEM texts go into one file because -CAfile takes a single one; concatenated PEM
        // certificates are all read as anchors.
        if (!extraCa.empty()) anchors += readText(extraCa);
        writeFile(dir.file("anchors.pem"), anchors);
        // -content supplies the detached data and -binary keeps openssl from converting its line
        // ends. The intermediate CA is passed with -certfile, so the chain still has to end at the
        // root, and -purpose any lifts the default S/MIME purpose check. A failure comes back as a
        // result for the test to judge.
        return runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", dir.file("sig.p7").string(),
                           "-content", dir.file("data").string(), "-CAfile", dir.file("anchors.pem").string(),
                           "-certfile", pki->ca.certPem.string(), "-purpose", "any", "-out", dir.file("out").string()});
    }

    static std::string readText(const std::filesystem::path &path) {
        const Bytes bytes = readFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
};

// ---- reading the existing signature ----

TEST_F(MessageSignatures, ExistingSignatureFormsAndEncodings) {
    const Bytes der = pki->sign(pki->rsa, kData);
    ContentInfo<SignedData> info;
    ASSERT_GT(info.readFrom(der, 0), 0);
    // Encoding only the inner SignedData drops the ContentInfo wrapper, which gives the second
    // accepted form of the same signature.
    const Bytes bare = [&] {
        Bytes out;
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT may only be used
        // where the function returns void.
        EXPECT_GT(info.content.inner.encode(out), 0);
        return out;
    }();
    // Two forms times two encodings. Each row has to be recognised from its bytes alone, since
    // read() is told neither.
    const struct {
        const char *name;
        Bytes input;
    } kRows[] = {
        {"ContentInfo", der},
        {"bare SignedData", bare},
        {"Base64 ContentInfo", textBytes(base64Of(der))},
        {"Base64 SignedData", textBytes(base64Of(bare))},
    };
    for (const auto &row : kRows) {
        InputFile in(row.input);
        ExistingSignature existing;
        ASSERT_EQ(existing.read(in), ORV_OK) << row.name;
        // read() leaves the position at the start, so the caller can read the same file again
        // without rewinding it.
        EXPECT_EQ(in.Tell(), 0) << row.name;
        EXPECT_EQ(existing.signedData().signerInfos.GetCount(), 1) << row.name;
        MemFile out;
        ASSERT_EQ(existing.write(out), ORV_OK) << row.name;
        // A DER SEQUENCE starts with 0x30, while its Base64 starts with 'M', as the top six bits
        // of 0x30 are 12. The first byte thus tells the rows apart. DER must come back byte for
        // byte; Base64 is compared after decoding, which leaves the line breaks free.
        const Bytes written = contents(out);
        // The form and the encoding read are the ones written.
        if (row.input.front() == 0x30)
            EXPECT_EQ(written, row.input) << row.name;
        else
            EXPECT_EQ(base64Decoded(written), base64Decoded(row.input)) << row.name;
    }
    // Another content type, junk and a cut message.
    const Bytes data = [] {
        // A well-formed ContentInfo whose type is id_data, so that the refusal comes from the
        // content type and not from broken encoding.
        ContentInfo<SignedData> other;
        other.contentType = oids::id_data;
        Bytes out;
        EXPECT_GT(other.encode(out), 0);
        return out;
    }();
    // The 200-byte cut keeps an outer header announcing more bytes than follow. All four inputs,
    // the empty one included, end in the same error code, so the size printed on failure tells
    // them apart.
    for (const Bytes &bad : {data, textBytes("no cms"), Bytes(der.begin(), der.begin() + 200), Bytes{}}) {
        InputFile in(bad);
        ExistingSignature existing;
        EXPECT_EQ(existing.read(in), EORV_INV_ORV_MSG) << bad.size();
    }
}

// ---- detached verification ----

TEST_F(MessageSignatures, DetachedVerificationOneRecordPerSigner) {
    crlpeers::ContextPtr ctx = context();
    const Bytes &signature = signatures->twoSigners;
    MsgCtxHandle h;
    digested(*ctx, h, MSG_VER_SIGN, kData, &signature);
    InputFile in(signature);
    ListHandle result;
    ASSERT_EQ(orvVerifyDetachedMsgSignatureGF(h.m, &in, &result.list), ORV_OK);
    ASSERT_NE(result.list, nullptr);
    ASSERT_EQ(result.list->GetCount(), 2);
    // openssl writes the signers in DER order: the revoked one may come first.
    // The other is incomplete (its CRL predates the verification: no timestamp).
    const SigInfo *good = result.list->GetHead();
    const SigInfo *bad = result.list->GetTail();
    // Only the two local pointers change places; the list keeps its order. After this `bad` is the
    // revoked signer whichever way openssl sorted them.
    if (good->status == SGN_INV) std::swap(good, bad);
    EXPECT_EQ(good->status, SGN_PART_OK) << good->reason;
    EXPECT_EQ(good->reason, 11);
    EXPECT_EQ(bad->status, SGN_INV);
    EXPECT_EQ(bad->reason, 6);
    // One invalid signer makes the whole list SGN_INV, although the other one alone is
    // SGN_PART_OK.
    EXPECT_EQ(result.list->status, SGN_INV);
    EXPECT_EQ(result.list->format, SIG_PKCS7_SIGNED_DATA);
    EXPECT_EQ(result.list->type, MSG_VER_SIGN);
    const std::string report = orvalis::test::reportText(*ctx);
    const std::size_t one = report.find("<PodpisNr1>"), two = report.find("<PodpisNr2>");
    ASSERT_NE(one, std::string::npos) << report;
    ASSERT_NE(two, std::string::npos) << report;
    // The first signer's element is closed before the second one opens, so the report holds them
    // side by side and not nested.
    EXPECT_LT(report.find("</PodpisNr1>"), two) << report;
    EXPECT_NE(report.find("</PodpisNr2>"), std::string::npos) << report;

    // Other data: the message digest does not match.
    MsgCtxHandle other;
    digested(*ctx, other, MSG_VER_SIGN, textBytes("inne dane"), &signature);
    InputFile again(signature);
    ListHandle changed;
    // A signature that does not verify is still a successful call: ORV_OK is returned and the
    // verdict stands in the records. Looking at the head is enough here, because the changed data
    // breaks the digest of both signers.
    ASSERT_EQ(orvVerifyDetachedMsgSignatureGF(other.m, &again, &changed.list), ORV_OK);
    EXPECT_EQ(changed.list->GetHead()->status, SGN_INV);
    EXPECT_EQ(changed.list->GetHead()->reason, 5);
}

TEST_F(MessageSignatures, SignatureThatCarriesTheDataIsNoDetachedSignature) {
    crlpeers::ContextPtr ctx = context();
    const Bytes &attached = signatures->attached;
    MsgCtxHandle h;
    digested(*ctx, h, MSG_VER_SIGN, kData, &attached);
    // Exact report text, nested elements included; the test compares it as a substring, so any
    // change of wording or nesting in the report shows up here.
    const std::string nested = "<E><E>Błąd podczas weryfikacji podpisu: Podpis odłączony zawiera dane</E></E>";
    {
        InputFile in(attached);
        // Starts as a non-null dummy, so that the null check below proves the call itself clears
        // the out parameter. It must stay a raw pointer: a ListHandle would try to delete the
        // dummy if the call left it in place.
        MsgInfo *list = reinterpret_cast<MsgInfo *>(1);
        EXPECT_EQ(orvVerifyDetachedMsgSignatureGF(h.m, &in, &list), EORV_INV_WRK_MODE);
        EXPECT_EQ(list, nullptr);
        EXPECT_NE(orvalis::test::reportText(*ctx).find(nested), std::string::npos) << orvalis::test::reportText(*ctx);
    }
    {
        InputFile in(attached);
        MemFile out;
        EXPECT_EQ(orvAddDetachedMsgSignatureGF(h.m, &in, &out), EORV_INV_WRK_MODE);
        EXPECT_EQ(out.GetSize(), 0);
    }
    // The first signer's verdict reports it and goes on.
    ctx->resetCallState();
    InputFile in(attached);
    RecordHandle record;
    ASSERT_EQ(orvVerifyMsgSignature(h.m, &in, &record.record), ORV_OK);
    ASSERT_NE(record.record, nullptr);
    // The same verdict as a detached signature by this signer gets: kData was digested beforehand,
    // so the data carried inside costs only the extra message in the report.
    EXPECT_EQ(record.record->status, SGN_PART_OK) << record.record->reason;
    EXPECT_EQ(record.record->reason, 11);
    EXPECT_NE(orvalis::test::reportText(*ctx).find(nested), std::string::npos);
    // The record's properties still read the signature they describe.
    ASSERT_NE(record.record->properties, nullptr);
    EXPECT_EQ(record.record->properties->getSignedAttributes()->getCount() > 0, true);
}

TEST_F(MessageSignatures, ArgumentsAndContexts) {
    crlpeers::ContextPtr ctx = context();
    MsgCtxHandle h;
    ASSERT_EQ(orvCreateMsgCtx(&h.m, ctx.get()), ORV_OK);
    SMIMEctx dead(false, &ctx->report);
    dead.orvCtx = ctx.get();
    // The pointer is valid and the object has a real context, so one flipped bit in its tag is the
    // only thing that can get it refused. It lives on the stack and is never passed to
    // orvDeleteObject.
    dead.tag[0] ^= 1;
    InputFile in(kData);
    MemFile out;
    MsgInfo *list = nullptr;
    SigInfo *record = nullptr;
    // The cast gives both elements of the braced list the same type; with a bare nullptr the loop
    // would not compile.
    for (SMIMEctx *m : {static_cast<SMIMEctx *>(nullptr), &dead}) {
        EXPECT_EQ(orvVerifyDetachedMsgSignatureGF(m, &in, &list), EORV_API_INV_PAR);
        EXPECT_EQ(orvVerifyMsgSignature(m, &in, &record), EORV_API_INV_PAR);
        EXPECT_EQ(orvAddDetachedMsgSignatureGF(m, &in, &out), EORV_API_INV_PAR);
        EXPECT_EQ(orvTimeStampMsgSignatureGF(m, nullptr, &in, &out), EORV_API_INV_PAR);
        EXPECT_EQ(orvAddArchiveFormMsgSignatureGF(m, MSG_ADD_LONG, &in, &out, nullptr, nullptr), EORV_API_INV_PAR);
    }
    EXPECT_EQ(orvVerifyDetachedMsgSignatureGF(h.m, &in, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyMsgSignature(h.m, nullptr, &record), EORV_API_INV_PAR);
    EXPECT_EQ(orvAddArchiveFormDetachedSignatureGF(ctx.get(), MSG_ADD_LONG, nullptr, &in, &out, nullptr),
              EORV_API_INV_PAR);
    // Modes and the context's state.
    const struct {
        const char *name;
        int mode;
        std::uint32_t flags;
        int result;
    } kForms[] = {
        {"signing mode", MSG_SIGN, KeyManager::FLAG_CONFIGURATION, EORV_INV_WRK_MODE},
        {"both forms", MSG_ADD_LONG | MSG_ADD_ARCHIVE, KeyManager::FLAG_CONFIGURATION, EORV_INV_WRK_MODE},
        {"no configuration", MSG_ADD_LONG, 0, EORV_CONF_NOT_PRES},
        {"archive without signing key", MSG_ADD_ARCHIVE, KeyManager::FLAG_CONFIGURATION, EORV_SKEYS_NOT_PRES},
    };
    // The rows overwrite the flags, and the calls after the loop need the configuration flag
    // again, so the value is kept here and put back afterwards.
    const std::uint32_t flags = ctx->keyManager.flags;
    for (const auto &row : kForms) {
        ctx->keyManager.flags = row.flags;
        EXPECT_EQ(orvAddArchiveFormMsgSignatureGF(h.m, row.mode, &in, &out, nullptr, nullptr), row.result) << row.name;
        // The row about the missing signing key is tried through the message context call only;
        // the other rows must give the same code from both functions.
        if (row.mode != MSG_ADD_ARCHIVE) {
            EXPECT_EQ(orvAddArchiveFormDetachedSignatureGF(ctx.get(), row.mode, &in, &in, &out, nullptr), row.result)
                << row.name;
        }
    }
    ctx->keyManager.flags = flags;
    // A message context that signed nothing has no signer to add.
    const Bytes detached = pki->sign(pki->rsa, kData);
    InputFile existing(detached);
    EXPECT_EQ(orvAddDetachedMsgSignatureGF(h.m, &existing, &out), EORV_INV_WRK_MODE);
    // `out` has been passed to the refused calls since the start of the test, so this one check
    // shows that none of them had written anything.
    EXPECT_EQ(out.GetSize(), 0);
    // A signature without signers has no first signer.
    ContentInfo<SignedData> emptied;
    ASSERT_GT(emptied.readFrom(detached, 0), 0);
    // Clearing the signers and encoding again leaves a readable SignedData. The refusal is
    // therefore about the empty signer set and not about parsing.
    emptied.content.inner.signerInfos.Clear();
    Bytes noSigners;
    ASSERT_GT(emptied.encode(noSigners), 0);
    InputFile none(noSigners);
    RecordHandle nothing;
    EXPECT_EQ(orvVerifyMsgSignature(h.m, &none, &nothing.record), EORV_INV_ORV_MSG);
    EXPECT_EQ(nothing.record, nullptr);
    EXPECT_NE(orvalis::test::reportText(*ctx).find("Wskazany dokument nie zawiera podpisów."), std::string::npos);
    // From here on the missing keys are what counts. `in` holds plain data and no signature, yet
    // the answer is EORV_KEYS_NOT_PRES, so the keys are checked before the input is read.
    ctx->keyUsage = 1;
    EXPECT_EQ(orvAddArchiveFormMsgSignatureGF(h.m, MSG_ADD_ARCHIVE, &in, &out, nullptr, nullptr), EORV_KEYS_NOT_PRES);
    EXPECT_EQ(orvAddDetachedMsgSignatureGF(h.m, &in, &out), EORV_KEYS_NOT_PRES);
    ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 1, true);
    EXPECT_EQ(orvTimeStampMsgSignatureGF(h.m, nullptr, &in, &out), EORV_KEYS_NOT_PRES);
    // keyUsage is still 1, so both conditions fail at once, and EORV_API_NOT_INITED shows that
    // initialisation is checked first.
    ctx->initialised = 0;
    EXPECT_EQ(orvAddDetachedMsgSignatureGF(h.m, &in, &out), EORV_API_NOT_INITED);
    EXPECT_EQ(orvTimeStampMsgSignatureGF(h.m, nullptr, &in, &out), EORV_API_NOT_INITED);
    // A kind other than CMS signed data is no signature.
    ctx->initialised = 1;
    // replace() overwrites the first 8 of 200 blanks, so the input stays 200 bytes long and begins
    // with a PDF header. The long form gets as far as looking at the kind of input although
    // keyUsage is still 1.
    InputFile pdf(textBytes(std::string(200, ' ').replace(0, 8, "%PDF-1.7")));
    EXPECT_EQ(orvAddArchiveFormDetachedSignatureGF(ctx.get(), MSG_ADD_LONG, &in, &pdf, &out, nullptr),
              EORV_INV_ORV_MSG);
}

// ---- bare signature values ----

TEST_F(MessageSignatures, BareValuesByTheKeyOfTheState) {
    crlpeers::ContextPtr ctx = context();
    TempDir dir;
    writeFile(dir.file("data"), kData);
    // openssl dgst writes the bare signature value with no certificate or algorithm around it.
    // Each call overwrites the same file, so the value is read back at once. The SHA-256 here has
    // to be the hash in force in the context.
    auto bareValue = [&](const Issued &signer) {
        runChecked({"openssl", "dgst", "-sha256", "-sign", signer.keyPem.string(), "-out", dir.file("sig").string(),
                    dir.file("data").string()});
        return readFileBytes(dir.file("sig"));
    };
    const std::shared_ptr<SignedCertificate> rsa = verifypki::decoded(pki->rsa);
    const std::shared_ptr<SignedCertificate> ec = verifypki::decoded(pki->ec);
    // References into the decoded certificates; the two shared pointers above must stay alive as
    // long as these are used.
    SubPubKeyInfo &rsaKey = rsa->tbsCertificate.subjectPublicKeyInfo;
    SubPubKeyInfo &ecKey = ec->tbsCertificate.subjectPublicKeyInfo;
    const Bytes rsaValue = bareValue(pki->rsa), ecValue = bareValue(pki->ec);
    Bytes wrongRsa = rsaValue;
    // One bit changes and the length stays right, so the value fails in the signature check
    // itself.
    wrongRsa[10] ^= 1;
    // `result` is the return code and `status` the verdict. A wrong value returns ORV_OK with
    // SGN_INV, while an unsupported key type or an empty value is an error without a record. The
    // status 0 of the last two rows is never compared.
    const struct {
        const char *name;
        std::uint8_t keyType;
        Bytes value;
        int result;
        int status;
    } kRows[] = {
        {"RSA", 0, rsaValue, ORV_OK, SGN_OK},
        {"RSA, changed value", 0, wrongRsa, ORV_OK, SGN_INV},
        {"EC", 1, ecValue, ORV_OK, SGN_OK},
        {"EC value on an RSA key", 0, ecValue, ORV_OK, SGN_INV},
        {"neither RSA nor EC (DSA)", 2, rsaValue, EORV_INV_WRK_MODE, 0},
        {"empty value", 0, Bytes{}, EORV_INV_ORV_MSG, 0},
    };
    for (const auto &row : kRows) {
        MsgCtxHandle h;
        digested(*ctx, h, MSG_VER_SIG_ONLY, kData, nullptr);
        MsgProcessCtx &state = *h.m->primaryMsgCtx();
        // A bare value names no signer, so the key comes from this state. Both the RSA and the EC
        // key are filled in for each row and typeOfKey alone selects one; that is how the fourth
        // row sends an EC value to the RSA key.
        state.typeOfKey = row.keyType;
        state.rsaRecipientKey.assign(rsaKey.rsaKey);
        state.ecRecipientKey.copyFrom(ecKey.subjectPublicKey);
        state.ecRecipientParameters.assign(ecKey.ecParameters);
        InputFile in(row.value);
        RecordHandle record;
        ASSERT_EQ(orvVerifyMsgSignature(h.m, &in, &record.record), row.result) << row.name;
        if (row.result != ORV_OK) {
            EXPECT_EQ(record.record, nullptr) << row.name;
            continue;
        }
        EXPECT_EQ(record.record->status, row.status) << row.name;
        EXPECT_EQ(record.record->form, SIGF_PKCS1) << row.name;
        if (row.status == SGN_INV) {
            EXPECT_TRUE(record.record->reason == 3 || record.record->reason == 4) << row.name;
        }
        // The detached form takes RSA keys only.
        if (row.keyType != 0) continue;
        // The second call needs a fresh input file but reuses the message context, so the first
        // verification must leave the computed digest usable.
        InputFile again(row.value);
        ListHandle list;
        ASSERT_EQ(orvVerifyDetachedMsgSignatureGF(h.m, &again, &list.list), ORV_OK) << row.name;
        EXPECT_EQ(list.list->status, row.status) << row.name;
        EXPECT_EQ(list.list->GetCount(), 1) << row.name;
    }
    // The hash in force was not computed.
    MsgCtxHandle h;
    ASSERT_EQ(orvCreateMsgCtx(&h.m, ctx.get()), ORV_OK);
    ASSERT_EQ(orvProcessMsgInit(h.m, MSG_VER_SIG_ONLY), ORV_OK);
    h.m->primaryMsgCtx()->typeOfKey = 0;
    // The hash is switched after orvProcessMsgInit, so the pass was set up without a digest for
    // it. Neither Step nor Finish follows; the call has to notice that there is nothing to compare
    // with.
    ctx->cfgManager.setHashAlgo(5, true, false);
    InputFile in(rsaValue);
    MsgInfo *list = nullptr;
    EXPECT_EQ(orvVerifyDetachedMsgSignatureGF(h.m, &in, &list), EORV_INV_WRK_MODE);
    EXPECT_EQ(list, nullptr);
    EXPECT_NE(orvalis::test::reportText(*ctx).find(
                  "<E><E>Błąd podczas weryfikacji podpisu: Brak obliczonego skrótu z wiadomości</E></E>"),
              std::string::npos);
}

}  // namespace

namespace {

// Python's asn1crypto on the signature `der`: `expression` printed, with
// `sd` its SignedData.
std::string signedDataQuery(const Bytes &der, const std::string &expression) {
    TempDir dir;
    writeFile(dir.file("sig.p7"), der);
    // The expression is pasted into print() as it stands, so it must be valid as the arguments of
    // that call. The output ends with print's newline, which callers compare or cut off.
    return runChecked({"/usr/bin/python3", "-c",
                       "import sys\nfrom asn1crypto import cms, core, tsp\n"
                       "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                       "print(" +
                           expression + ")\n",
                       dir.file("sig.p7").string()});
}

// The unsigned attribute types of every signer, one line of dotted types each.
std::string unsignedTypes(const Bytes &der) {
    // asn1crypto gives core.Void for absent unsigned attributes; such a signer gets an empty line,
    // so the lines still match the signers in order. Two signers with one timestamp each give the
    // same OID on two lines.
    return signedDataQuery(der,
                           "'\\n'.join(' '.join(a['type'].dotted for a in si['unsigned_attrs']) "
                           "if not isinstance(si['unsigned_attrs'], core.Void) else '' for si in sd['signer_infos'])");
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    // Counts plain substrings, also overlapping ones. For the OIDs below this is exact as long as
    // no attribute type in the text merely begins with one of them.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Kept in dotted form because unsignedTypes prints the types that way. The four texts are equally
// long and differ in the last number, so none is found inside another.
constexpr char kSignatureTimeStamp[] = "1.2.840.113549.1.9.16.2.14";
constexpr char kCertValues[] = "1.2.840.113549.1.9.16.2.23";
constexpr char kRevocationValues[] = "1.2.840.113549.1.9.16.2.24";
constexpr char kArchiveTimeStampV2[] = "1.2.840.113549.1.9.16.2.48";

}  // namespace

// ---- adding a signer and signature timestamps ----

TEST_F(MessageSignatures, AddedSignerJoinsTheDetachedSignatureInItsEncoding) {
    // An EC signer exists and an RSA signer is added, so openssl has to accept two different key
    // types in one message.
    const Bytes existing = pki->sign(pki->ec, kData);
    for (const bool base64 : {false, true}) {
        SignerContext signer(pki->rsa);
        MsgCtxHandle h;
        digested(signer.ctx, h, MSG_SIGN, kData, nullptr);
        InputFile in(base64 ? textBytes(base64Of(existing)) : existing);
        MemFile out;
        ASSERT_EQ(orvAddDetachedMsgSignatureGF(h.m, &in, &out), ORV_OK) << base64;
        Bytes written = contents(out);
        if (base64) {
            const std::string text(written.begin(), written.end());
            ASSERT_NE(text.front(), '\x30');
            // `end` stops at each line break and `at` resumes two bytes later, behind \r\n; the
            // text between them may be at most 64 characters long.
            for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
                EXPECT_LE(end - at, 64u);
            written = base64Decoded(written);
        }
        const CommandResult v = opensslVerifies(written, kData);
        EXPECT_TRUE(v.ok()) << base64 << v.err;
        // The expression has two parts, which print() receives as two arguments and separates by a
        // blank. Both signers use SHA-256, yet it is listed once: adding a signer must not repeat
        // a digest algorithm already present.
        EXPECT_EQ(signedDataQuery(written,
                                  "len(sd['signer_infos']), [a['algorithm'].native for a in "
                                  "sd['digest_algorithms']]"),
                  "2 ['sha256']\n");
    }
}

// A signing pass digests with the new signature's hash alone; a
// verification with the digests the signature names and the hash in force,
// or, when no signature named any, with the SHA-1 the context starts with.
TEST_F(MessageSignatures, PassesDigestWithTheHashesTheyUse) {
    constexpr int kSha1 = 1, kSha256 = 3;
    // Example: with SHA-1 in force and a signature naming SHA-256, a verification holds both. With
    // SHA-256 in force and no signature named, it holds both again, this time because SHA-1 is the
    // starting one. Signing holds just the hash in force.
    const struct {
        int hashInForce, mode;
        bool named, sha1, sha256;
    } rows[] = {
        {kSha256, MSG_SIGN, false, false, true},
        {kSha256, MSG_SIGN_SIG_ONLY, false, false, true},
        {kSha1, MSG_SIGN, false, true, false},
        {kSha256, MSG_VER_SIGN, true, false, true},
        {kSha1, MSG_VER_SIGN, true, true, true},
        {kSha256, MSG_VER_SIGN, false, true, true},
    };
    for (const auto &row : rows) {
        SignerContext signer(pki->rsa);
        signer.ctx.cfgManager.setHashAlgo(row.hashInForce, true, false);
        MsgCtxHandle h;
        digested(signer.ctx, h, row.mode, kData, row.named ? &signatures->rsa : nullptr);
        const MessageDigestCtxList &digests = h.m->primaryMsgCtx()->digests;
        EXPECT_EQ(digests.find(kSha1) != nullptr, row.sha1) << row.mode << " " << row.hashInForce;
        EXPECT_EQ(digests.find(kSha256) != nullptr, row.sha256) << row.mode << " " << row.hashInForce;
    }
}

TEST_F(MessageSignatures, TimestampsOnEverySignerInBase64) {
    crlpeers::ContextPtr ctx = context(ContextOptions{.servers = pki->tsaServers()});
    const Bytes signature = pki->sign({&pki->rsa, &pki->ec}, kData);
    MsgCtxHandle h;
    // No data is digested here: a signature timestamp covers the signer's signature value, so the
    // call works without the signed document.
    ASSERT_EQ(orvCreateMsgCtx(&h.m, ctx.get()), ORV_OK);
    InputFile in(textBytes(base64Of(signature)));
    MemFile out;
    // The second argument is null, so the timestamp servers come from the message context's own
    // ctx, which was given tsaServers().
    ASSERT_EQ(orvTimeStampMsgSignatureGF(h.m, nullptr, &in, &out), ORV_OK) << orvalis::test::reportText(*ctx);
    const Bytes written = base64Decoded(contents(out));
    // Timestamps go into unsigned attributes, so the signatures must verify exactly as before.
    const CommandResult v = opensslVerifies(written, kData);
    EXPECT_TRUE(v.ok()) << v.err;
    EXPECT_EQ(unsignedTypes(written), std::string(kSignatureTimeStamp) + "\n" + kSignatureTimeStamp + "\n");
    // Each token is the authority's over the SHA-256 of its signer's value.
    TempDir dir;
    writeFile(dir.file("chain.pem"), readText(pki->tsa.certPem) + readText(pki->ca.certPem));
    for (int signer : {0, 1}) {
        // Prints the token in hex, a blank and the SHA-256 of the signature value computed by
        // Python, independently of the code under test.
        const std::string hex = signedDataQuery(
            written, "sd['signer_infos'][" + std::to_string(signer) +
                         "]['unsigned_attrs'][0]['values'][0].dump().hex() + ' ' + __import__('hashlib').sha256("
                         "sd['signer_infos'][" +
                         std::to_string(signer) + "]['signature'].native).hexdigest()");
        const std::size_t blank = hex.find(' ');
        writeFile(dir.file("token.der"), orvalis::test::fromHex(hex.substr(0, blank)));
        // -token_in because the attribute holds a bare token and not a full response. Taking 64
        // characters gives the SHA-256 digest in hex and leaves out the final newline.
        const CommandResult t =
            runCommand({"openssl", "ts", "-verify", "-token_in", "-in", dir.file("token.der").string(), "-digest",
                        hex.substr(blank + 1, 64), "-CAfile", pki->root.certPem.string(), "-untrusted",
                        dir.file("chain.pem").string()});
        EXPECT_TRUE(t.ok() && t.out.find("Verification: OK") != std::string::npos) << signer << t.out << t.err;
    }
}

// ---- the long and archive forms ----

// The CRLs of the context predate the signature: verdict 3 with reason 11,
// accepted for the long form unless option 35 is on.
TEST_F(MessageSignatures, RevocationDataBeforeTheSigningTime) {
    // With the network off no newer CRL can be fetched, so the verdict stays incomplete in both
    // rounds and the option alone decides the outcome.
    crlpeers::ContextPtr ctx = context(ContextOptions{.networkOff = true});
    const Bytes &signature = signatures->rsa;
    for (const int strict : {0, 1}) {
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, strict, true);
        ctx->resetCallState();
        MsgCtxHandle h;
        digested(*ctx, h, MSG_VER_SIGN, kData, &signature);
        InputFile in(signature);
        MemFile out;
        const int r = orvAddArchiveFormMsgSignatureGF(h.m, MSG_ADD_LONG, &in, &out, nullptr, nullptr);
        const std::string report = orvalis::test::reportText(*ctx);
        if (!strict) {
            // The incomplete verdict may turn the return code into a warning; the long form must
            // be written all the same.
            EXPECT_TRUE(r == ORV_OK || r == WORV_GENERIC_WARNING) << r << report;
            const std::string types = unsignedTypes(contents(out));
            EXPECT_EQ(count(types, kCertValues), 1u) << types;
            EXPECT_EQ(count(types, kRevocationValues), 1u) << types;
            EXPECT_TRUE(opensslVerifies(contents(out), kData).ok());
            continue;
        }
        // Strict: the call fails, the output stays empty, and the report gives the error, the
        // warning and its reason in this order.
        EXPECT_EQ(r, EORV_ADD_ARCHIVE_ERROR) << report;
        EXPECT_EQ(out.GetSize(), 0);
        EXPECT_NE(report.find("<E>Błąd podczas tworzenia postaci archiwalnej: </E><W>Podpis niekompletnie "
                              "zweryfikowany</W><I>Powód: Lista CRL lub odpowiedź OCSP jest wcześniejsza niż "
                              "data utworzenia podpisu</I>"),
                  std::string::npos)
            << report;
    }
}

// A detached signature completed to the long form twice keeps one set of
// values; the archive form adds an archive timestamp openssl verifies.
TEST_F(MessageSignatures, DetachedLongAndArchiveForms) {
    // The signature has no timestamp: its CRLs predate it (reason 11), which
    // option 35 off accepts.
    crlpeers::ContextPtr ctx = context();
    ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
    // One data file serves all three calls below and is not rewound between them, so each call has
    // to read it from the start by itself.
    InputFile data(kData);
    InputFile first(signatures->rsa);
    MemFile once;
    ASSERT_EQ(orvAddArchiveFormDetachedSignatureGF(ctx.get(), MSG_ADD_LONG, &data, &first, &once, nullptr), ORV_OK)
        << orvalis::test::reportText(*ctx);
    // The second round takes the first one's output, so certificate values are already there and
    // must not be added again.
    InputFile second(contents(once));
    MemFile twice;
    ASSERT_EQ(orvAddArchiveFormDetachedSignatureGF(ctx.get(), MSG_ADD_LONG, &data, &second, &twice, nullptr), ORV_OK)
        << orvalis::test::reportText(*ctx);
    for (MemFile *out : {&once, &twice}) {
        const std::string types = unsignedTypes(contents(*out));
        EXPECT_EQ(count(types, kCertValues), 1u) << types;
        EXPECT_TRUE(opensslVerifies(contents(*out), kData).ok());
    }

    crlpeers::ContextPtr archiving = context(ContextOptions{.servers = pki->tsaServers()});
    archiving->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
    // Starts from the original signature without any values, in Base64, so the archive form is
    // built in one call and must come back in Base64 too.
    InputFile base64(textBytes(base64Of(signatures->rsa)));
    MemFile archived;
    ASSERT_EQ(
        orvAddArchiveFormDetachedSignatureGF(archiving.get(), MSG_ADD_ARCHIVE, &data, &base64, &archived, nullptr),
        ORV_OK)
        << orvalis::test::reportText(*archiving);
    const Bytes der = base64Decoded(contents(archived));
    const CommandResult v = opensslVerifies(der, kData);
    EXPECT_TRUE(v.ok()) << v.err;
    const std::string types = unsignedTypes(der);
    EXPECT_EQ(count(types, kArchiveTimeStampV2), 1u) << types;
    // The token is the authority's; its imprint is recomputed by the archive-form tests.
    const std::string hex = signedDataQuery(
        der,
        "(lambda v: v.dump().hex() + ' ' + cms.ContentInfo.load(v.dump())['content']['encap_content_info']"
        "['content'].parsed['message_imprint']['hashed_message'].native.hex())([a for a in "
        "sd['signer_infos'][0]['unsigned_attrs'] if a['type'].dotted == '" +
            std::string(kArchiveTimeStampV2) + "'][0]['values'][0])");
    const std::size_t blank = hex.find(' ');
    TempDir dir;
    writeFile(dir.file("token.der"), orvalis::test::fromHex(hex.substr(0, blank)));
    writeFile(dir.file("chain.pem"), readText(pki->tsa.certPem) + readText(pki->ca.certPem));
    // The length is what remains after the blank and without print's newline: a 64-digit imprint
    // gives size blank + 66, and minus blank minus 2 leaves 64. The imprint is read from the token
    // itself, so this proves the token's signature and chain only.
    const CommandResult t = runCommand({"openssl", "ts", "-verify", "-token_in", "-in", dir.file("token.der").string(),
                                        "-digest", hex.substr(blank + 1, hex.size() - blank - 2), "-CAfile",
                                        pki->root.certPem.string(), "-untrusted", dir.file("chain.pem").string()});
    EXPECT_TRUE(t.ok() && t.out.find("Verification: OK") != std::string::npos) << t.out << t.err;
}

// The PDF signer's path: the archive form of every signer of a signature
// whose data the message context digested, the timestamp from the given
// timestamp context; its document's validation data reach the properties.
TEST_F(MessageSignatures, ArchiveFormThroughTheMessageContext) {
    crlpeers::ContextPtr ctx = context();
    ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
    // The tsaServers are given to this context and not to `ctx`, so the archive timestamps have to
    // be fetched through it.
    crlpeers::ContextPtr tsCtx = context(ContextOptions{.servers = pki->tsaServers()});
    const Bytes signature = pki->sign({&pki->rsa, &pki->ec}, kData);
    MsgCtxHandle h;
    digested(*ctx, h, MSG_ADD_ARCHIVE, kData, &signature);
    InputFile in(signature);
    MemFile out;
    const int r = orvAddArchiveFormMsgSignatureGF(h.m, MSG_ADD_ARCHIVE, &in, &out, tsCtx.get(), nullptr);
    const std::string report = orvalis::test::reportText(*ctx);
    ASSERT_TRUE(r == ORV_OK || r == WORV_GENERIC_WARNING) << r << report;
    EXPECT_NE(report.find("<PodpisNr2>"), std::string::npos);
    const Bytes archived = contents(out);
    EXPECT_TRUE(opensslVerifies(archived, kData).ok());
    const std::string types = unsignedTypes(archived);
    // One archive timestamp for each of the two signers.
    EXPECT_EQ(count(types, kArchiveTimeStampV2), 2u) << types;
    EXPECT_EQ(count(types, kCertValues), 2u) << types;

    // A validation-data token of the document is one more archive timestamp
    // of the first signer's properties, no signature timestamp.
    const Bytes tokenDer = pki->timeStampToken(kData);
    ASNany value;
    ASSERT_GT(value.readFrom(tokenDer, 0), 0);
    auto document = std::make_shared<TimeStampToken>();
    ASSERT_EQ(readTimeStampToken(value, *document), 1);
    std::vector<std::shared_ptr<TimeStampToken>> documentData{document};
    // The context holds a plain pointer to this local vector, so it is set back to null right
    // after the call that uses it, before the vector goes out of scope.
    ctx->docValidationData = &documentData;
    InputFile again(archived);
    RecordHandle record;
    ASSERT_EQ(orvVerifyMsgSignature(h.m, &again, &record.record), ORV_OK);
    ctx->docValidationData = nullptr;
    ASSERT_NE(record.record, nullptr);
    // Two: the archive timestamp inside the first signer's attributes and the document's token.
    // The second signer's timestamp does not count here.
    EXPECT_EQ(record.record->properties->getArchiveTimeStamps().size(), 2u);
    EXPECT_TRUE(record.record->properties->getSignatureTimeStamps().empty());
}
