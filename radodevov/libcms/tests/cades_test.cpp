// CAdES attribute values and revocation references against an independent
// encoder (python3-asn1crypto, cades_asn1.py): its DER read by ours and
// written back byte for byte, ours read by it, and refused inputs.

#include <openssl/evp.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libcms/cadesattrs.h"
#include "libcms/cadesrefs.h"
#include "libcms/ess.h"

using namespace asntest;

namespace {

// The script has two modes: `samples` prints the encoder's values, and `check` reads a type and a
// hex encoding per line and prints one verdict line for each.
const std::string kTool = CADES_ASN1_TOOL;

// `type` is a key of kMakers. A `name` that starts with "bad-" marks a value the readers must
// refuse, and the tests below split the set on that prefix.
struct Sample {
    std::string type;
    std::string name;
    Bytes der;
};

// Every sample the independent encoder makes, by name.
const std::map<std::string, Sample> &samples() {
    // Filled on the first call, so the script runs once and the tests share the map. It is const,
    // so references handed out by sample() stay valid.
    static const std::map<std::string, Sample> all = [] {
        std::map<std::string, Sample> out;
        std::istringstream lines(orvalis::test::runChecked({"/usr/bin/python3", kTool, "samples"}));
        // Fields are split at white space, so a sample with an empty encoding would shift the
        // fields of every later line. If a name came twice, the later line would win.
        std::string type, name, hex;
        while (lines >> type >> name >> hex) out[name] = {type, name, fromHex(hex)};
        return out;
    }();
    return all;
}

const Sample &sample(const std::string &name) {
    // A name the script no longer prints ends the test with an exception that names it, rather
    // than with a check against an empty sample.
    const auto it = samples().find(name);
    if (it == samples().end()) throw std::runtime_error("no sample " + name);
    return it->second;
}

// The independent reader's verdict per (type, DER): "der JSON", "notder" or "error ...".
std::vector<std::string> pythonCheck(const std::vector<std::pair<std::string, Bytes>> &values) {
    // Verdicts carry no name, so a caller matches them to `values` by position and should check
    // their count before indexing.
    std::string input;
    for (const auto &[type, der] : values) input += type + " " + toHex(der) + "\n";
    std::istringstream lines(orvalis::test::runChecked({"/usr/bin/python3", kTool, "check"}, input));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

// Gives every type the same function signature, which lets kMakers hold them all as plain function
// pointers.
template <class T>
std::unique_ptr<ASNobject> make() {
    return std::make_unique<T>();
}

// Keys are the type names printed by the script, not necessarily the class names: "CRLListID"
// makes a CrlListID. The two Complete... values have no class of their own and are read as plain
// lists of their element type.
const std::map<std::string, std::unique_ptr<ASNobject> (*)()> kMakers = {
    {"OtherHashAlgAndValue", make<OtherHashAlgAndValue>},
    {"OtherCertID", make<OtherCertID>},
    {"SigPolicyQualifierInfo", make<SigPolicyQualifierInfo>},
    {"SignaturePolicyId", make<SignaturePolicyId>},
    {"CommitmentTypeQualifier", make<CommitmentTypeQualifier>},
    {"CommitmentTypeIndication", make<CommitmentTypeIndication>},
    {"RC2CBCParameter", make<RC2CBCParameter>},
    {"ContentHints", make<ContentHints>},
    {"CrlIdentifier", make<CrlIdentifier>},
    {"CrlValidatedID", make<CrlValidatedID>},
    {"CRLListID", make<CrlListID>},
    {"OcspIdentifier", make<OcspIdentifier>},
    {"OcspResponsesID", make<OcspResponsesID>},
    {"OcspListID", make<OcspListID>},
    {"CrlOcspRef", make<CrlOcspRef>},
    {"CompleteRevocationRefs", make<ASNsequenceList<CrlOcspRef>>},
    {"CompleteCertificateRefs", make<ASNsequenceList<OtherCertID>>},
};

std::unique_ptr<ASNobject> makeFor(const Sample &s) {
    const auto it = kMakers.find(s.type);
    if (it == kMakers.end()) throw std::runtime_error("no class for " + s.type);
    return it->second();
}

Bytes sha256(const Bytes &data) {
    // 32 octets is the full SHA-256 output. The digest comes from libcrypto, so comparing with it
    // does not test the suite's own hash against itself.
    Bytes out(32);
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr), 1);
    return out;
}

// Contents and header length of a definite element.
Bytes contentsOf(const Bytes &der, std::size_t &headerLength) {
    // One tag octet and one length octet. If the top bit of the length octet is set, its low seven
    // bits count the length octets that follow: 0x82 gives 2 + 2 = 4. Multi-octet tags and
    // indefinite lengths are not handled; at() throws on fewer than two octets.
    headerLength = 2;
    if (der.at(1) & 0x80) headerLength += der.at(1) & 0x7F;
    return Bytes(der.begin() + static_cast<std::ptrdiff_t>(headerLength), der.end());
}

// ---------------------------------------------------------------- samples read and written back

TEST(CadesTypes, EncoderSamplesReadAndWriteBackByteForByte) {
    int good = 0;
    for (const auto &[name, s] : samples()) {
        if (name.rfind("bad-", 0) == 0) continue;
        ++good;
        SCOPED_TRACE(name);
        auto object = makeFor(s);
        // The read returns the octets it consumed, so equality with the size means nothing was
        // left over. ASSERT ends the whole test at the first sample that fails.
        ASSERT_EQ(readBytes(*object, s.der), static_cast<int>(s.der.size()));
        EXPECT_EQ(toHex(encoded(*object)), toHex(s.der));
        // The contents hash feeds the same octets as the encoding.
        std::vector<std::uint8_t> digest;
        // The comparison with libcrypto's digest requires hash id 3 to be SHA-256.
        object->digest(3, digest);
        EXPECT_EQ(toHex(digest), toHex(sha256(s.der)));
        // A second read into the same object replaces the first.
        ASSERT_EQ(readBytes(*object, s.der), static_cast<int>(s.der.size()));
        // A list that kept the elements of the first read would write them twice here.
        EXPECT_EQ(toHex(encoded(*object)), toHex(s.der));
    }
    // Without this floor the test would pass with no samples at all.
    EXPECT_GE(good, 25);
}

// What the reads record: CHOICE selectors, presence flags, list lengths.
TEST(CadesTypes, ReadsRecordSelectorsAndPresence) {
    using Check = std::function<void(ASNobject &)>;
    // Each check casts to a reference, so an entry of kMakers that made another class would throw
    // std::bad_cast instead of passing unnoticed.
    const std::vector<std::pair<std::string, Check>> cases = {
        {"ocid-sha1",
         [](ASNobject &o) {
             auto &id = dynamic_cast<OtherCertID &>(o);
             // Index 0 is the bare SHA-1 digest, 20 octets with no algorithm named. Index 1, in
             // the next case, is the form that carries its own AlgorithmIdentifier.
             EXPECT_EQ(id.otherCertHash.chosenIndex(), 0);
             EXPECT_EQ(id.otherCertHash.sha1Hash.length, 20);
             EXPECT_FALSE(id.issuerSerialPresent);
         }},
        {"ocid-other-serial",
         [](ASNobject &o) {
             auto &id = dynamic_cast<OtherCertID &>(o);
             EXPECT_EQ(id.otherCertHash.chosenIndex(), 1);
             EXPECT_EQ(id.otherCertHash.otherHash.hashAlgorithm.algorithm, oids::id_sha256);
             EXPECT_TRUE(id.issuerSerialPresent);
             EXPECT_EQ(id.issuerSerial.issuer.GetCount(), 1);
         }},
        {"spid-plain",
         [](ASNobject &o) {
             EXPECT_FALSE(dynamic_cast<SignaturePolicyId &>(o).sigPolicyQualifiersPresent);
         }},
        {"spid-qualifiers",
         [](ASNobject &o) {
             auto &id = dynamic_cast<SignaturePolicyId &>(o);
             EXPECT_TRUE(id.sigPolicyQualifiersPresent);
             EXPECT_EQ(id.sigPolicyQualifiers.GetCount(), 2);
         }},
        {"cti-plain",
         [](ASNobject &o) {
             // This list is tested by its emptiness, not by a flag. An empty list is written as no
             // element at all, which BuiltValuesReadByIndependentDecoder checks against this same
             // sample.
             EXPECT_TRUE(dynamic_cast<CommitmentTypeIndication &>(o).commitmentTypeQualifier.IsEmpty());
         }},
        {"cti-qualifiers",
         [](ASNobject &o) {
             EXPECT_EQ(dynamic_cast<CommitmentTypeIndication &>(o).commitmentTypeQualifier.GetCount(), 2);
         }},
        {"crlid-plain", [](ASNobject &o) { EXPECT_FALSE(dynamic_cast<CrlIdentifier &>(o).crlNumberPresent); }},
        {"crlid-number", [](ASNobject &o) { EXPECT_TRUE(dynamic_cast<CrlIdentifier &>(o).crlNumberPresent); }},
        {"crlv-sha1",
         [](ASNobject &o) {
             auto &id = dynamic_cast<CrlValidatedID &>(o);
             EXPECT_EQ(id.crlHash.chosenIndex(), 0);
             EXPECT_FALSE(id.crlIdentifierPresent);
         }},
        {"crlv-other-id",
         [](ASNobject &o) {
             auto &id = dynamic_cast<CrlValidatedID &>(o);
             EXPECT_EQ(id.crlHash.chosenIndex(), 1);
             EXPECT_TRUE(id.crlIdentifierPresent);
             EXPECT_TRUE(id.crlIdentifier.crlNumberPresent);
         }},
        {"ocspid-name",
         [](ASNobject &o) {
             EXPECT_EQ(dynamic_cast<OcspIdentifier &>(o).ocspResponderID.chosenIndex(), 0);
         }},
        {"ocspid-key",
         [](ASNobject &o) {
             EXPECT_EQ(dynamic_cast<OcspIdentifier &>(o).ocspResponderID.chosenIndex(), 1);
         }},
        {"ocspr-nohash", [](ASNobject &o) { EXPECT_FALSE(dynamic_cast<OcspResponsesID &>(o).ocspRepHashPresent); }},
        {"ocspr-sha1",
         [](ASNobject &o) {
             auto &id = dynamic_cast<OcspResponsesID &>(o);
             EXPECT_TRUE(id.ocspRepHashPresent);
             EXPECT_EQ(id.ocspRepHash.chosenIndex(), 0);
         }},
        {"ocspr-other",
         [](ASNobject &o) {
             auto &id = dynamic_cast<OcspResponsesID &>(o);
             EXPECT_TRUE(id.ocspRepHashPresent);
             EXPECT_EQ(id.ocspRepHash.chosenIndex(), 1);
         }},
        {"ref-both",
         [](ASNobject &o) {
             auto &ref = dynamic_cast<CrlOcspRef &>(o);
             EXPECT_TRUE(ref.crlidsPresent);
             EXPECT_TRUE(ref.ocspidsPresent);
             EXPECT_EQ(ref.crlids.inner.crls.GetCount(), 1);
         }},
        {"ref-ocsp-only",
         [](ASNobject &o) {
             auto &ref = dynamic_cast<CrlOcspRef &>(o);
             EXPECT_FALSE(ref.crlidsPresent);
             EXPECT_TRUE(ref.ocspidsPresent);
         }},
        {"ref-empty",
         [](ASNobject &o) {
             auto &ref = dynamic_cast<CrlOcspRef &>(o);
             // All three members are optional, so an empty SEQUENCE is a valid value with every
             // flag off.
             EXPECT_FALSE(ref.crlidsPresent || ref.ocspidsPresent || ref.otherRevPresent);
         }},
        {"ref-empty-crls",
         [](ASNobject &o) {
             auto &ref = dynamic_cast<CrlOcspRef &>(o);
             // Present but empty differs from absent: the list is empty in both cases, and just
             // the flag tells them apart, so code must test the flag first.
             EXPECT_TRUE(ref.crlidsPresent);
             EXPECT_TRUE(ref.crlids.inner.crls.IsEmpty());
         }},
    };
    for (const auto &[name, check] : cases) {
        SCOPED_TRACE(name);
        const Sample &s = sample(name);
        auto object = makeFor(s);
        ASSERT_EQ(readBytes(*object, s.der), static_cast<int>(s.der.size()));
        check(*object);
    }
}

// CrlOcspRef members in either order, a repeated one replacing the first.
TEST(CadesTypes, RevocationRefMembersInAnyOrder) {
    std::size_t header = 0;
    const Bytes both = contentsOf(sample("ref-both").der, header);
    const Bytes ocspOnly = contentsOf(sample("ref-ocsp-only").der, header);
    CrlOcspRef first;
    ASSERT_EQ(readBytes(first, sample("ref-both").der), static_cast<int>(sample("ref-both").der.size()));
    // Encoding the two wrappers on their own gives the complete members, tags included, ready to
    // be put together in another order.
    const Bytes crlids = encoded(first.crlids);
    const Bytes ocspids = encoded(first.ocspids);

    CrlOcspRef swapped;
    const Bytes reversed = tlv(0x30, concat({ocspids, crlids}));
    ASSERT_EQ(readBytes(swapped, reversed), static_cast<int>(reversed.size()));
    EXPECT_TRUE(swapped.crlidsPresent && swapped.ocspidsPresent);
    // Written back in declaration order.
    EXPECT_EQ(toHex(encoded(swapped)), toHex(sample("ref-both").der));

    CrlOcspRef repeated;
    // `ocspOnly` is the contents of a sample with a single ocspids member, so this SEQUENCE holds
    // two of them. If the second were added to the first, the value written back would be longer
    // than the sample.
    const Bytes twice = tlv(0x30, concat({ocspids, ocspOnly}));
    ASSERT_EQ(readBytes(repeated, twice), static_cast<int>(twice.size()));
    EXPECT_FALSE(repeated.crlidsPresent);
    EXPECT_EQ(toHex(encoded(repeated)), toHex(sample("ref-ocsp-only").der));
    // The two members together fill the contents of "ref-both", so the values built above left
    // nothing of the sample out.
    EXPECT_EQ(both.size(), crlids.size() + ocspids.size());
}

// ---------------------------------------------------------------- refused inputs

TEST(CadesTypes, MalformedValuesAreRefused) {
    // The result of reading each refused sample whole.
    const std::map<std::string, int> expected = {
        {"bad-rc2-no-iv", 0},
        {"bad-rc2-no-version", 0},
        {"bad-spqi-id-only", 0},
        {"bad-spid-no-hash", 0},
        {"bad-spid-integer-qualifiers", 0},
        {"bad-cti-trailing", EASN_MEM},
        {"bad-cti-integer", 0},
        {"bad-ocid-integer-hash", 0},
        {"bad-ocid-trailing", 0},
        {"bad-crlv-integer-after", 0},
        {"bad-crlv-boolean-hash", 0},
        {"bad-crlv-context-hash", 0},
        {"bad-ocid-context-hash", 0},
        {"bad-ocspr-context-hash", 0},
        {"bad-crlid-no-time", 0},
        {"bad-crlid-oid-number", 0},
        {"bad-ocspid-no-time", 0},
        {"bad-ocspid-unknown-responder", 0},
        {"bad-ocspr-integer-hash", 0},
        {"bad-ref-other-rev", 0},
        {"bad-ref-universal", 0},
        {"bad-ref-primitive-0", 0},
        {"bad-ref-four", 0},
        {"bad-ref-crlids-not-list", 0},
    };
    // Counted so that the table and the script must agree both ways: a new bad sample without an
    // entry fails at the ASSERT, and an entry without a sample fails at the final count.
    int seen = 0;
    for (const auto &[name, s] : samples()) {
        if (name.rfind("bad-", 0) != 0) continue;
        ++seen;
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.count(name));
        auto object = makeFor(s);
        // The exact result is compared, not just its sign, because one sample ends in EASN_MEM
        // while the others give 0.
        EXPECT_EQ(readBytes(*object, s.der), expected.at(name));
    }
    EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

// Every well-formed sample cut short, overrunning its length, with a member
// too many or under another tag does not read as a whole value.
TEST(CadesTypes, DamagedSamplesDoNotRead) {
    for (const auto &[name, s] : samples()) {
        if (name.rfind("bad-", 0) == 0) continue;
        SCOPED_TRACE(name);
        std::size_t header = 0;
        const Bytes contents = contentsOf(s.der, header);
        // The header still promises the octet that is now missing.
        const Bytes cut(s.der.begin(), s.der.end() - 1);
        // The length is computed with one more octet, which is then removed. Contents 0500 give 30
        // 03 05 00: three octets announced and two there.
        Bytes overrun = tlv(s.der[0], concat({contents, fromHex("00")}));
        overrun.pop_back();
        // Well formed as a SEQUENCE, with correct lengths, but with a NULL after the last member.
        const Bytes extra = tlv(s.der[0], concat({contents, fromHex("0500")}));
        Bytes retagged = s.der;
        // 0x31 is the tag of a SET; the damage works because the samples are not SETs themselves.
        retagged[0] = 0x31;
        for (const Bytes *damaged : std::vector<const Bytes *>{&cut, &overrun, &retagged}) {
            // A fresh object for each input, so that nothing left by a failed read can affect the
            // next one.
            auto object = makeFor(s);
            EXPECT_LE(readBytes(*object, *damaged), 0) << toHex(*damaged);
        }
        auto object = makeFor(s);
        // Weaker than the check above: any result passes except the one that claims the whole
        // value, extra member included.
        EXPECT_NE(readBytes(*object, extra), static_cast<int>(extra.size()));
    }
}

// ---------------------------------------------------------------- ours read by the independent reader

TEST(CadesTypes, BuiltValuesReadByIndependentDecoder) {
    const Bytes issuerCnA = fromHex("300c310a300806035504030c0141");
    // Filler for every hash, key hash and IV below. Its content does not matter, just how many
    // octets of it are taken: 32 for SHA-256, 20 for the key hash, 8 for the RC2 block.
    const Bytes digest32 = sha256(fromHex("00"));

    // Both flags set and no CRL: crlids an empty SEQUENCE OF inside [0].
    CrlOcspRef ref;
    // Adding a response to the list is not relied on to mark the member present; the builder sets
    // the flags itself.
    ref.crlidsPresent = true;
    ref.ocspidsPresent = true;
    OcspResponsesID *response = ref.ocspids.inner.ocspResponses.AddNew();
    ASSERT_NE(response, nullptr);
    // The choice is made by the address of a member of this same object, so the pointer must not
    // come from another OcspIdentifier.
    response->ocspIdentifier.ocspResponderID.setChosen(&response->ocspIdentifier.ocspResponderID.byKey);
    ASSERT_EQ(response->ocspIdentifier.ocspResponderID.byKey.inner.setValue(digest32.data(), 20), 1);
    ASSERT_EQ(response->ocspIdentifier.producedAt.setTime(2026, 12, 28, 1, 2, 3), 1);
    const Bytes refDer = encoded(ref);
    // Skips tag and length, one octet each because the value is shorter than 128 octets. What
    // follows is [0] of length 4, a SEQUENCE of length 2 in it, and the empty list of length 0.
    EXPECT_EQ(toHex(Bytes(refDer.begin() + 2, refDer.begin() + 8)), "a0043002" "3000");

    // No crlNumber: two members, and lenOfBody their sum.
    CrlIdentifier identifier;
    ASSERT_GT(readBytes(identifier.crlissuer, issuerCnA), 0);
    identifier.crlIssuedTime.setFields(2026, 2, 28, 23, 0, 0, 0, true);
    // The header is written from lenOfBody, so counting the absent crlNumber would announce more
    // octets than follow.
    EXPECT_EQ(identifier.lenOfBody(), identifier.crlissuer.encodedLength() + identifier.crlIssuedTime.encodedLength());
    const Bytes identifierDer = encoded(identifier);

    // An other-hash certificate id with its issuer serial.
    OtherCertID certId;
    certId.otherCertHash.setChosen(&certId.otherCertHash.otherHash);
    ASSERT_TRUE(certId.otherCertHash.otherHash.hashAlgorithm.set(oids::id_sha256, nullptr));
    ASSERT_EQ(certId.otherCertHash.otherHash.hashValue.setValue(digest32.data(), 32), 1);
    GeneralName *name = certId.issuerSerial.issuer.AddNew();
    ASSERT_NE(name, nullptr);
    DistinguishedName dn;
    ASSERT_GT(readBytes(dn, issuerCnA), 0);
    name->directoryName.setName(dn);
    // Chosen after the name is filled in, while the responder above was chosen first; the test
    // uses both orders.
    name->setChosen(&name->directoryName);
    // The top bit of 0x8000 is set, so the INTEGER needs a leading zero octet, 00 80 00. Without
    // it the value would read as -32768, and the verdict below expects 32768.
    certId.issuerSerial.serialNumber.setUint64(0x8000);
    certId.issuerSerialPresent = true;

    // Policy with no qualifiers; commitment with an empty qualifier list.
    SignaturePolicyId policy;
    ASSERT_EQ(policy.sigPolicyId.set("1.2.616.1.113527.2.4.1.1"), 1);
    ASSERT_TRUE(policy.sigPolicyHash.hashAlgorithm.set(oids::id_sha256, nullptr));
    ASSERT_EQ(policy.sigPolicyHash.hashValue.setValue(digest32.data(), 32), 1);
    CommitmentTypeIndication commitment;
    ASSERT_EQ(commitment.commitmentTypeId.set("1.2.840.113549.1.9.16.6.1"), 1);
    // Adds an element and clears the list again, so the commitment is written from a list that was
    // used and emptied, not from one left untouched.
    ASSERT_NE(commitment.commitmentTypeQualifier.AddNew(), nullptr);
    commitment.commitmentTypeQualifier.clear();
    EXPECT_EQ(toHex(encoded(commitment)), toHex(sample("cti-plain").der));

    RC2CBCParameter rc2;
    rc2.rc2ParameterVersion.setUint64(58);
    ASSERT_EQ(rc2.iv.setValue(digest32.data(), 8), 1);

    const std::vector<std::string> verdicts = pythonCheck({
        {"CrlOcspRef", refDer},
        {"CrlIdentifier", identifierDer},
        {"OtherCertID", encoded(certId)},
        {"SignaturePolicyId", encoded(policy)},
        {"RC2CBCParameter", encoded(rc2)},
    });
    // Must hold before the verdicts are indexed below, in the order of the values sent.
    ASSERT_EQ(verdicts.size(), 5u);
    // The trailing space matters little for "notder", which already differs in its first letter,
    // but a value that reads without being DER must fail here.
    for (const std::string &verdict : verdicts) EXPECT_EQ(verdict.rfind("der ", 0), 0u) << verdict;
    EXPECT_NE(verdicts[0].find("\"crlids\": {\"crls\": []}"), std::string::npos) << verdicts[0];
    EXPECT_NE(verdicts[0].find("\"produced_at\": \"20261228010203Z\""), std::string::npos) << verdicts[0];
    // The fragment spans two keys, so it also depends on the order and spacing in which the script
    // prints them.
    EXPECT_NE(verdicts[1].find("\"crl_issued_time\": \"20260228230000Z\", \"crl_number\": null"), std::string::npos)
        << verdicts[1];
    EXPECT_NE(verdicts[2].find("\"serial\": 32768"), std::string::npos) << verdicts[2];
    EXPECT_NE(verdicts[3].find("\"sig_policy_qualifiers\": null"), std::string::npos) << verdicts[3];
    EXPECT_NE(verdicts[4].find("\"rc2_parameter_version\": 58"), std::string::npos) << verdicts[4];

    // And ours reads its own writing to the same state.
    CrlOcspRef again;
    ASSERT_EQ(readBytes(again, refDer), static_cast<int>(refDer.size()));
    EXPECT_TRUE(again.crlidsPresent && again.crlids.inner.crls.IsEmpty());
    // The builder set no response hash, so its absence must survive the round trip.
    EXPECT_FALSE(again.ocspids.inner.ocspResponses.GetHead()->ocspRepHashPresent);
}

// A read-only wrapper is refused by the object model's assertion.
TEST(CadesTypes, ReadOnlyRevocationWrapperRaisesTheAssertion) {
    CrlOcspRef ref;
    // Just this wrapper is made read-only, and the sample is chosen because it contains that
    // member; a value without ocspids would not reach it.
    ref.ocspids.flags |= ASN_FLAG_CONST;
    const Bytes der = sample("ref-ocsp-only").der;
    const std::string text = assertionText([&] { readBytes(ref, der); });
    // The asserted expression is compared letter for letter, spaces included, so rewording that
    // assertion in the library breaks this test. What follows the prefix in the text is left open.
    const std::string prefix = assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asnexpl.cpp");
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
}

// A list element that does not read is dropped and the list fails with it.
TEST(CadesTypes, RevocationRefListsFailWithTheirElement) {
    const Bytes good = sample("ref-ocsp-only").der;
    const Bytes bad = sample("bad-ref-other-rev").der;
    ASNsequenceList<CrlOcspRef> refs;
    // The readable element comes first, so a list that stopped there and reported success would be
    // caught.
    const Bytes der = tlv(0x30, concat({good, bad}));
    EXPECT_LE(readBytes(refs, der), 0);
    ASNsequenceList<CrlOcspRef> indefinite;
    // 3080 opens an indefinite length and 0000 closes it; the size check includes both end octets.
    // Equal elements are both kept, unlike a repeated member inside one CrlOcspRef.
    const Bytes indefiniteDer = concat({fromHex("3080"), good, good, fromHex("0000")});
    ASSERT_EQ(readBytes(indefinite, indefiniteDer), static_cast<int>(indefiniteDer.size()));
    EXPECT_EQ(indefinite.GetCount(), 2);
}

}  // namespace
