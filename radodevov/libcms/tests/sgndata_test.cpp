// SignedData and ContentInfo: messages made by `openssl cms -sign` and
// `openssl crl2pkcs7` read whole and incrementally with the same result and
// written back octet for octet; signed data we write verified by
// `openssl cms -verify`; the order rules of the optional sets.

#include <openssl/sha.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libcms/continfo.h"
#include "libcms/ess.h"
#include "libcms/sgndata.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using asntest::concat;
using asntest::tlv;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::OpensslCert;
using orvalis::test::readFileBytes;
using orvalis::test::runCommand;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::TestRandom;
using orvalis::test::toHex;
using orvalis::test::writeFile;

using SignedMessage = ContentInfo<SignedData>;

// ---------------------------------------------------------------- encodings

Bytes encodedBytes(ASNobject &object) {
    // Both length paths are checked here: encodedLength() must agree with the octets that write()
    // really put out. A failed write gives empty Bytes, so no pointer is taken into an empty
    // MemFile and the caller's comparison fails as well.
    MemFile out;
    const int n = object.write(out);
    EXPECT_GT(n, 0);
    EXPECT_EQ(object.encodedLength(), out.GetSize());
    return n > 0 ? Bytes(out.GetPointer(0), out.GetPointer(0) + n) : Bytes();
}

// Reads one element from the start of `data` and passes on the object's own answer. The tests
// compare it with data.size(), meaning the element filled the input exactly; 0 means no match. The
// const_cast is there for the MemFile constructor, which takes a non-const pointer.
int readWhole(ASNobject &object, const Bytes &data) {
    MemFile in(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(data.size()), false);
    return object.read(in, static_cast<int>(data.size()), 0);
}

// The elements inside the contents of one element (definite or indefinite).
std::vector<Bytes> children(const Bytes &element) {
    // The outer element is read first to find its contents, then the contents are read again as a
    // row of elements. For 30 06 020101 020102 the result is two entries of three octets each,
    // headers included.
    ASNany outer;
    outer.flags |= ASN_FLAG_CONTEXT;
    EXPECT_GT(readWhole(outer, element), 0);
    std::vector<Bytes> out;
    MemFile in(outer.contentData(), outer.contentLen, false);
    while (in.Tell() < outer.contentLen) {
        ASNany child;
        child.flags |= ASN_FLAG_CONTEXT;
        const int start = in.Tell();
        // The limit is what is left of the contents, so a child cannot reach past its parent. An
        // answer of zero or less ends the loop with the children found so far; callers therefore
        // check the number of elements or use at().
        if (child.read(in, outer.contentLen - start, 0) <= 0) break;
        out.emplace_back(outer.contentData() + start, outer.contentData() + in.Tell());
    }
    return out;
}

Bytes joined(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A DER message of signed data whose contents are `members`.
Bytes signedMessage(const std::vector<Bytes> &members) {
    // The members are taken in the order given and are not checked, so tests can build messages
    // with sets missing, repeated or misplaced. tlv() is applied from the inside out, which makes
    // the lengths of the SEQUENCE, the [0] and the outer SEQUENCE fit whatever was put in.
    const Bytes type = fromHex("06092A864886F70D010702");
    return tlv(0x30, concat({type, tlv(0xA0, tlv(0x30, joined(members)))}));
}

// The members of the signed data of a DER message.
std::vector<Bytes> signedMembers(const Bytes &message) { return children(children(children(message).at(1)).at(0)); }

// The member of `members` with identifier `id`; null when there is none.
const Bytes *memberWith(const std::vector<Bytes> &members, std::uint8_t id) {
    // The first match wins, and the pointer leads into `members`, so it is good only as long as
    // that vector lives. Only the first octet is compared, which is enough for identifiers with
    // low tag numbers.
    for (const Bytes &m : members)
        if (m.at(0) == id) return &m;
    return nullptr;
}

// ---------------------------------------------------------------- incremental feeding

struct Fed {
    // This starting value lets the feeding loop begin, and it is also what remains when the input
    // runs out before the object has given a final answer.
    int result = EASN_INCOMPLETE;
    bool incompleteUntilLast = true;  // every call before the last answered -3
};

// Feeds `data` cut at `points` until an answer other than "need more input".
Fed feed(ASNobject &object, const Bytes &data, const std::vector<std::size_t> &points, GenericFile *sink = nullptr) {
    // `points` holds rising offsets into `data`, from 0 to its size; each neighbouring pair is one
    // piece, so {0, size} is a single call. Every piece gets a MemFile of its own, so whatever the
    // object needs from earlier pieces it must have kept itself.
    Fed fed;
    for (std::size_t i = 0; i + 1 < points.size() && fed.result == EASN_INCOMPLETE; ++i) {
        MemFile piece(const_cast<std::uint8_t *>(data.data()) + points[i],
                      static_cast<std::int32_t>(points[i + 1] - points[i]), false);
        fed.result = object.streamRead(piece, 0, sink);
        // An answer is early only if input was still to come. With 10 octets and points 0, 4, 10,
        // 10 an answer after the second piece leaves the flag true, since the last piece is empty;
        // an answer after the first piece clears it.
        if (fed.result != EASN_INCOMPLETE && i + 2 < points.size() && points[i + 1] < data.size())
            fed.incompleteUntilLast = false;
    }
    return fed;
}

std::vector<std::size_t> octetByOctet(std::size_t n) {
    // For n = 3 this gives 0, 1, 2, 3, which feed() turns into three pieces of one octet. Every
    // tag, length and value is then split wherever it can be.
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i <= n; ++i) points.push_back(i);
    return points;
}

// ---------------------------------------------------------------- messages from openssl

struct MessageCase {
    // The name is also the key in Shared::messages and the stem of the file openssl writes, so it
    // must be unique in the table.
    std::string name;
    std::string signer;  // "rsa" or "ec"
    std::vector<std::string> options;
    // Says whether the stored message holds the content after any cut. That is why stream_detached
    // has false here although its openssl options ask for attached content.
    bool attached;
    // Number of certificates expected in the message: the signer's own unless -nocerts is given,
    // plus the two from extra.pem when that file is passed, which makes 3.
    int certificates;
    // The eContent element cut out of the encoding openssl makes (which
    // attaches the content whenever it streams).
    bool cutContent = false;
};

const std::vector<MessageCase> &messageCases() {
    static const std::vector<MessageCase> cases = {
        {"attached", "rsa", {"-nodetach"}, true, 1},
        {"detached", "rsa", {}, false, 1},
        {"stream_attached", "rsa", {"-nodetach", "-stream"}, true, 1},
        {"stream_detached", "ec", {"-nodetach", "-stream"}, false, 1, true},
        {"keyid", "rsa", {"-nodetach", "-keyid"}, true, 1},
        {"rsa_pss", "rsa", {"-nodetach", "-keyopt", "rsa_padding_mode:pss"}, true, 1},
        {"cades_ec", "ec", {"-nodetach", "-cades", "-md", "sha384"}, true, 1},
        {"extra_certificates", "rsa", {"-nodetach", "-certfile", "extra.pem"}, true, 3},
        {"no_certificates", "ec", {"-nodetach", "-nocerts"}, true, 0},
    };
    return cases;
}

// Keys, certificates and messages are made once per suite and only read by the tests.
// SignedDataWriting inherits the static hooks, so googletest runs them for that suite too, using
// the same pointer: each setup needs the teardown of the suite before it.
class SignedDataMessages : public ::testing::Test {
protected:
    struct Shared {
        TempDir dir;
        std::map<std::string, OpensslCert> certs;
        std::map<std::string, Bytes> messages;
        Bytes payload;
        Bytes crlMessage;  // crl2pkcs7: certificates and CRLs, no signer infos
    };

    static void SetUpTestSuite() {
        using namespace orvalis::test;
        // The order below matters: keys and certificates come first, then extra.pem and
        // content.bin, and only then the messages, because the signing commands read those files.
        shared = new Shared();
        TempDir &dir = shared->dir;
        shared->certs.emplace("rsa", opensslSelfSigned(dir.path(), "rsa",
                                                       opensslGenKey(dir.path(), "rsakey",
                                                                     {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                                                       {}));
        // Further certificates with names and serial numbers of their own.
        for (const std::string name : {"extra1", "extra2"}) {
            OpensslCert extra;
            extra.keyPem = dir.file(name + "key.pem");
            extra.certPem = dir.file(name + ".pem");
            // The -nodes option leaves the key unencrypted, so openssl does not stop to ask for a
            // passphrase.
            runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", extra.keyPem, "-out", extra.certPem, "-subj", "/CN=Orvalis " + name, "-days", "2"});
            runChecked({"openssl", "x509", "-in", extra.certPem, "-outform", "DER", "-out", dir.file(name + ".der")});
            // The DER form is kept beside the PEM form because tests compare it octet for octet
            // with encoded certificates and read it into SignedCertificate objects.
            extra.der = readFileBytes(dir.file(name + ".der"));
            extra.pem = runChecked({"openssl", "x509", "-in", extra.certPem});
            shared->certs.emplace(name, extra);
        }
        shared->certs.emplace("ec", opensslSelfSigned(dir.path(), "ec",
                                                      opensslGenKey(dir.path(), "eckey",
                                                                    {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                                                      {}));
        // Both PEM texts go into one file, as -certfile takes all certificates it finds there.
        writeFile(dir.file("extra.pem"), shared->certs.at("extra1").pem + shared->certs.at("extra2").pem);
        // A fixed seed gives the same 9000 octets in every run. The same payload is signed by
        // openssl, hashed by build() and compared after verification.
        shared->payload = TestRandom(11).bytes(9000);
        writeFile(dir.file("content.bin"), shared->payload);
        for (const MessageCase &c : messageCases()) {
            const OpensslCert &signer = shared->certs.at(c.signer);
            // With -binary openssl signs the input as it is. Without it, line ends would be
            // changed to the canonical text form, and random octets that happen to be line feeds
            // would no longer match the payload.
            std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-in", dir.file("content.bin"),
                                          "-signer", signer.certPem, "-inkey", signer.keyPem, "-outform", "DER",
                                          "-out", dir.file(c.name + ".der")};
            // The table is built without knowing the temporary directory, so the bare name
            // extra.pem in the options is replaced by its full path here.
            for (const std::string &o : c.options) argv.push_back(o == "extra.pem" ? dir.file(o).string() : o);
            runChecked(argv);
            Bytes data = readFileBytes(dir.file(c.name + ".der"));
            // The cut comes after signing. The signature covers the content through its digest, so
            // the remaining message is an ordinary detached one that still uses indefinite
            // lengths.
            if (c.cutContent) data = withoutContent(data);
            shared->messages.emplace(c.name, data);
        }
        // This message has no signer, so its signer infos are an empty set. It is the one message
        // here that carries both a certificate set and a CRL set.
        runChecked({"openssl", "crl2pkcs7", "-inform", "DER", "-in", TEST_DATA_DIR "/signeddata/rsa-full.crl",
                    "-certfile", shared->certs.at("rsa").certPem, "-outform", "DER", "-out", dir.file("crls.der")});
        shared->crlMessage = readFileBytes(dir.file("crls.der"));
    }

    // `data` (an indefinite message) without its eContent: the
    // end-of-contents octets of the encapsulated content follow its type.
    static Bytes withoutContent(const Bytes &data) {
        // 30 80 06 09 <signedData> A0 80 30 80 <version> <digestAlgorithms> 30 80 06 09 <data> A0 ...
        const std::size_t versionAt = 17;
        // The 17 octets are 30 80 (2), the type 06 09 with its nine octets (11), A0 80 (2) and 30
        // 80 (2). The offset holds only when the three outer elements are indefinite, with length
        // fields of one octet.
        std::size_t at = versionAt;
        for (int member = 0; member < 2; ++member) {
            ASNany element;
            // Each element is measured by reading it, since neither the version nor the digest
            // algorithms have a length fixed here. After two rounds `at` stands on the
            // encapsulated content.
            at += static_cast<std::size_t>(readWhole(element, Bytes(data.begin() + at, data.end())));
        }
        // 13 is 30 80 (2) plus 06 09 and nine octets of type (11). What follows is the [0] element
        // with the content.
        at += 13;  // the encapsulated content's header and type
        ASNany content;
        const int length = readWhole(content, Bytes(data.begin() + at, data.end()));
        EXPECT_GT(length, 0);
        // Cutting out the whole [0] element is enough because the elements around it have no
        // length of their own to correct; their end-of-contents octets simply move up. In a
        // definite message three enclosing lengths would be wrong after this.
        Bytes cut(data.begin(), data.begin() + at);
        cut.insert(cut.end(), data.begin() + at + length, data.end());
        return cut;
    }

    static void TearDownTestSuite() {
        // The pointer is cleared so that the next suite built on this fixture starts from null,
        // not from a deleted object.
        delete shared;
        shared = nullptr;
    }

    // These accessors throw on an unknown name, because at() does. The references lead into
    // `shared` and end with the suite.
    static const Bytes &message(const std::string &name) { return shared->messages.at(name); }
    static const OpensslCert &cert(const std::string &name) { return shared->certs.at(name); }
    static std::filesystem::path file(const std::string &name) { return shared->dir.file(name); }

    // `openssl cms -verify` of a DER message, the signer trusted; the
    // content it gives out (for a detached signature, `content` is given).
    static bool opensslVerifies(const Bytes &signedMessage, const std::string &signer, Bytes *verified,
                                const std::string &extra = "") {
        // Each call writes the same two files again, so a caller that wants the content must take
        // it through `verified` before the next call.
        writeFile(file("verify.der"), signedMessage);
        std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                      file("verify.der"), "-CAfile", cert(signer).certPem, "-out",
                                      file("verified.bin")};
        if (!extra.empty()) argv.push_back(extra);
        // runCommand is used instead of runChecked so that a refusal becomes a test failure with
        // openssl's own error text and a false result. In that case `verified` is left as it was,
        // and the caller's comparison with the payload fails too.
        const auto result = runCommand(argv);
        if (!result.ok()) ADD_FAILURE() << result.err;
        if (verified && result.ok()) *verified = readFileBytes(file("verified.bin"));
        return result.ok();
    }

    static Shared *shared;
};

SignedDataMessages::Shared *SignedDataMessages::shared = nullptr;

TEST_F(SignedDataMessages, WholeReadKeepsEveryOctet) {
    for (const MessageCase &c : messageCases()) {
        SCOPED_TRACE(c.name);
        const Bytes &data = message(c.name);
        SignedMessage m;
        // An answer equal to the input size shows that the message was taken and that no octets
        // were left over.
        ASSERT_EQ(readWhole(m, data), static_cast<int>(data.size()));
        EXPECT_TRUE(m.contentType == oids::id_signedData);
        ASSERT_TRUE(m.contentPresent);
        SignedData &sd = m.content.inner;
        EXPECT_EQ(sd.digestAlgorithms.GetCount(), 1);
        EXPECT_TRUE(sd.encapContentInfo.contentType == oids::id_data);
        EXPECT_EQ(sd.encapContentInfo.contentPresent, c.attached);
        if (c.attached) {
            ASNoctstr &value = sd.encapContentInfo.content.inner;
            // The value must be the plain payload in every attached case, stream_attached
            // included, while the write at the end of the loop must still give back the encoding
            // as received. Large values are compared inside EXPECT_TRUE, so a failure does not
            // print 9000 octets.
            EXPECT_TRUE(Bytes(value.valueData(), value.valueData() + value.length) == shared->payload);
        } else {
            // Written without the [0] element.
            EXPECT_EQ(sd.encapContentInfo.lenOfBody(), sd.encapContentInfo.contentType.encodedLength());
        }
        // With -nocerts the [0] element is missing altogether, so the flag is false and the list
        // is empty. A set that is there but empty is a different case, tested at the end.
        EXPECT_EQ(sd.certificatesPresent, c.certificates > 0);
        EXPECT_EQ(sd.certificates.GetCount(), c.certificates);
        EXPECT_FALSE(sd.crlsPresent);
        EXPECT_EQ(sd.signerInfos.GetCount(), 1);
        EXPECT_EQ(toHex(encodedBytes(m)), toHex(data));
    }
}

TEST_F(SignedDataMessages, IncrementalReadGivesTheWholeReadsObject) {
    TestRandom rng;
    // The seed goes into the trace so that the cuts of a failing run can be made again.
    SCOPED_TRACE(rng.seedText());
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const MessageCase &c : messageCases()) inputs.emplace_back(c.name, message(c.name));
    inputs.emplace_back("crl2pkcs7", shared->crlMessage);
    for (const auto &[name, data] : inputs) {
        SCOPED_TRACE(name);
        SignedMessage whole;
        ASSERT_EQ(readWhole(whole, data), static_cast<int>(data.size()));
        const Bytes expected = encodedBytes(whole);
        // The octet-by-octet cut meets every boundary inside headers and values; the two random
        // splits add pieces of other sizes. All three must end in the same object as the whole
        // read.
        const std::vector<std::vector<std::size_t>> cuts = {
            octetByOctet(data.size()), rng.splitPoints(data.size(), 7), rng.splitPoints(data.size(), 200)};
        for (const auto &points : cuts) {
            SignedMessage streamed;
            const Fed fed = feed(streamed, data, points);
            // The answer after the last piece is the length of the whole message, not of that
            // piece, so the count must be carried from call to call.
            EXPECT_EQ(fed.result, static_cast<int>(data.size()));
            EXPECT_TRUE(fed.incompleteUntilLast);
            SignedData &sd = streamed.content.inner;
            EXPECT_EQ(sd.certificates.GetCount(), whole.content.inner.certificates.GetCount());
            EXPECT_EQ(sd.crls.GetCount(), whole.content.inner.crls.GetCount());
            EXPECT_EQ(toHex(encodedBytes(streamed)), toHex(expected));
        }
        // The encapsulated content passed through to a sink.
        SignedMessage passing;
        // Delivery has to be switched on before the first piece, as the content may already begin
        // there. The object set up here lies three levels inside the message, and feed() hands the
        // sink only to the outermost one.
        passing.content.inner.encapContentInfo.content.inner.setStreamDelivery(true, -1);
        MemFile sink;
        EXPECT_EQ(feed(passing, data, rng.splitPoints(data.size(), 30), &sink).result, static_cast<int>(data.size()));
        SignedData &sd = whole.content.inner;
        const Bytes delivered = sink.GetSize() > 0 ? Bytes(sink.GetPointer(0), sink.GetPointer(0) + sink.GetSize())
                                                   : Bytes();
        // Detached messages and the crl2pkcs7 message must leave the sink empty; for the others it
        // must hold the payload with no header or segment octets in between.
        EXPECT_TRUE(delivered ==
                    (sd.encapContentInfo.contentPresent && name != "crl2pkcs7" ? shared->payload : Bytes()));
        // The signer infos come after the content, so equal octets here show that the read found
        // its place again once the content had gone to the sink.
        EXPECT_EQ(toHex(encodedBytes(passing.content.inner.signerInfos)), toHex(encodedBytes(sd.signerInfos)));
    }
}

TEST_F(SignedDataMessages, RevocationListsReadAndWrittenBack) {
    const Bytes &data = shared->crlMessage;
    SignedMessage m;
    ASSERT_EQ(readWhole(m, data), static_cast<int>(data.size()));
    SignedData &sd = m.content.inner;
    ASSERT_TRUE(sd.crlsPresent);
    ASSERT_EQ(sd.crls.GetCount(), 1);
    RevocationInfoChoice *crl = sd.crls.GetHead();
    // The choice must point at its own crl member, which tells the CRL from other revocation
    // formats that the element could hold.
    EXPECT_EQ(crl->m_chosenObject, &crl->crl);
    // The received octets are kept in `raw` from rawOffset on, for encodedLength() octets. They
    // must be the CRL file itself, since a CRL's signature covers its exact encoding.
    EXPECT_TRUE(Bytes(crl->crl.raw.GetPointer(crl->crl.rawOffset),
                      crl->crl.raw.GetPointer(crl->crl.rawOffset) + crl->crl.encodedLength()) ==
                readFileBytes(TEST_DATA_DIR "/signeddata/rsa-full.crl"));
    EXPECT_EQ(sd.certificates.GetCount(), 1);
    EXPECT_EQ(sd.signerInfos.GetCount(), 0);
    EXPECT_EQ(toHex(encodedBytes(m)), toHex(data));

    // An added list is written after the received one, and openssl reads both.
    const Bytes second = readFileBytes(TEST_DATA_DIR "/signeddata/ec-empty.crl");
    auto *added = new RevocationInfoChoice();
    // The list is read straight into the crl member, past the choice around it, so the choice has
    // to be told afterwards which alternative it holds. That must happen before the message is
    // written.
    ASSERT_EQ(readWhole(added->crl, second), static_cast<int>(second.size()));
    added->setChosen(&added->crl);
    ASSERT_EQ(sd.crls.addItem(added), 1);
    writeFile(file("twocrls.der"), encodedBytes(m));
    const std::string listing = runChecked(
        {"openssl", "pkcs7", "-inform", "DER", "-in", file("twocrls.der"), "-print_certs", "-noout", "-text"});
    // The searches depend on the way openssl prints names, spaces around the equals sign included.
    EXPECT_NE(listing.find("CN = rsa-ca"), std::string::npos) << listing;
    EXPECT_NE(listing.find("CN = ec-ca"), std::string::npos) << listing;
}

// The received certificate set: kept as it came (order, alternatives the
// list does not hold) while the list is unchanged; written from the list,
// in DER order, once it changes.
TEST_F(SignedDataMessages, CertificateSetKeptUntilChanged) {
    std::vector<Bytes> members = signedMembers(message("extra_certificates"));
    const Bytes *set = memberWith(members, 0xA0);
    ASSERT_NE(set, nullptr);
    // These are copies, so sorting them and building new sets does not touch `members`.
    std::vector<Bytes> certs = children(*set);
    ASSERT_EQ(certs.size(), 3u);
    // Not in DER order: the greatest first.
    std::sort(certs.begin(), certs.end(), [](const Bytes &a, const Bytes &b) { return b < a; });
    // The element is A2 05 30 03 02 01 05: just enough to have the right identifier and form. It
    // is not a full attribute certificate, which is why openssl is asked to verify the received
    // set only in the round without it.
    const Bytes attributeCert = tlv(0xA2, tlv(0x30, fromHex("020105")));
    for (bool withAttributeCert : {false, true}) {
        SCOPED_TRACE(withAttributeCert ? "with an attribute certificate" : "X.509 only");
        std::vector<Bytes> setElements = certs;
        // It goes to the second place, between certificates that the list does hold, so a writer
        // that put such elements first or last would be noticed.
        if (withAttributeCert) setElements.insert(setElements.begin() + 1, attributeCert);
        std::vector<Bytes> changed = members;
        // Only the certificate set is replaced. The signature does not cover it, so the message
        // still verifies with the set in another order.
        for (Bytes &m : changed)
            if (m.at(0) == 0xA0) m = tlv(0xA0, joined(setElements));
        const Bytes data = signedMessage(changed);

        SignedMessage whole, streamed;
        ASSERT_EQ(readWhole(whole, data), static_cast<int>(data.size()));
        ASSERT_EQ(feed(streamed, data, octetByOctet(data.size())).result, static_cast<int>(data.size()));
        for (SignedMessage *m : {&whole, &streamed}) {
            // Three in both rounds: in the second, the set has four elements, but the [2] one is
            // not in the list. The comparison below shows that it is still written back.
            EXPECT_EQ(m->content.inner.certificates.GetCount(), 3);
            EXPECT_EQ(toHex(encodedBytes(*m)), toHex(data));
        }
        if (!withAttributeCert) {
            Bytes verified;
            EXPECT_TRUE(opensslVerifies(encodedBytes(whole), "rsa", &verified));
            EXPECT_TRUE(verified == shared->payload);
        }

        // A certificate removed: the set is written from the list, in DER order.
        SignedData &sd = whole.content.inner;
        for (ListPosition pos = sd.certificates.GetHeadPosition(); pos;) {
            // GetNext() moves `pos` on before it returns the item, so the position to remove must
            // be saved first. RemoveAt() only unlinks the certificate; the test deletes it and
            // leaves the loop.
            const ListPosition at = pos;
            SignedCertificate *c = sd.certificates.GetNext(pos);
            if (encodedBytes(*c) == cert("extra1").der) {
                sd.certificates.RemoveAt(at);
                delete c;
                break;
            }
        }
        ASSERT_EQ(sd.certificates.GetCount(), 2);
        const Bytes rewritten = encodedBytes(whole);
        // The vector from signedMembers() is a temporary that lasts to the end of this statement,
        // long enough for children() to copy the elements out of the set it points to.
        const std::vector<Bytes> written = children(*memberWith(signedMembers(rewritten), 0xA0));
        // Two also in the round with the attribute certificate: once the set is written from the
        // list, an element the list does not hold is gone.
        ASSERT_EQ(written.size(), 2u);
        // The set was received with the greatest encoding first, so a rising order here can only
        // come from sorting, not from keeping the received order.
        EXPECT_LT(written[0], written[1]);
        Bytes verified;
        // The certificate taken out was not the signer's, so openssl can still find the one it
        // needs in the message.
        EXPECT_TRUE(opensslVerifies(rewritten, "rsa", &verified));
        EXPECT_TRUE(verified == shared->payload);
    }
}

// Messages whose certificate set changed are written anew around the
// received signer infos; openssl still verifies them (signing-certificate
// attributes included).
TEST_F(SignedDataMessages, ChangedMessagesStillVerify) {
    const Bytes &extra = cert("extra1").der;
    for (const char *name : {"keyid", "rsa_pss", "cades_ec", "stream_attached"}) {
        SCOPED_TRACE(name);
        SignedMessage m;
        const Bytes &data = message(name);
        ASSERT_EQ(readWhole(m, data), static_cast<int>(data.size()));
        auto *added = new SignedCertificate();
        ASSERT_EQ(readWhole(*added, extra), static_cast<int>(extra.size()));
        ASSERT_EQ(m.content.inner.certificates.addItem(added), 1);
        // The signed attributes must come out exactly as they were received, because the signature
        // was made over their octets. Any change in their encoding would make the verification
        // below fail.
        const Bytes written = encodedBytes(m);
        // Makes sure that the added certificate reached the output. If the received octets were
        // written again, the verification would pass without having tested anything.
        EXPECT_NE(toHex(written), toHex(data));
        const std::string signer = std::string(name) == "cades_ec" ? "ec" : "rsa";
        Bytes verified;
        // With -cades openssl also checks the signing-certificate attribute against the signer's
        // certificate, and only the cades_ec message was signed with that option.
        EXPECT_TRUE(opensslVerifies(written, signer, &verified, std::string(name) == "cades_ec" ? "-cades" : ""));
        EXPECT_TRUE(verified == shared->payload);
    }
}

// Certificates after CRLs, a set twice, an unknown context element: no
// match for the whole read and the incremental read alike.
TEST_F(SignedDataMessages, OptionalSetsInTheirOrderOnly) {
    const std::vector<Bytes> members = signedMembers(shared->crlMessage);
    // The six are version, digest algorithms, encapsulated content, certificates, CRLs and signer
    // infos. The references below name them by position, so this check has to stop the test first
    // if one is missing.
    ASSERT_EQ(members.size(), 6u);
    const Bytes &version = members[0], &digests = members[1], &encap = members[2], &certs = members[3],
                &crls = members[4], &signers = members[5];
    ASSERT_EQ(certs.at(0), 0xA0);
    ASSERT_EQ(crls.at(0), 0xA1);
    struct Case {
        const char *name;
        std::vector<Bytes> members;
        // Here 1 stands for a message that is taken whole and 0 for no match; the 1 is turned into
        // the message length before comparing.
        int result;
    };
    const Case cases[] = {
        {"both sets", {version, digests, encap, certs, crls, signers}, 1},
        {"neither set", {version, digests, encap, signers}, 1},
        {"CRLs only", {version, digests, encap, crls, signers}, 1},
        {"CRLs before certificates", {version, digests, encap, crls, certs, signers}, 0},
        {"certificates twice", {version, digests, encap, certs, certs, signers}, 0},
        {"CRLs twice", {version, digests, encap, certs, crls, crls, signers}, 0},
        {"a [2] element", {version, digests, encap, tlv(0xA2, {}), signers}, 0},
        {"no signer infos", {version, digests, encap, certs}, 0},
        {"a trailing element", {version, digests, encap, signers, fromHex("0500")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = signedMessage(c.members);
        SignedMessage whole, streamed;
        const int expected = c.result == 1 ? static_cast<int>(data.size()) : 0;
        EXPECT_EQ(readWhole(whole, data), expected);
        // The streamed read gets everything in one piece here. The octet-by-octet read of a
        // refused message follows after the loop.
        EXPECT_EQ(feed(streamed, data, {0, data.size()}).result, expected);
        if (c.result == 1) {
            EXPECT_EQ(toHex(encodedBytes(whole)), toHex(data));
            EXPECT_EQ(toHex(encodedBytes(streamed)), toHex(data));
            EXPECT_EQ(whole.content.inner.certificatesPresent, memberWith(c.members, 0xA0) != nullptr);
            EXPECT_EQ(whole.content.inner.crlsPresent, memberWith(c.members, 0xA1) != nullptr);
        }
    }
    // The incremental read takes the [1] as CRLs before it meets the [0].
    SignedMessage streamed;
    const Bytes data = signedMessage({version, digests, encap, crls, certs, signers});
    EXPECT_EQ(feed(streamed, data, octetByOctet(data.size())).result, 0);
    // A refused read does not undo what it has already taken: the CRLs stay marked as present
    // although the answer was 0. A caller must not take the flags of such an object for a valid
    // message.
    EXPECT_TRUE(streamed.content.inner.crlsPresent);
    EXPECT_FALSE(streamed.content.inner.certificatesPresent);
}

// The whole read hands any element other than [0] and [1] to the signer
// infos, which take its identifier over and are written back with it.
TEST_F(SignedDataMessages, SignerInfosUnderAnotherIdentifier) {
    std::vector<Bytes> members = signedMembers(message("attached"));
    ASSERT_EQ(members.size(), 5u);
    ASSERT_EQ(members[4].at(0), TAG_SET);
    // All four have the constructed bit set and a tag number below 31, so the identifier is still
    // one octet: context-specific 2 and 30, application 17 and private 17. The message length
    // stays the same when the octet is exchanged.
    for (const std::uint8_t id : {0xA2, 0xBE, 0x71, 0xF1}) {
        SCOPED_TRACE(static_cast<int>(id));
        members[4][0] = id;
        const Bytes data = signedMessage(members);
        SignedMessage whole;
        ASSERT_EQ(readWhole(whole, data), static_cast<int>(data.size()));
        EXPECT_EQ(whole.content.inner.signerInfos.GetCount(), 1);
        EXPECT_EQ(whole.content.inner.signerInfos.tag, id);
        EXPECT_EQ(toHex(encodedBytes(whole)), toHex(data));
        // The same object reads a plain message afterwards, also incrementally.
        const Bytes &plain = message("attached");
        // The stream state must be reset before the object is fed a new message incrementally.
        whole.resetStream();
        EXPECT_EQ(feed(whole, plain, {0, plain.size()}).result, static_cast<int>(plain.size()));
        // The identifier taken over from the previous message must not stick: a plain message
        // brings SET back, and the write below would show any trace of the old one.
        EXPECT_EQ(whole.content.inner.signerInfos.tag, TAG_SET);
        EXPECT_EQ(toHex(encodedBytes(whole)), toHex(plain));
    }
}

// ---------------------------------------------------------------- writing

class SignedDataWriting : public SignedDataMessages {
protected:
    // A signed message over the payload made with our classes: id-data
    // content, the signer's certificate, one signer info with the content
    // type, message digest and (with `cades`) signing-certificate-v2
    // attributes, signed by libcrypto.
    static void build(SignedMessage &m, bool attached, bool cades = false) {
        // ASSERT macros return only from this function, which must therefore be void. Callers
        // check HasFatalFailure() before using the message, since it may be half built.
        const OpensslCert &signer = cert("rsa");
        m.contentType = oids::id_signedData;
        m.contentPresent = true;
        SignedData &sd = m.content.inner;
        sd.version.setUint64(1);
        auto *digest = new AlgorithmIdentifier();
        // The digest algorithm appears in the message's set, in the signer info and in the ESS
        // certificate identifier, and must match the SHA256() calls below in each place.
        ASSERT_TRUE(digest->setDigestAlgorithm(3));
        ASSERT_EQ(sd.digestAlgorithms.addItem(digest), 1);
        sd.encapContentInfo.contentType = oids::id_data;
        if (attached) {
            ASSERT_EQ(sd.encapContentInfo.content.inner.setValue(shared->payload.data(),
                                                                 static_cast<int>(shared->payload.size())),
                      1);
            // Without this flag the message is a detached one. The attributes do not depend on it,
            // as the digest below is always taken over the payload.
            sd.encapContentInfo.contentPresent = true;
        }
        // The certificate is still read for issuer and serial number after it was given to the
        // list, so it must not be deleted or replaced before then.
        auto *certificate = new SignedCertificate();
        ASSERT_EQ(readWhole(*certificate, signer.der), static_cast<int>(signer.der.size()));
        ASSERT_EQ(sd.certificates.addItem(certificate), 1);
        sd.certificatesPresent = true;

        auto *si = new SignerInfo();
        si->version.setUint64(1);
        // Issuer and serial number together are how openssl finds the signer's certificate in the
        // message, so both are taken from that very certificate.
        ASSERT_EQ(si->issuerAndSerialNumber.issuer.ASNobject::assign(certificate->tbsCertificate.issuer, 0), 1);
        ASSERT_EQ(si->issuerAndSerialNumber.serialNumber.ASNobject::assign(certificate->tbsCertificate.serialNumber, 0),
                  1);
        ASSERT_TRUE(si->digestAlgorithm.setDigestAlgorithm(3));
        ASNobjectId dataType(oids::id_data);
        // CMS requires this attribute whenever there are signed attributes, and its value must
        // equal the type of the encapsulated content set above.
        ASSERT_TRUE(setAttributeValue(si->signedAttrs, oids::contentType, dataType, false));
        Bytes hash(SHA256_DIGEST_LENGTH);
        // Only the content octets are hashed, without the header of the OCTET STRING. The same
        // signer info therefore fits attached, detached and segmented content.
        SHA256(shared->payload.data(), shared->payload.size(), hash.data());
        ASNoctstr messageDigest;
        ASSERT_EQ(messageDigest.setValue(hash.data(), static_cast<int>(hash.size())), 1);
        ASSERT_TRUE(setAttributeValue(si->signedAttrs, oids::messageDigest, messageDigest, false));
        if (cades) {
            SigningCertificateV2 signingCertificate;
            ESSCertIDV2 *id = signingCertificate.certs.AddNew();
            ASSERT_NE(id, nullptr);
            ASSERT_TRUE(id->hashAlgorithm.setDigestAlgorithm(3));
            Bytes certHash(SHA256_DIGEST_LENGTH);
            // The hash runs over the certificate's whole DER encoding, which is what lets a -cades
            // verification tie the signature to this one certificate.
            SHA256(signer.der.data(), signer.der.size(), certHash.data());
            ASSERT_EQ(id->certHash.setValue(certHash.data(), static_cast<int>(certHash.size())), 1);
            ASSERT_TRUE(
                setAttributeValue(si->signedAttrs, oids::id_aa_signingCertificateV2, signingCertificate, false));
        }
        si->signedAttrsPresent = true;
        // Signed as the DER of SET OF Attribute.
        Bytes signedPart = encodedBytes(si->signedAttrs);
        ASSERT_EQ(signedPart.at(0), 0xA0);
        // In the message the attributes stand under the implicit tag [0], but the signature is
        // made over them as a SET. Both forms have the same length and contents, so exchanging the
        // first octet is enough.
        signedPart[0] = TAG_SET;
        ASSERT_TRUE(si->signatureAlgorithm.setRsaSignatureAlgorithm(3));
        const Bytes signature = orvalis::test::opensslSign(signer.keyPem, "SHA256", signedPart);
        ASSERT_EQ(si->signature.setValue(signature.data(), static_cast<int>(signature.size())), 1);
        ASSERT_EQ(sd.signerInfos.addItem(si), 1);
    }
};

TEST_F(SignedDataWriting, WrittenWholeVerifiesWithOpenssl) {
    struct Case {
        const char *name;
        bool attached;
        bool cades;
    };
    // The cades case is attached because it goes through opensslVerifies(), which has no parameter
    // for a separate content file.
    for (const Case &c : {Case{"attached", true, false}, Case{"detached", false, false}, Case{"cades", true, true}}) {
        SCOPED_TRACE(c.name);
        const bool attached = c.attached;
        SignedMessage m;
        build(m, attached, c.cades);
        if (HasFatalFailure()) return;
        const Bytes data = encodedBytes(m);
        Bytes verified;
        if (attached) {
            EXPECT_TRUE(opensslVerifies(data, "rsa", &verified, c.cades ? "-cades" : ""));
        } else {
            writeFile(file("detached.der"), data);
            // A detached signature needs -content with its file name, two arguments more than the
            // single `extra` of opensslVerifies() can carry, so the command is run directly.
            const auto r = runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                       file("detached.der"), "-content", file("content.bin"), "-CAfile",
                                       cert("rsa").certPem, "-out", file("verified.bin")});
            EXPECT_TRUE(r.ok()) << r.err;
            verified = readFileBytes(file("verified.bin"));
        }
        EXPECT_TRUE(verified == shared->payload);

        // Read back whole and incrementally: the same octets.
        SignedMessage back, streamed;
        EXPECT_EQ(readWhole(back, data), static_cast<int>(data.size()));
        EXPECT_EQ(feed(streamed, data, octetByOctet(data.size())).result, static_cast<int>(data.size()));
        EXPECT_EQ(toHex(encodedBytes(back)), toHex(data));
        EXPECT_EQ(toHex(encodedBytes(streamed)), toHex(data));
    }
}

// The content given in pieces to the incremental write of an indefinite
// message; openssl verifies it and the incremental read passes it through.
TEST_F(SignedDataWriting, WrittenIncrementallyVerifiesWithOpenssl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    SignedMessage m;
    // build() leaves the content out but has already hashed the payload into the message digest.
    // The pieces written below must add up to exactly that payload for the signature to hold.
    build(m, false);
    if (HasFatalFailure()) return;
    SignedData &sd = m.content.inner;
    ContentInfo<ASNoctstr> &encap = sd.encapContentInfo;
    encap.contentPresent = true;
    // Every level from the message down to the octet string must be indefinite: its header is
    // written before the length of the content is known, and a definite one would need that
    // length.
    for (ASNobject *o : {static_cast<ASNobject *>(&m), static_cast<ASNobject *>(&m.content),
                         static_cast<ASNobject *>(&sd), static_cast<ASNobject *>(&encap),
                         static_cast<ASNobject *>(&encap.content), static_cast<ASNobject *>(&encap.content.inner)})
        o->flags |= ASN_FLAG_INDEFINITE;
    // 0x24 is an OCTET STRING with the constructed bit. BER allows the indefinite form only for
    // constructed encodings, so the primitive tag 0x04 would not do.
    encap.content.inner.tag = 0x24;
    encap.content.inner.setStreamDelivery(true, -1);

    const Bytes &payload = shared->payload;
    const std::vector<std::size_t> points = rng.splitPoints(payload.size(), 9);
    MemFile out;
    int r = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        MemFile piece(const_cast<std::uint8_t *>(payload.data()) + points[i],
                      static_cast<std::int32_t>(points[i + 1] - points[i]), false);
        // The final piece is announced because the writer cannot tell by itself that the content
        // is complete; certificates and signer infos come after it. With points 0, 4, 9 the flag
        // is false for i = 0 and true for i = 1.
        const bool last = i + 2 == points.size();
        r = m.streamWrite(piece, last, out);
        if (!last) {
            ASSERT_EQ(r, EASN_INCOMPLETE);
        }
    }
    const Bytes data(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
    // The last call answers with the length of the whole message, the octets from earlier calls
    // included.
    EXPECT_EQ(r, static_cast<int>(data.size()));
    EXPECT_EQ(data.at(1), 0x80);
    Bytes verified;
    EXPECT_TRUE(opensslVerifies(data, "rsa", &verified));
    EXPECT_TRUE(verified == payload);

    SignedMessage back;
    back.content.inner.encapContentInfo.content.inner.setStreamDelivery(true, -1);
    MemFile sink;
    EXPECT_EQ(feed(back, data, rng.splitPoints(data.size(), 40), &sink).result, static_cast<int>(data.size()));
    EXPECT_TRUE(Bytes(sink.GetPointer(0), sink.GetPointer(0) + sink.GetSize()) == payload);
    // Compared with the object that was written, so the signer infos must survive both the
    // incremental write and the incremental read.
    EXPECT_EQ(toHex(encodedBytes(back.content.inner.signerInfos)), toHex(encodedBytes(sd.signerInfos)));
}

// ---------------------------------------------------------------- small fixtures

// 06 09 2A864886F70D010701: id-data.
const char kDataType[] = "06092A864886F70D010701";

TEST(ContentInfo, TypeWithoutContent) {
    struct Case {
        const char *name;
        std::string hex;
        int result;  // of both reads; -1: the input's length
        bool present;
    };
    const std::string type = kDataType;
    // The type takes 11 octets, hence 300B when it stands alone. The exact content adds A0 04 04
    // 02 41 42, six more, giving 3011. In the 3013 case the [0] element takes seven octets and a
    // stray 00 fills the eighth, so it is refused. In the last case 05 00 stands where the
    // end-of-contents octets belong.
    const Case cases[] = {
        {"definite, no content", "300B" + type, -1, false},
        {"indefinite, no content", "3080" + type + "0000", -1, false},
        {"definite with content", "3013" + type + "A005040341424300", 0, true},
        {"definite, exact content", "3011" + type + "A00404024142", -1, true},
        {"indefinite with content", "3080" + type + "A0800402414200000000", -1, true},
        {"indefinite, no end after content", "3080" + type + "A08004024142000005000000", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = fromHex(c.hex);
        const int expected = c.result == -1 ? static_cast<int>(data.size()) : c.result;
        ContentInfo<ASNoctstr> whole, streamed;
        EXPECT_EQ(readWhole(whole, data), expected);
        EXPECT_EQ(feed(streamed, data, octetByOctet(data.size())).result, expected);
        // For refused input only the answers are compared; what the objects hold after that,
        // `present` included, is not looked at.
        if (expected <= 0) continue;
        for (ContentInfo<ASNoctstr> *info : {&whole, &streamed}) {
            EXPECT_TRUE(info->contentType == oids::id_data);
            EXPECT_EQ(info->contentPresent, c.present);
            EXPECT_EQ(toHex(encodedBytes(*info)), toHex(data));
        }
    }
}

TEST(ContentInfo, AnyContentHeldAsItsElement) {
    const Bytes data = fromHex("3011" + std::string(kDataType) + "A00404024142");
    ContentInfo<ASNany> info;
    ASSERT_EQ(readWhole(info, data), static_cast<int>(data.size()));
    ASSERT_TRUE(info.contentPresent);
    // The [0] wrapper belongs to ContentInfo, so the ASNany must hold the OCTET STRING inside it
    // and not the wrapper.
    EXPECT_EQ(info.content.inner.tag, 0x04);
    EXPECT_EQ(toHex(encodedBytes(info)), toHex(data));
}

// Empty contents hold no version for the whole read; the stream read takes
// them as complete and starts its count afresh.
TEST(SignedData, EmptyContentsCompleteTheStreamRead) {
    const Bytes data = fromHex("3000");
    SignedData whole, streamed;
    EXPECT_EQ(readWhole(whole, data), 0);
    // The answer 2 is the length of the header 30 00, which is the whole message.
    EXPECT_EQ(feed(streamed, data, {0, data.size()}).result, 2);

    SignedData direct;
    direct.createStreamContext();
    // The 7 is a leftover count set by hand. A call with zero length must answer 1 and clear it,
    // so that it does not run into the next read.
    direct.streamCtx->consumed = 7;
    MemFile none(nullptr, 0, false);
    EXPECT_EQ(direct.streamReadContents(none, 0, nullptr), 1);
    EXPECT_EQ(direct.streamCtx->consumed, 0);
}

TEST(SignedData, IncrementalCallsNeedTheirContext) {
    MemFile none(nullptr, 0, false);
    // No stream context is created here. Both incremental calls must then throw instead of going
    // through the null pointer, and the text must name the failed condition and the source it
    // comes from.
    SignedData sd;
    const std::string sdText =
        orvalis::test::thrownText<VididException>([&] { sd.streamReadContents(none, 5, nullptr); });
    EXPECT_NE(sdText.find("streamCtx != NULL"), std::string::npos) << sdText;
    EXPECT_NE(sdText.find("radodevov/libcms/sgndata"), std::string::npos) << sdText;
    EXPECT_THROW(sd.streamWriteContents(none, true, none), VididException);
    ContentInfo<ASNoctstr> info;
    const std::string infoText =
        orvalis::test::thrownText<VididException>([&] { info.streamReadContents(none, 5, nullptr); });
    EXPECT_NE(infoText.find("streamCtx != NULL"), std::string::npos) << infoText;
    EXPECT_NE(infoText.find("radodevov/libcms/continfo"), std::string::npos) << infoText;
    EXPECT_THROW(info.streamWriteContents(none, true, none), VididException);
}

}  // namespace

TEST(SignedData, EmptyOptionalSetsAreKept) {
    // A set without elements is still an element of two octets, such as A0 00. The test is about
    // telling it from a set that is missing.
    const Bytes version = fromHex("020101"), digests = fromHex("3100"), encap = fromHex("300b06092a864886f70d010701"),
                signers = fromHex("3100"), noCertificates = fromHex("a000"), noCrls = fromHex("a100");
    const struct {
        const char *name;
        std::vector<Bytes> members;
    } cases[] = {
        {"empty certificate set", {version, digests, encap, noCertificates, signers}},
        {"empty CRL set", {version, digests, encap, noCrls, signers}},
        {"both empty", {version, digests, encap, noCertificates, noCrls, signers}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = signedMessage(c.members);
        SignedMessage whole, streamed;
        EXPECT_EQ(readWhole(whole, data), static_cast<int>(data.size()));
        EXPECT_EQ(feed(streamed, data, octetByOctet(data.size())).result, static_cast<int>(data.size()));
        for (SignedMessage *message : {&whole, &streamed}) {
            // The flag follows the element and not the number of items: it is true for A0 00
            // although the list is empty. Without that difference the two octets would be lost
            // when writing back.
            EXPECT_EQ(message->content.inner.certificatesPresent, memberWith(c.members, 0xA0) != nullptr);
            EXPECT_EQ(message->content.inner.crlsPresent, memberWith(c.members, 0xA1) != nullptr);
            EXPECT_EQ(toHex(encodedBytes(*message)), toHex(data));
        }
    }

    // The indefinite form may end right after the encapsulated content.
    const Bytes early = concat({fromHex("3080"), fromHex("06092A864886F70D010702"), fromHex("a0803080"), version, digests,
                                encap, fromHex("000000000000")});
    SignedMessage whole;
    // The six zero octets close three indefinite levels, two for each. A definite message without
    // signer infos is refused, as the order test shows, while this one is taken to its end and
    // leaves an empty list.
    EXPECT_EQ(readWhole(whole, early), static_cast<int>(early.size()));
    EXPECT_EQ(whole.content.inner.signerInfos.GetCount(), 0);
}
