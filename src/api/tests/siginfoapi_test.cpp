/*
 * Calls the public accessors on messages, signatures, timestamps, paths and names that the tests
 * build in memory. Each accessor returns a code and passes its results through output pointers,
 * and the tests check both. Code 20 answers a null argument or an index out of range. Ownership
 * differs by call: records, timestamps and a signer's certificate point into the object asked,
 * while texts, encodings and path item certificates are new and must be released by the caller.
 * The fixture makes one certificate for the whole suite, and tests that need it decode their own
 * copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnu8str.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "src/api/tests/stubsignatureproperties.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

// What the CMS engine would give a signature: one countersignature, two
// signed attributes and two document digests.
class CmsLikeProperties : public StubSignatureProperties {
public:
    // The attribute types 1 and 2 sit at positions 0 and 1, so mixing up an index with a type
    // would show. The digests are added as 3, then 1, an order that the joined names must keep.
    CmsLikeProperties() {
        counterSignatures.push_back(std::make_unique<SigInfo>());
        attributes.attributes = {{1, "attr0"}, {2, "attr1"}};
        addDigestAlgorithm(3);
        addDigestAlgorithm(1);
    }
};

// A null text is accepted because a refused call leaves the pointer null. The size given back
// counts the terminating zero, so "dokument.pdf" is released with 13, although its accessor
// reports a length of 12.
void releaseText(char *text) {
    if (text) {
        EXPECT_EQ(orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1), 0);
    }
}

// Month to second are fixed at 3, 4, 5, 6 and 7, so the year alone tells tokens apart. An
// unverified token keeps its default status, which one test relies on.
std::shared_ptr<TimeStampToken> token(int year, bool verified) {
    auto ts = std::make_shared<TimeStampToken>();
    ts->info.genTime.year = year;
    ts->info.genTime.month = 3;
    ts->info.genTime.day = 4;
    ts->info.genTime.hour = 5;
    ts->info.genTime.minute = 6;
    ts->info.genTime.second = 7;
    ts->verified = verified;
    if (verified) ts->status = 4;
    return ts;
}

// A self-signed certificate made by OpenSSL, decoded.
class SignatureInfoApi : public testing::Test {
protected:
    // Runs once before the first test of the suite. The directory has to exist before the key is
    // made in it, and the key before the certificate that it signs.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        const auto key = orvalis::test::opensslGenKey(dir->path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        made = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "c", key, {}));
    }
    static void TearDownTestSuite() {
        delete made;
        delete dir;
    }

    // A positive result from readFrom means the certificate was decoded. Returning it by value
    // gives each test an object of its own, so none can disturb another through the shared one.
    static SignedCertificate decoded() {
        SignedCertificate out;
        EXPECT_GT(out.readFrom(made->der, 0), 0);
        return out;
    }

    static orvalis::test::TempDir *dir;
    static orvalis::test::OpensslCert *made;
};

orvalis::test::TempDir *SignatureInfoApi::dir = nullptr;
orvalis::test::OpensslCert *SignatureInfoApi::made = nullptr;

TEST_F(SignatureInfoApi, MessageRecordsAndIndexBounds) {
    // The message is on the heap because orvDeleteObject releases it at the end, together with
    // both records. Deleting `first` or `second` as well would free them twice.
    auto *msg = new MsgInfoPkcs7;
    auto *first = new SigInfo;
    auto *second = new SigInfo;
    msg->AddTail(first);
    msg->AddTail(second);
    msg->status = 3;
    msg->type = 6;
    msg->format = SIG_PKCS7_SIGNED_DATA;

    int count = -1;
    ASSERT_EQ(orvGetMessageSignatureCount(msg, &count), 0);
    EXPECT_EQ(count, 2);
    // The rows cover both valid positions of a two-record list and the position just outside each
    // end. For the refused ones the output stays null.
    const struct {
        int index;
        int result;
        SigInfo *record;
    } kIndexes[] = {{-1, 20, nullptr}, {0, 0, first}, {1, 0, second}, {2, 20, nullptr}};
    for (const auto &row : kIndexes) {
        SigInfo *out = nullptr;
        EXPECT_EQ(orvGetMessageSignature(msg, row.index, &out), row.result) << row.index;
        EXPECT_EQ(out, row.record) << row.index;
    }
    int value = -1;
    EXPECT_EQ(orvMsgStatus(msg, &value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(orvMsgType(msg, &value), 0);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(getMessageFormat(msg, &value), 0);
    EXPECT_EQ(value, SIG_PKCS7_SIGNED_DATA);

    SigInfo *out = nullptr;
    EXPECT_EQ(orvGetMessageSignatureCount(nullptr, &count), 20);
    EXPECT_EQ(orvGetMessageSignatureCount(msg, nullptr), 20);
    EXPECT_EQ(orvGetMessageSignature(nullptr, 0, &out), 20);
    EXPECT_EQ(orvGetMessageSignature(msg, 0, nullptr), 20);
    EXPECT_EQ(orvMsgStatus(nullptr, &value), 20);
    EXPECT_EQ(orvMsgType(msg, nullptr), 20);
    EXPECT_EQ(getMessageFormat(nullptr, &value), 20);
    // The message owns its records: releasing it releases them (the sanitizer build shows a leak or a double free).
    EXPECT_EQ(orvDeleteObject(msg), 0);
}

TEST_F(SignatureInfoApi, References) {
    auto *refs = new ReferenceList;
    refs->AddTail(new Reference("dokument.pdf", REF_URI_DETACHED));
    refs->AddTail(new Reference());
    int count = -1;
    ASSERT_EQ(orvGetReferenceCount(refs, &count), 0);
    EXPECT_EQ(count, 2);
    Reference *ref = nullptr;
    EXPECT_EQ(orvGetReference(refs, 2, &ref), 20);
    EXPECT_EQ(orvGetReference(refs, -1, &ref), 20);
    ASSERT_EQ(orvGetReference(refs, 0, &ref), 0);
    int type = -1, uriType = -1;
    EXPECT_EQ(orvGetReferenceType(ref, &type), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(orvGetReferenceUriType(ref, &uriType), 0);
    EXPECT_EQ(uriType, REF_URI_DETACHED);
    char *uri = nullptr;
    int length = -1;
    ASSERT_EQ(orvGetReferenceUri(ref, &uri, &length), 0);
    // The length here leaves out the terminating zero, unlike the length of a signed attribute's
    // text, which includes it.
    EXPECT_EQ(length, 12);
    EXPECT_STREQ(uri, "dokument.pdf");
    releaseText(uri);

    ASSERT_EQ(orvGetReference(refs, 1, &ref), 0);
    // A reference without a URI still gives a text: empty but not null, with length 0, and
    // released like any other.
    ASSERT_EQ(orvGetReferenceUri(ref, &uri, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(uri, "");
    releaseText(uri);
    EXPECT_EQ(orvGetReferenceUri(ref, nullptr, &length), 20);
    EXPECT_EQ(orvGetReferenceUriType(nullptr, &uriType), 20);
    EXPECT_EQ(orvGetReferenceCount(nullptr, &count), 20);
    EXPECT_EQ(orvDeleteObject(refs), 0);
}

TEST_F(SignatureInfoApi, StatusFormAndPathByStatus) {
    SigInfo sig;
    sig.reason = 12;
    sig.pathFlags = 3;
    sig.form = SIGF_T;
    CertInfo certInfo;
    // A path is handed out for the statuses 2, 3 and 4. With 0, 1 or 5 the call returns 20 and
    // leaves the pointer null, even though the object has a path. One table serves signatures and
    // certificate results, which follow the same rule.
    const struct {
        int status;
        bool pathHandedOut;
    } kRows[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}};
    for (const auto &row : kRows) {
        sig.status = row.status;
        certInfo.status = row.status;
        int status = -1, qual = -1, reason = -1;
        ASSERT_EQ(orvSignatureStatus(&sig, &status, &qual, &reason), 0);
        EXPECT_EQ(status, row.status);
        // The second output is the record's `pathFlags`, set to 3 above, and does not change with
        // the status.
        EXPECT_EQ(qual, 3);
        EXPECT_EQ(reason, 12);
        CertificatePath *path = nullptr;
        EXPECT_EQ(orvGetSignaturePath(&sig, &path), row.pathHandedOut ? 0 : 20) << row.status;
        EXPECT_EQ(path, row.pathHandedOut ? &sig.path : nullptr);
        path = nullptr;
        EXPECT_EQ(orvGetCertificatePath(&certInfo, &path), row.pathHandedOut ? 0 : 20) << row.status;
        EXPECT_EQ(path, row.pathHandedOut ? &certInfo.path : nullptr);
    }
    int form = -1, status = 0, qual = 0;
    EXPECT_EQ(orvGetSignatureForm(&sig, &form), 0);
    EXPECT_EQ(form, SIGF_T);
    EXPECT_EQ(orvSignatureStatus(&sig, &status, &qual, nullptr), 20);
    EXPECT_EQ(orvGetSignatureForm(nullptr, &form), 20);
}

TEST_F(SignatureInfoApi, TimeAndTimestamps) {
    SigInfo sig;
    sig.signingTime.setFields(2024, 1, 2, 3, 4, 5, 0, true);
    int y, mo, d, h, mi, s, index;
    ASSERT_EQ(orvGetSignatureTime(&sig, &y, &mo, &d, &h, &mi, &s, &index), 0);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, index}), std::vector<int>({2024, 1, 2, 3, 4, 5, -1}));
    // The index is required here, whereas SigInfo::getSignatureTime lets its caller leave it out.
    EXPECT_EQ(orvGetSignatureTime(&sig, &y, &mo, &d, &h, &mi, &s, nullptr), 20);

    // The unverified token of 2025 is skipped, so the time comes from the token at index 1. The
    // count below is still 2, since it covers all tokens in the list.
    sig.timestamps = {token(2025, false), token(2026, true)};
    ASSERT_EQ(orvGetSignatureTime(&sig, &y, &mo, &d, &h, &mi, &s, &index), 0);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, index}), std::vector<int>({2026, 3, 4, 5, 6, 7, 1}));

    int count = -1;
    ASSERT_EQ(orvGetSignatureTimeStampCount(&sig, &count), 0);
    EXPECT_EQ(count, 2);
    TimeStampToken *ts = nullptr;
    EXPECT_EQ(orvGetSignatureTimeStamp(&sig, 2, &ts), 20);
    EXPECT_EQ(orvGetSignatureTimeStamp(&sig, -1, &ts), 20);
    ASSERT_EQ(orvGetSignatureTimeStamp(&sig, 0, &ts), 0);
    // The pointer leads to the token the signature holds, so the caller must not release it, and
    // the setters called on it further down change the signature's own token.
    EXPECT_EQ(ts, sig.timestamps[0].get());

    // A token that was not verified: flag 0 and status 1.
    int verified = -1, status = -1, qualified = -1, reason = -1;
    ASSERT_EQ(orvTimeStampStatus(ts, &verified, &status, &qualified, &reason), 0);
    EXPECT_EQ(std::vector<int>({verified, status, qualified, reason}), std::vector<int>({0, 1, 0, 0}));
    // The flag, the status and the qualification are reported separately: a verified token with
    // status 4 and `qualified` set to 1 gives 1, 4, 1 and reason 0.
    sig.timestamps[1]->status = 4;
    sig.timestamps[1]->qualified = 1;
    ASSERT_EQ(orvTimeStampStatus(sig.timestamps[1].get(), &verified, &status, &qualified, &reason), 0);
    EXPECT_EQ(std::vector<int>({verified, status, qualified, reason}), std::vector<int>({1, 4, 1, 0}));
    EXPECT_EQ(orvTimeStampStatus(ts, &verified, nullptr, &qualified, &reason), 20);
    // `ts` is still the unverified token 0. Its time can be read all the same; verification
    // matters when a time is chosen for the signature, not when one token is asked for its own.
    ASSERT_EQ(orvTimeStampTime(ts, &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2025, 3, 4, 5, 6, 7}));
    EXPECT_EQ(orvTimeStampTime(nullptr, &y, &mo, &d, &h, &mi, &s), 20);

    // The TSA's certificate and name only once the verification kept them.
    SignedCertificate *tsaCert = nullptr;
    DistinguishedName *tsaName = nullptr;
    // Each missing item has a code of its own, so a caller can tell an absent certificate or name
    // from a bad argument, which gives 20.
    EXPECT_EQ(orvGetTimeStampCertificate(ts, &tsaCert), EORV_NO_SENDR_CRT);
    EXPECT_EQ(orvGetTimeStampSubjectDN(ts, &tsaName), EORV_DN_NOT_PRESENT);
    SignedCertificate tsa = decoded();
    ts->setCertificate(tsa);
    ts->setSubjectName(tsa.tbsCertificate.subject);
    ASSERT_EQ(orvGetTimeStampCertificate(ts, &tsaCert), 0);
    EXPECT_TRUE(*tsaCert == tsa);
    ASSERT_EQ(orvGetTimeStampSubjectDN(ts, &tsaName), 0);
    EXPECT_TRUE(*tsaName == tsa.tbsCertificate.subject);

    // Archive timestamps live in the signature properties.
    EXPECT_EQ(orvGetSignatureArchiveTimeStampCount(&sig, &count), 0);
    // A signature without properties counts as having no archive timestamps, which is a success
    // with 0 and not an error.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(orvGetSignatureArchiveTimeStamp(&sig, 0, &ts), 20);
    auto properties = std::make_unique<StubSignatureProperties>();
    // Two entries let index 1 be checked against the last one and index 2 serve as the first
    // position out of range.
    properties->archiveTimeStamps = {token(2030, true), token(2031, true)};
    sig.properties = std::move(properties);
    ASSERT_EQ(orvGetSignatureArchiveTimeStampCount(&sig, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(orvGetSignatureArchiveTimeStamp(&sig, 1, &ts), 0);
    EXPECT_EQ(ts, sig.properties->getArchiveTimeStamps().back().get());
    EXPECT_EQ(orvGetSignatureArchiveTimeStamp(&sig, 2, &ts), 20);
}

TEST_F(SignatureInfoApi, SignedAttributesAndCountersignaturesNeedSignedAttributeForms) {
    SigInfo simple;
    simple.form = SIGF_SIMPLE;
    int count = -1;
    // Without looking at the properties, which a simple signature need not have.
    ASSERT_EQ(orvGetSignatureSignedAttributesCount(&simple, &count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(orvGetCounterSignatureCount(&simple, &count), 0);
    EXPECT_EQ(count, 0);
    // Now the properties do hold attributes and a countersignature, but the form still decides:
    // the attribute count stays 0 and asking for entry 0 of either kind gives 20.
    simple.properties = std::make_unique<CmsLikeProperties>();
    ASSERT_EQ(orvGetSignatureSignedAttributesCount(&simple, &count), 0);
    EXPECT_EQ(count, 0);
    SigInfo *counter = nullptr;
    EXPECT_EQ(orvGetCounterSignature(&simple, 0, &counter), 20);
    int type = -1, length = -1;
    char *value = nullptr;
    EXPECT_EQ(orvGetSignatureSignedAttribute(&simple, 0, &type, 0, &value, &length), 20);

    SigInfo bes;
    bes.form = SIGF_BES;
    // The signature owns the properties after reset(); the raw pointer is kept to check that the
    // countersignature handed out is the stored one and not a copy.
    auto *properties = new CmsLikeProperties;
    bes.properties.reset(properties);
    ASSERT_EQ(orvGetSignatureSignedAttributesCount(&bes, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(orvGetCounterSignatureCount(&bes, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(orvGetCounterSignature(&bes, 0, &counter), 0);
    EXPECT_EQ(counter, properties->counterSignatures[0].get());
    EXPECT_EQ(orvGetCounterSignature(&bes, 1, &counter), 20);
    EXPECT_EQ(orvGetCounterSignature(&bes, -1, &counter), 20);

    // Position 1 holds the attribute of type 2. The stub's text ends in the language number, which
    // shows that 3 was passed on. "attr1/3" has 7 characters, and with its terminating zero the
    // length is 8.
    ASSERT_EQ(orvGetSignatureSignedAttribute(&bes, 1, &type, 3, &value, &length), 0);
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(value, "attr1/3");
    EXPECT_EQ(length, 8);
    releaseText(value);
    // Rows vary one argument at a time around the valid pair 0, 0: a position before or past the
    // two attributes, and a language below 0 or above 3.
    const struct {
        int index;
        int language;
        int result;
    } kArguments[] = {{-1, 0, 20}, {0, 4, 20}, {0, -1, 20}, {2, 0, 20}, {0, 0, 0}};
    for (const auto &row : kArguments) {
        // Cleared before each call because a refused call writes no text. Otherwise releaseText
        // would free the buffer of an earlier row a second time.
        value = nullptr;
        EXPECT_EQ(orvGetSignatureSignedAttribute(&bes, row.index, &type, row.language, &value, &length), row.result)
            << row.index << " " << row.language;
        releaseText(value);
    }
    EXPECT_EQ(orvGetSignatureSignedAttribute(&bes, 0, &type, 0, nullptr, &length), 20);

    char *names = nullptr;
    ASSERT_EQ(orvGetDocHashAlgoNames(&bes, &names), 0);
    EXPECT_STREQ(names, "SHA-256,SHA-1");
    releaseText(names);
    // A signature without properties answers with the fallback name and success, so callers always
    // have a text to release here too.
    SigInfo bare;
    ASSERT_EQ(orvGetDocHashAlgoNames(&bare, &names), 0);
    EXPECT_STREQ(names, "nieznana");
    releaseText(names);
    EXPECT_EQ(orvGetDocHashAlgoNames(nullptr, &names), 20);
}

TEST_F(SignatureInfoApi, SignerAndDigestName) {
    SigInfo sig;
    SignedCertificate *cert = nullptr;
    DistinguishedName *dn = nullptr;
    EXPECT_EQ(orvGetSenderCertificate(&sig, &cert), EORV_NO_SENDR_CRT);
    EXPECT_EQ(cert, nullptr);
    EXPECT_EQ(orvGetSenderDN(&sig, &dn), EORV_DN_NOT_PRESENT);
    // AddNew appends an empty item and returns it, and the path keeps it. As the first item it
    // becomes the signer's.
    auto *item = sig.path.AddNew();
    ASSERT_NE(item, nullptr);
    item->certificate = decoded();
    ASSERT_EQ(orvGetSenderCertificate(&sig, &cert), 0);
    // Both results are compared by address: they lie inside the path's item and stay valid no
    // longer than it does, so they are not released here.
    EXPECT_EQ(cert, &item->certificate);
    ASSERT_EQ(orvGetSenderDN(&sig, &dn), 0);
    EXPECT_EQ(dn, &item->certificate.tbsCertificate.subject);

    char *name = nullptr;
    ASSERT_EQ(orvGetSigHashAlgoName(&sig, &name), 0);
    EXPECT_STREQ(name, "nieznana");
    releaseText(name);
    sig.properties = std::make_unique<StubSignatureProperties>();
    sig.properties->digestAlgorithm = 3;
    ASSERT_EQ(orvGetSigHashAlgoName(&sig, &name), 0);
    EXPECT_STREQ(name, "SHA-256");
    releaseText(name);
    EXPECT_EQ(orvGetSigHashAlgoName(&sig, nullptr), 20);
}

TEST_F(SignatureInfoApi, PathItemsMapTheirChecks) {
    CertificatePath path;
    // With a single item the reported length is 0 and even position 0 is refused. After two more
    // are added, three items give a length of 2.
    path.AddNew()->certificate = decoded();
    int length = -1;
    ASSERT_EQ(orvGetPathLen(&path, &length), 0);
    EXPECT_EQ(length, 0);  // the last item is not shown
    SignedCertificate *cert = nullptr;
    int status = -1, revocation = -1, source = -1;
    EXPECT_EQ(orvGetPathItem(&path, 0, &cert, &status, &revocation, &source), 20);

    // This pointer is used after further items are added, so the test relies on the path not
    // moving the items it already has.
    CertificateItem *item = path.GetHead();
    item->revocationSource = 2;
    item->revocationDataTime.setFields(2025, 11, 30, 23, 59, 58, 0, true);
    path.AddNew();
    path.AddNew();
    ASSERT_EQ(orvGetPathLen(&path, &length), 0);
    EXPECT_EQ(length, 2);

    // The item's status is mapped, not copied: 2 becomes 3, both 3 and 4 become 4, and 5 becomes
    // 2, while 6 is refused. The revocation check passes 0 to 4 unchanged and turns 6 into 3; 5
    // and 7 are refused. In those last two rows the status has already been written as 1 when the
    // call fails, so outputs of a failed call must not be relied on.
    const struct {
        int wwc;
        int checkState;
        int result;
        int status;      // -1: not written
        int revocation;  // -1: not written
    } kRows[] = {
        {0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {2, 2, 0, 3, 2}, {3, 3, 0, 4, 3}, {4, 4, 0, 4, 4},
        {5, 6, 0, 2, 3}, {6, 0, 20, -1, -1}, {1, 5, 20, 1, -1}, {1, 7, 20, 1, -1},
    };
    for (const auto &row : kRows) {
        item->status = row.wwc;
        item->revocationCheck = row.checkState;
        cert = nullptr;
        // Starting each row from -1 makes an output the call did not write visible as such.
        status = revocation = source = -1;
        EXPECT_EQ(orvGetPathItem(&path, 0, &cert, &status, &revocation, &source), row.result)
            << row.wwc << " " << row.checkState;
        EXPECT_EQ(status, row.status) << row.wwc;
        EXPECT_EQ(revocation, row.revocation) << row.checkState;
        if (row.result == 0) {
            EXPECT_EQ(source, 2);
            ASSERT_NE(cert, nullptr);
            EXPECT_NE(cert, &item->certificate);  // a copy for the caller
            EXPECT_TRUE(*cert == item->certificate);
            EXPECT_EQ(orvDeleteObject(cert), 0);
        } else {
            EXPECT_EQ(cert, nullptr);
        }
    }
    // Position 2 does exist in the path of three, but it is the last item, which is not shown.
    EXPECT_EQ(orvGetPathItem(&path, 2, &cert, &status, &revocation, &source), 20);
    EXPECT_EQ(orvGetPathItem(&path, -1, &cert, &status, &revocation, &source), 20);
    EXPECT_EQ(orvGetPathItem(&path, 0, &cert, &status, nullptr, &source), 20);

    int y, mo, d, h, mi, s;
    ASSERT_EQ(orvGetPathCrlLastUpdate(&path, 0, &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2025, 11, 30, 23, 59, 58}));
    // Item 1 has no revocation data time. The call still succeeds and writes six zeros, so a
    // caller has to recognise those as "no time".
    ASSERT_EQ(orvGetPathCrlLastUpdate(&path, 1, &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(orvGetPathCrlLastUpdate(&path, 2, &y, &mo, &d, &h, &mi, &s), 20);
    EXPECT_EQ(orvGetPathLen(nullptr, &length), 20);
}

TEST_F(SignatureInfoApi, CertificateEncodingIsTheReceivedDer) {
    SignedCertificate cert = decoded();
    std::uint8_t *bytes = nullptr;
    int length = -1;
    ASSERT_EQ(orvGetCrtMem(&cert, &bytes, &length), 0);
    // The encoding must match the bytes OpenSSL produced one for one, since a re-encoding that
    // differed would no longer fit the signature over them.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + length), made->der);
    EXPECT_EQ(orvDeleteBuffer(bytes, length), 0);
    EXPECT_EQ(orvGetCrtMem(&cert, nullptr, &length), 20);
}

TEST_F(SignatureInfoApi, NameItems) {
    DistinguishedName dn;
    // The first three types have a letter code; the last has none. That one is still returned with
    // its text, but with type 0 and a warning as the result, so a caller must not treat every
    // non-zero result as a failure.
    const std::pair<const char *, const char *> kAttributes[] = {
        {"2.5.4.6", "PL"}, {"2.5.4.10", "Firma"}, {"2.5.4.3", "Zażółć Gęślą"}, {"1.2.3.4", "inne"}};
    for (const auto &[oid, text] : kAttributes) {
        ASNUtf8String value;
        ASSERT_TRUE(value.setString(text));
        ASSERT_TRUE(dn.addAttribute(ASNobjectId(oid), value));
    }
    int count = -1;
    ASSERT_EQ(orvGetDNItemCount(&dn, &count), 0);
    ASSERT_EQ(count, 4);
    ORVctx ctx;
    std::vector<std::string> texts;
    std::vector<int> types;
    for (int i = 0; i < count; ++i) {
        char buffer[64];
        // The size works both ways: it takes the room in the buffer in and brings the length of
        // the text out, without the terminating zero. It is set anew for each item.
        int size = sizeof buffer;
        int type = -1;
        const int result = orvGetDNItem(&ctx, &dn, i, &type, buffer, &size);
        EXPECT_EQ(result, i == 3 ? WORV_GENERIC_WARNING : ORV_OK) << i;
        texts.emplace_back(buffer, static_cast<std::size_t>(size));
        types.push_back(type);
    }
    EXPECT_EQ(texts, std::vector<std::string>({"PL", "Firma", "Zażółć Gęślą", "inne"}));
    EXPECT_EQ(types, std::vector<int>({'c', 'o', 'n', 0}));
    EXPECT_EQ(ctx.warnings, WARN_UNKN_ATR_TYPE);

    // The warnings of the last call only; a short buffer tells the size needed.
    char small[4];
    int size = sizeof small;
    int type = -1;
    EXPECT_EQ(orvGetDNItem(&ctx, &dn, 2, &type, small, &size), EORV_BUFF_TO_SHORT);
    EXPECT_EQ(ctx.warnings, 0u);
    // The needed size does include the terminating zero: the name takes 19 bytes in UTF-8, so 20
    // are asked for.
    EXPECT_EQ(size, static_cast<int>(std::strlen("Zażółć Gęślą")) + 1);
    // The refused call has replaced the size with the one needed, so it is set back to the real
    // room before `small` is used again.
    size = sizeof small;
    EXPECT_EQ(orvGetDNItem(&ctx, &dn, 4, &type, small, &size), 20);
    EXPECT_EQ(orvGetDNItem(&ctx, &dn, -1, &type, small, &size), 20);
    EXPECT_EQ(orvGetDNItem(nullptr, &dn, 0, &type, small, &size), 20);
    EXPECT_EQ(orvGetDNItem(&ctx, &dn, 0, &type, small, nullptr), 20);
    EXPECT_EQ(orvGetDNItemCount(nullptr, &count), 20);
}

}  // namespace
