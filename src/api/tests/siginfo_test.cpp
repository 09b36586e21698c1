/*
 * Checks the signature result records directly on the engine's classes, with no verification run
 * behind them. The tests set by hand the fields a verification would fill, then ask the record for
 * its signer, signature time, digest name and archive timestamps. Free functions that turn a
 * status into text and rank two reasons are checked against tables. The last tests cover what a
 * message releases along with itself and the starting values of a path and its items.
 */
#include <gtest/gtest.h>

#include <memory>

#include "src/api/tests/stubsignatureproperties.h"
#include "src/engine/siginfo.h"

namespace {

// A token that went through verification with `status` when `verified`.
std::shared_ptr<TimeStampToken> token(bool verified, int year, int second, int status = 4) {
    // An unverified token ignores the `status` argument and keeps the default. Apart from year and
    // second the time is fixed, so token(true, 2025, 2) reads as 2025-03-07 09:05:02.
    auto t = std::make_shared<TimeStampToken>();
    t->verified = verified;
    if (verified) t->status = status;
    t->info.genTime.year = year;
    t->info.genTime.month = 3;
    t->info.genTime.day = 7;
    t->info.genTime.hour = 9;
    t->info.genTime.minute = 5;
    t->info.genTime.second = second;
    return t;
}

// Counts its own destructions.
struct CountedProperties : StubSignatureProperties {
    // The counter belongs to the test and is held by reference, so it must outlive the object. The
    // destructor overrides a virtual one, so a delete through the base pointer is counted too.
    explicit CountedProperties(int &released) : released_(released) {}
    ~CountedProperties() override { ++released_; }
    int &released_;
};

TEST(SigInfo, SignerAccessorsOfAnEmptyAndAFilledPath) {
    SigInfo info;
    // These addresses are mere non-null markers and are not dereferenced here. They show that a
    // failing accessor sets its output to nullptr instead of leaving it alone.
    SignedCertificate *certificate = reinterpret_cast<SignedCertificate *>(&info);
    DistinguishedName *name = reinterpret_cast<DistinguishedName *>(&info);
    EXPECT_EQ(info.getSignerCertificate(certificate), kSigInfoNoSigner);
    EXPECT_EQ(certificate, nullptr);
    EXPECT_EQ(info.getSignerIssuer(name), kSigInfoNoSigner);
    EXPECT_EQ(name, nullptr);
    // The issuer call has just cleared `name`; without a new marker the null check after the
    // subject call would prove nothing.
    name = reinterpret_cast<DistinguishedName *>(&info);
    EXPECT_EQ(info.getSignerSubject(name), kSigInfoNoSigner);
    EXPECT_EQ(name, nullptr);

    auto *signer = new CertificateItem;
    info.path.AddTail(signer);
    // A second item shows that the signer is taken from the head of the path, not from its tail.
    info.path.AddTail(new CertificateItem);
    ASSERT_EQ(info.getSignerCertificate(certificate), 0);
    EXPECT_EQ(certificate, &signer->certificate);
    ASSERT_EQ(info.getSignerIssuer(name), 0);
    EXPECT_EQ(name, &signer->certificate.tbsCertificate.issuer);
    ASSERT_EQ(info.getSignerSubject(name), 0);
    EXPECT_EQ(name, &signer->certificate.tbsCertificate.subject);
}

TEST(SigInfo, SignatureTimeFromTheFirstPassedTimestampElseTheSigningTime) {
    SigInfo info;
    info.signingTime.setFields(2024, 1, 2, 3, 4, 5, 0, true);
    // The index starts at 7 so that the -1 for "no timestamp used" must come from the call.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, index = 7;
    info.getSignatureTime(y, mo, d, h, mi, s, &index);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, index}), (std::vector<int>{2024, 1, 2, 3, 4, 5, -1}));
    EXPECT_FALSE(info.hasVerifiedTimeStamp());

    // Token 0 is passed over as unverified and token 1 is taken ahead of token 2. The index 1 is
    // therefore a position in the whole list, not among the tokens that passed.
    info.timestamps = {token(false, 2030, 1), token(true, 2025, 2), token(true, 2026, 3)};
    info.getSignatureTime(y, mo, d, h, mi, s, &index);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, index}), (std::vector<int>{2025, 3, 7, 9, 5, 2, 1}));
    EXPECT_TRUE(info.hasVerifiedTimeStamp());
    info.getSignatureTime(y, mo, d, h, mi, s);  // no index wanted
    EXPECT_EQ(y, 2025);

    info.timestamps = {token(false, 2030, 1), token(false, 2031, 1)};
    info.getSignatureTime(y, mo, d, h, mi, s, &index);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(index, -1);

    // A token that failed (over other data: 2) or could not be verified (1)
    // gives no time; a partially verified one (3) does.
    info.timestamps = {token(true, 2030, 1, 2), token(true, 2031, 1, 1)};
    info.getSignatureTime(y, mo, d, h, mi, s, &index);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(info.hasVerifiedTimeStamp());
    // Added behind two failed tokens, this one is found at index 2, so failed tokens do not end
    // the search.
    info.timestamps.push_back(token(true, 2032, 4, 3));
    info.getSignatureTime(y, mo, d, h, mi, s, &index);
    EXPECT_EQ((std::vector<int>{y, index}), (std::vector<int>{2032, 2}));
    EXPECT_TRUE(info.hasVerifiedTimeStamp());
}

TEST(SigInfo, HashNameAndArchiveTimestamps) {
    SigInfo info;
    EXPECT_EQ(info.getHashAlgorithmName(), "nieznana");  // no properties
    EXPECT_EQ(info.getArchiveTimeStampCount(), 0);
    EXPECT_EQ(info.getArchiveTimeStamp(0), nullptr);
    // The record owns the stub after reset(); the raw pointer stays so that the loop can change
    // the digest number in place.
    auto *properties = new StubSignatureProperties;
    info.properties.reset(properties);
    const struct {
        int digest;
        const char *name;
    } kNames[] = {{0, "nieznana"}, {3, "SHA-256"}, {1, "SHA-1"}, {13, "SHA-3-512"}, {9, "nieznana"}, {99, "nieznana"}};
    for (const auto &row : kNames) {
        properties->digestAlgorithm = row.digest;
        EXPECT_EQ(info.getHashAlgorithmName(), row.name) << row.digest;
    }
    auto first = token(true, 2020, 0);
    auto second = token(false, 2021, 0);
    // The second token is not verified and still counts: archive timestamps are listed without
    // regard to their verification.
    properties->archiveTimeStamps = {first, second};
    EXPECT_EQ(info.getArchiveTimeStampCount(), 2);
    EXPECT_EQ(info.getArchiveTimeStamp(0), first);
    EXPECT_EQ(info.getArchiveTimeStamp(1), second);
    EXPECT_EQ(info.getArchiveTimeStamp(2), nullptr);
    EXPECT_EQ(info.getArchiveTimeStamp(-1), nullptr);
}

TEST(SigInfo, StatusTexts) {
    EXPECT_STREQ(sigInfoStatusText(1), "Brak możliwości weryfikacji podpisu");
    EXPECT_STREQ(sigInfoStatusText(2), "Podpis niepoprawny");
    EXPECT_STREQ(sigInfoStatusText(3), "Podpis częściowo zweryfikowany");
    EXPECT_STREQ(sigInfoStatusText(4), "Podpis zweryfikowany poprawnie");
    EXPECT_EQ(sigInfoStatusText(0), nullptr);
}

TEST(ReasonSeverity, RanksOfTheRevocationReasons) {
    // The result is 1 when the first reason outranks the second, -1 the other way round and 0 when
    // neither does. Reason 3 has no rank against 9, so that pair gives 0 in both orders.
    const struct {
        int a, b, result;
    } kRows[] = {{15, 9, 1}, {22, 14, -1}, {10, 10, 0}, {3, 9, 0}, {9, 3, 0}, {12, 10, 1},
                 {13, 11, 1}, {11, 13, -1}, {9, 15, -1}, {0, 0, 0}};
    for (const auto &row : kRows) EXPECT_EQ(compareReasonSeverity(row.a, row.b), row.result) << row.a << " " << row.b;
    // Listed from the lowest rank to the highest. Neighbours are compared with the later one
    // first, so the first step asks for 14 against 22 and expects 1.
    const int order[] = {22, 14, 11, 13, 10, 12, 9, 15};
    for (int i = 0; i + 1 < 8; ++i) EXPECT_EQ(compareReasonSeverity(order[i + 1], order[i]), 1) << order[i];
}

TEST(MsgInfo, ReleasingAMessageReleasesItsContextsAndSignatures) {
    int released = 0;
    auto context = std::make_shared<int>(5);
    // A weak pointer does not keep the context alive. Once the shared one is moved into the
    // message, the message is its sole owner and its release makes `watch` expire.
    std::weak_ptr<int> watch = context;
    {
        // Holding the message by its base class makes the release go through the virtual
        // destructor, which has to reach the context, the certificate and the list of signatures.
        std::unique_ptr<ORVObject> object;
        auto *message = new MsgInfoPkcs7;
        object.reset(message);
        EXPECT_EQ(message->status, 0);
        EXPECT_EQ(message->type, 0);
        message->cmsContext = std::move(context);
        message->signedData = std::make_unique<SignedCertificate>();
        for (int i = 0; i < 3; ++i) {
            auto *signature = new SigInfo;
            signature->properties = std::make_unique<CountedProperties>(released);
            signature->path.AddTail(new CertificateItem);
            signature->message = message;
            message->AddTail(signature);
        }
        EXPECT_EQ(message->GetCount(), 3);
    }
    // One count for each of the three signatures: fewer would mean a record was left behind, more
    // that one was released twice.
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(watch.expired());
}

TEST(CertificatePath, FreshMembers) {
    CertificatePath path;
    EXPECT_FALSE(path.tslVerified);
    EXPECT_FALSE(path.qualifiedService);
    EXPECT_EQ(path.tslQualifiers, std::vector<std::int32_t>(7, 0));
    EXPECT_EQ(path.policyCheck, 0);
    CertificateItem item;
    EXPECT_EQ(item.status, 0);
    EXPECT_EQ(item.revocationCheck, 0);
    EXPECT_EQ(item.revocationDataTime.isGeneralized(), 0);  // an empty UTCTime
}

}  // namespace
