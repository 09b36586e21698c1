// The long and archive forms on the CMS side over signatures made by
// `openssl cms -sign`, with a CRL from `openssl ca -gencrl` and a response
// of `openssl ocsp -index`: what the references and values attributes hold
// is checked by a python3-asn1crypto script against those files, the
// message still verifies with `openssl cms -verify`, and the timestamp
// lists and token replacement keep their orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/ocspresp.h"
#include "libcms/sgndata.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/api/tests/oraclefolder.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvparams.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamporder.h"
#include "src/misc/messagedigests.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::test;

// Checks the CAdES attributes of the first signer of a message: the
// complete references and the values against the certificate, CRL and
// OCSP files given in order, and prints "ok"; `basic` extracts the basic
// response of an OCSP response; `types` lists the unsigned attribute types
// (sorted: a set made here is written in DER order).
constexpr char kOracle[] = R"PY(
import hashlib, sys
from asn1crypto import algos, cms, core, crl, ocsp, x509

class OtherHashAlgAndValue(core.Sequence):
    _fields = [('hashAlgorithm', algos.DigestAlgorithm), ('hashValue', core.OctetString)]
class OtherHash(core.Choice):
    _alternatives = [('sha1Hash', core.OctetString), ('otherHash', OtherHashAlgAndValue)]
class OtherCertID(core.Sequence):
    _fields = [('otherCertHash', OtherHash), ('issuerSerial', core.Any, {'optional': True})]
class CompleteCertificateRefs(core.SequenceOf):
    _child_spec = OtherCertID
class CrlIdentifier(core.Sequence):
    _fields = [('crlissuer', x509.Name), ('crlIssuedTime', core.UTCTime), ('crlNumber', core.Integer, {'optional': True})]
class CrlValidatedID(core.Sequence):
    _fields = [('crlHash', OtherHash), ('crlIdentifier', CrlIdentifier, {'optional': True})]
class CrlValidatedIDs(core.SequenceOf):
    _child_spec = CrlValidatedID
class CRLListID(core.Sequence):
    _fields = [('crls', CrlValidatedIDs)]
class OcspIdentifier(core.Sequence):
    _fields = [('ocspResponderID', ocsp.ResponderId), ('producedAt', core.GeneralizedTime)]
class OcspResponsesID(core.Sequence):
    _fields = [('ocspIdentifier', OcspIdentifier), ('ocspRepHash', OtherHash, {'optional': True})]
class OcspResponsesIDs(core.SequenceOf):
    _child_spec = OcspResponsesID
class OcspListID(core.Sequence):
    _fields = [('ocspResponses', OcspResponsesIDs)]
class CrlOcspRef(core.Sequence):
    _fields = [('crlids', CRLListID, {'explicit': 0, 'optional': True}),
               ('ocspids', OcspListID, {'explicit': 1, 'optional': True})]
class CompleteRevocationRefs(core.SequenceOf):
    _child_spec = CrlOcspRef
class Certificates(core.SequenceOf):
    _child_spec = x509.Certificate
class Crls(core.SequenceOf):
    _child_spec = crl.CertificateList
class BasicResponses(core.SequenceOf):
    _child_spec = ocsp.BasicOCSPResponse
class RevocationValues(core.Sequence):
    _fields = [('crlVals', Crls, {'explicit': 0, 'optional': True}),
               ('ocspVals', BasicResponses, {'explicit': 1, 'optional': True})]

def signer(path):
    return cms.ContentInfo.load(open(path, 'rb').read())['content']['signer_infos'][0]

def value(si, oid, kind):
    found = [a for a in si['unsigned_attrs'] if a['type'].dotted == oid]
    assert len(found) == 1, oid
    assert len(found[0]['values']) == 1, oid
    return kind.load(found[0]['values'][0].dump())

def check_hash(h, der):
    assert h.name == 'otherHash', h.name
    assert h.chosen['hashAlgorithm']['algorithm'].native == 'sha256'
    assert h.chosen['hashValue'].native == hashlib.sha256(der).digest()

def check(path, certs, crls, responses):
    si = signer(path)
    certs = [open(c, 'rb').read() for c in certs]
    crls = [open(c, 'rb').read() for c in crls]
    responses = [open(r, 'rb').read() for r in responses]
    refs = value(si, '1.2.840.113549.1.9.16.2.21', CompleteCertificateRefs)
    assert len(refs) == len(certs)
    for ref, der in zip(refs, certs):
        check_hash(ref['otherCertHash'], der)
        assert isinstance(ref['issuerSerial'], core.Void)
    # A list: slices of an unparsed SequenceOf hand out raw children.
    rev = list(value(si, '1.2.840.113549.1.9.16.2.22', CompleteRevocationRefs))
    assert len(rev) == len(crls) + len(responses)
    for ref in rev:
        assert not isinstance(ref['crlids'], core.Void) and not isinstance(ref['ocspids'], core.Void), ref.dump().hex()
    for ref, der in zip(rev[:len(crls)], crls):
        assert len(ref['ocspids']['ocspResponses']) == 0
        [item] = list(ref['crlids']['crls'])
        check_hash(item['crlHash'], der)
        tbs = crl.CertificateList.load(der)['tbs_cert_list']
        assert item['crlIdentifier']['crlissuer'].dump() == tbs['issuer'].dump()
        assert item['crlIdentifier']['crlIssuedTime'].contents == tbs['this_update'].chosen.contents
        assert isinstance(item['crlIdentifier']['crlNumber'], core.Void)
    for ref, der in zip(rev[len(crls):], responses):
        assert len(ref['crlids']['crls']) == 0
        [item] = list(ref['ocspids']['ocspResponses'])
        tbs = ocsp.BasicOCSPResponse.load(der)['tbs_response_data']
        assert item['ocspIdentifier']['ocspResponderID'].dump() == tbs['responder_id'].dump()
        assert item['ocspIdentifier']['producedAt'].native == tbs['produced_at'].native
        check_hash(item['ocspRepHash'], der)
    values = value(si, '1.2.840.113549.1.9.16.2.23', Certificates)
    assert [c.dump() for c in values] == certs
    revocation = value(si, '1.2.840.113549.1.9.16.2.24', RevocationValues)
    assert [c.dump() for c in revocation['crlVals']] == crls
    assert [r.dump() for r in revocation['ocspVals']] == responses
    print('ok')

# The certificates in descending order of their encodings (not DER order).
def shuffle(source, target):
    der = open(source, 'rb').read()
    member = cms.ContentInfo.load(der)['content']['certificates']
    elements = [c.dump() for c in member]
    old = member.dump()
    new = old[:len(old) - sum(map(len, elements))] + b''.join(sorted(elements, reverse=True))
    assert new != old and der.count(old) == 1
    open(target, 'wb').write(der.replace(old, new))

command = sys.argv[1]
if command == 'shuffle':
    shuffle(sys.argv[2], sys.argv[3])
elif command == 'check':
    check(sys.argv[2], [a for a in sys.argv[3].split(',') if a], [a for a in sys.argv[4].split(',') if a],
          [a for a in sys.argv[5].split(',') if a])
elif command == 'basic':
    response = ocsp.OCSPResponse.load(open(sys.argv[2], 'rb').read())
    open(sys.argv[3], 'wb').write(response['response_bytes']['response'].parsed.dump())
elif command == 'types':
    print(' '.join(sorted(a['type'].dotted for a in signer(sys.argv[2])['unsigned_attrs'])))
elif command == 'certificates':
    sd = cms.ContentInfo.load(open(sys.argv[2], 'rb').read())['content']
    print('|'.join(c.chosen['tbs_certificate']['subject'].native['common_name'] for c in sd['certificates']))
)PY";

// Splits the oracle's '|' separated names. The last name has no separator after it, so find()
// gives npos and min() turns that into the text's size. For "Ewa Lis|Forms CA" the first end is 7
// and the next start 8, then the end is 16 and the start 17 stops the loop. An empty text gives an
// empty vector, which is what a message without certificates needs.
std::vector<std::string> subjects(const std::string &text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('|', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The keys, certificates, CRL, OCSP response and signed messages are made once per suite in one
// folder, and the tests only read these shared inputs. What a test writes goes under other names,
// such as xl_*.der or verified.txt. The helpers are static because SetUpTestSuite runs before a
// fixture object exists.
class CadesForms : public OracleFolderSuite {
protected:
    // The steps build on each other: the CA signs the certificates, the CRL and the OCSP response,
    // the OCSP request names the user's certificate, and the messages are signed last with the
    // user's key.
    static void SetUpTestSuite() {
        makeFolder(kOracle);
        // The one CA key issues the certificates and also signs the CRL and the OCSP response, so
        // a single -CAfile is enough for the verifications of the messages.
        run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out",
             file("ca.pem"), "-subj", "/CN=Forms CA", "-days", "30", "-addext", "basicConstraints=critical,CA:true"});
        issue("user", "/CN=Ewa Lis", "0x31");
        issue("tsa", "/CN=Forms TSA", "0x32", "extendedKeyUsage=critical,timeStamping\n");
        issue("other", "/CN=Adam Kot", "0x33");
        // The PEM files serve the openssl commands. The DER copies are what readDer() parses and
        // what the oracle script hashes, so both sides work on the same octets.
        for (const char *name : {"ca", "user", "tsa", "other"})
            run({"openssl", "x509", "-in", file(std::string(name) + ".pem"), "-outform", "DER", "-out",
                 file(std::string(name) + ".der")});
        // The database of `openssl ca` has to exist even when it is empty. With no entries the CRL
        // lists no revoked certificate, which is enough here because the tests compare hashes,
        // names and times and not the status of a certificate.
        writeFile(dir->file("index.txt"), std::string());
        // The number file is read as hexadecimal and gives the CRL its number. The oracle still
        // expects the CRL reference to leave the optional crlNumber out and to identify the CRL by
        // its issuer, its time and its hash.
        writeFile(dir->file("crlnumber"), std::string("01\n"));
        writeFile(dir->file("ca.cnf"), "[ ca ]\ndefault_ca = d\n[ d ]\ndatabase = " + file("index.txt") +
                                           "\ncrlnumber = " + file("crlnumber") +
                                           "\ndefault_md = sha256\ndefault_crl_days = 7\ncertificate = " +
                                           file("ca.pem") + "\nprivate_key = " + file("ca.key") + "\n");
        run({"openssl", "ca", "-config", file("ca.cnf"), "-gencrl", "-out", file("crl.pem")});
        run({"openssl", "crl", "-in", file("crl.pem"), "-outform", "DER", "-out", file("crl.der")});
        // With -reqout and no responder address the request is only written to a file, so no
        // network is used here.
        run({"openssl", "ocsp", "-issuer", file("ca.pem"), "-cert", file("user.pem"), "-no_nonce", "-reqout",
             file("ocsp.req")});
        // The responder also works offline: it reads the request file, looks the certificate up in
        // the index and writes the response, signed with the CA's own key.
        run({"openssl", "ocsp", "-index", file("index.txt"), "-rsigner", file("ca.pem"), "-rkey", file("ca.key"),
             "-CA", file("ca.pem"), "-reqin", file("ocsp.req"), "-respout", file("ocsp.resp")});
        // What `openssl ocsp` writes is an OCSPResponse wrapper. The attributes hold and hash the
        // BasicOCSPResponse inside it, so that inner encoding is cut out for readDer() and for the
        // comparison.
        oracle({"basic", file("ocsp.resp"), file("basic.der")});
        // The text has a letter outside ASCII and ends in a bare newline, so a change of encoding
        // or of line ends on the way through a message would show when verified.txt is compared
        // with it.
        writeFile(dir->file("content.txt"), std::string("Protokół odbioru\n"));
        // Without certificates, and with the chain in the order openssl gives.
        sign("nocerts.der", {"-nocerts"});
        // The chain file carries an unrelated certificate and the CA's. With -certfile they join
        // the signer's certificate in chain.der. With -nocerts added, only the signer's is left
        // out, which gives the case where a certificate set exists but lacks the signer.
        writeFile(dir->file("chain.pem"), readText("other.pem") + readText("ca.pem"));
        sign("chain.der", {"-certfile", file("chain.pem")});
        sign("chainnouser.der", {"-nocerts", "-certfile", file("chain.pem")});
        // The script puts the certificates in descending order of their encodings, the reverse of
        // DER order. If the code sorted a received set again when encoding it, this message would
        // show the change, while one already in DER order would hide it.
        oracle({"shuffle", file("chainnouser.der"), file("shuffled.der")});
    }
    // Makes name.key, name.csr and name.pem, and sign() relies on these names. The extensions
    // argument replaces the default text as a whole, so the timestamp certificate gets the
    // extended key usage without basicConstraints. That usage must be critical and the only one,
    // or OpenSSL rejects the certificate for timestamping.
    static void issue(const std::string &name, const std::string &subject, const std::string &serial,
                      const std::string &extensions = "basicConstraints=CA:false\n") {
        run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", file(name + ".key"), "-out",
             file(name + ".csr"), "-subj", subject});
        writeFile(dir->file(name + ".ext"), extensions);
        run({"openssl", "x509", "-req", "-in", file(name + ".csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
             "-set_serial", serial, "-days", "30", "-extfile", file(name + ".ext"), "-out", file(name + ".pem")});
    }
    // Signs content.txt with the user's key. -nodetach keeps the content inside the message, so
    // the tests can hash encapContentInfo and verify without a separate file, and -binary stops
    // the conversion of line ends. The extra arguments are appended and decide which certificates
    // go in.
    static void sign(const std::string &name, std::vector<std::string> extra) {
        std::vector<std::string> argv = {"openssl", "cms", "-sign", "-cades", "-binary", "-nodetach", "-md",
                                         "sha256", "-in", file("content.txt"), "-signer", file("user.pem"),
                                         "-inkey", file("user.key"), "-outform", "DER", "-out", file(name)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        run(argv);
    }

    // The function returns a value, so a failed read can only be recorded with EXPECT and the
    // object is returned all the same. A length above zero from readFrom() counts as success.
    template <class T>
    static std::shared_ptr<T> readDer(const std::string &name) {
        auto object = std::make_shared<T>();
        const Bytes der = readFileBytes(dir->file(name));
        EXPECT_GT(object->readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << name;
        return object;
    }
    // Reads like readDer() but gives sole ownership, which fill() hands over to
    // items.userCertificate.
    static std::unique_ptr<SignedCertificate> certificate(const std::string &name) {
        auto object = std::make_unique<SignedCertificate>();
        const Bytes der = readFileBytes(dir->file(name));
        EXPECT_GT(object->readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << name;
        return object;
    }

    // Owns the decoded message. SignaturePropertiesPkcs7 is given pointers into it and changes it
    // in place, so a Message is declared before the properties that work on it and must outlive
    // them. signer() takes the head of the list without a check and needs a loaded message with at
    // least one signer.
    struct Message {
        ContentInfo<SignedData> contentInfo;
        SignedData &signedData() { return contentInfo.content.inner; }
        SignerInfo &signer() { return *signedData().signerInfos.GetHead(); }
        void write(const std::string &name) {
            Bytes der;
            ASSERT_GT(contentInfo.encode(der), 0);
            writeFile(dir->file(name), der);
        }
    };
    static void load(const std::string &name, Message &m) {
        ASSERT_GT(m.contentInfo.readFrom(readFileBytes(dir->file(name)), 0), 0) << name;
    }

    // The signature's certificates and revocation data, then the timestamps'.
    static void fill(ItemsToArchive &items) {
        items.userCertificate = certificate("user.der");
        items.values.addCertificate(readDer<SignedCertificate>("user.der"));
        items.values.addCertificate(readDer<SignedCertificate>("ca.der"));
        items.values.addCrl(readDer<SignedCertRevList>("crl.der"));
        items.values.addOcspResponse(readDer<BasicOCSPResponse>("basic.der"));
        items.timestampValues.addCertificate(readDer<SignedCertificate>("tsa.der"));
    }
};

// Runs both steps over four certificate layouts: no set at all, a set with the signer, a set
// without the signer, and a set without the signer that is not in DER order. Each result is read
// back by the script, which shares no code with the engine, and then verified by OpenSSL.
TEST_F(CadesForms, ReferencesAndValuesHoldTheValidationDataAndTheMessageStillVerifies) {
    struct Case {
        const char *message;
        bool signerAdded;  // to SignedData.certificates
    };
    for (const Case &c : {Case{"nocerts.der", true}, Case{"chain.der", false}, Case{"chainnouser.der", true},
                          Case{"shuffled.der", true}}) {
        ORVctx ctx;
        Message m;
        load(c.message, m);
        // The names are read from the file before anything is changed and give the order that the
        // held certificates must keep.
        const std::string before = oracle({"certificates", file(c.message)});
        SignaturePropertiesPkcs7 properties(&ctx, &m.signedData(), &m.signer(), false, true);
        ItemsToArchive items;
        fill(items);
        // The references come first and raise the form to SIGF_C. The values are then added on top
        // and raise it to SIGF_X_LONG.
        properties.addValidationRefs(items);
        EXPECT_EQ(properties.form, SIGF_C);
        properties.addValidationValues(items);
        EXPECT_EQ(properties.form, SIGF_X_LONG);
        const std::string out = std::string("xl_") + c.message;
        m.write(out);

        // The files are joined with commas in the order of the expected references. Here that
        // means three certificate references and two revocation references, the first holding the
        // CRL with an empty OCSP list and the second the OCSP response with an empty CRL list.
        EXPECT_EQ(oracle({"check", file(out), file("user.der") + "," + file("ca.der") + "," + file("tsa.der"),
                          file("crl.der"), file("basic.der")}),
                  "ok")
            << c.message;
        // The script sorts the types, so this shows which attributes exist and that none is
        // doubled, but not where they stand.
        EXPECT_EQ(oracle({"types", file(out)}),
                  "1.2.840.113549.1.9.16.2.21 1.2.840.113549.1.9.16.2.22 1.2.840.113549.1.9.16.2.23 "
                  "1.2.840.113549.1.9.16.2.24")
            << c.message;
        // The signer's certificate is put in when missing; a held set keeps its order.
        std::vector<std::string> after = subjects(oracle({"certificates", file(out)}));
        const auto signer = std::find(after.begin(), after.end(), "Ewa Lis");
        ASSERT_NE(signer, after.end()) << c.message;
        // An added certificate is taken out wherever it landed, and the rest must equal the former
        // list. For chain.der nothing is taken out, so a second copy of the signer's certificate
        // would fail the comparison.
        if (c.signerAdded) after.erase(signer);
        EXPECT_EQ(after, subjects(before)) << c.message;
        // Unsigned attributes and the certificate set are outside the signature. The verification
        // therefore shows that the signed attributes and the content survived decoding and
        // encoding unchanged.
        run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", file(out), "-CAfile", file("ca.pem"),
             "-certfile", file("user.pem"), "-out", file("verified.txt")});
        EXPECT_EQ(readText("verified.txt"), readText("content.txt"));
    }
}

// Calls the two steps with nothing collected. The references accept that, but the values do not:
// they want items.userCertificate, even though chain.der already carries the signer's certificate
// in its own set.
TEST_F(CadesForms, EmptyValidationDataGivesEmptyListsAndTheValuesNeedTheSignersCertificate) {
    ORVctx ctx;
    Message m;
    load("chain.der", m);
    SignaturePropertiesPkcs7 properties(&ctx, &m.signedData(), &m.signer(), false, true);
    ItemsToArchive items;
    properties.addValidationRefs(items);
    EXPECT_EQ(properties.form, SIGF_C);
    m.write("empty_refs.der");
    EXPECT_EQ(oracle({"types", file("empty_refs.der")}), "1.2.840.113549.1.9.16.2.21 1.2.840.113549.1.9.16.2.22");
    // Both attributes hold an empty SEQUENCE OF.
    int count = 0;
    // GetNext() returns the current element and moves pos on, and pos is null after the last one,
    // which ends the loop.
    for (ListPosition pos = m.signer().unsignedAttrs.GetHeadPosition(); pos;) {
        Attribute *a = m.signer().unsignedAttrs.GetNext(pos);
        Bytes value;
        ASSERT_GT(a->attrValues.GetHead()->encode(value), 0);
        // 30 is the SEQUENCE tag and 00 the length, so the attribute is present with an empty list
        // instead of being left out.
        EXPECT_EQ(toHex(value), "3000");
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_THROW(properties.addValidationValues(items), VididException);
}

// The inputs need a digest of the encapsulated content that was computed beforehand. Two refusals
// are told apart: without any digests the call throws VididException, and with a list that lacks
// the asked algorithm it throws OrvApiException.
TEST_F(CadesForms, ArchiveInputsNeedTheMessageDigestOfTheAlgorithm) {
    ORVctx ctx;
    Message m;
    load("chain.der", m);
    SMIMEctx smime(false, &ctx.report);
    {
        SignaturePropertiesPkcs7 properties(&ctx, &m.signedData(), &m.signer(), false, true);
        std::vector<Bytes> out;
        EXPECT_THROW(properties.computeArchiveTimeStampInputs(nullptr, 3, out), VididException);
    }
    SignaturePropertiesPkcs7 properties(&ctx, &smime, &m.signedData(), &m.signer(), false, true);
    MessageDigestCtxList digests;
    // Feeds the content into a digest of algorithm 3 and lends the list to the properties by
    // pointer, so it has to live as long as they are used. The two calls below both work from this
    // one digest, so computing the inputs must not use it up.
    digests.add(3)->updateFrom(m.signedData().encapContentInfo);
    properties.mdWithECIFromSmimeCtx = &digests;

    std::vector<Bytes> byDefault, second;
    properties.computeArchiveTimeStampInputs(nullptr, 3, byDefault);
    // The function gives five candidate inputs instead of one, and addArchiveForm() has its token
    // made over the first. The order of the candidates therefore decides what is timestamped.
    ASSERT_EQ(byDefault.size(), 5u);
    // Option 33 at 2 changes the order only: the input that was third by default moves to the
    // front and the former first becomes second. Comparing by position against the default result
    // shows this without fixing any digest value in the test.
    ASSERT_EQ(ctx.cfgManager.setOption(33, 2, true), 1);
    properties.computeArchiveTimeStampInputs(nullptr, 3, second);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0], byDefault[2]);
    EXPECT_EQ(second[1], byDefault[0]);

    std::vector<Bytes> none;
    try {
        properties.computeArchiveTimeStampInputs(nullptr, 4, none);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_WRK_MODE);
    }
    // The refusal must come before anything is appended, so a caller that catches the exception
    // does not find a partial list.
    EXPECT_TRUE(none.empty());
}

// Fills only the time and the serial number, the two fields the list order depends on. All tokens
// share one minute and differ in the second, so a pair such as {3, 2} reads as second 3, serial 2.
std::shared_ptr<TimeStampToken> token(int second, std::uint64_t serial) {
    auto t = std::make_shared<TimeStampToken>();
    t->info.genTime.setTime(2026, 12, 28, 10, 0, second);
    t->info.serialNumber.setUint64(serial);
    return t;
}

TEST(TimeStampLists, LatestFirstThenBySerialAndAHeldSerialIsDropped) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, std::uint64_t>> added;  // second, serial
        std::vector<std::uint64_t> serials;                // afterwards
    };
    // In the first case the seconds 3, 2, 1 give the serials 2, 3, 1. In the second, 300 comes
    // after 9, which holds for numbers but not for a comparison of text or of leading octets. In
    // the third, the later token with serial 7 is dropped, as the one from second 1 is already
    // held. If it took that place, the result would be 7, 8.
    const Case cases[] = {
        {"later first", {{1, 1}, {3, 2}, {2, 3}}, {2, 3, 1}},
        {"same time by serial", {{5, 9}, {5, 4}, {5, 300}}, {4, 9, 300}},
        {"serial held", {{1, 7}, {4, 7}, {2, 8}}, {8, 7}},
        {"one token", {{1, 1}}, {1}},
    };
    for (const Case &c : cases) {
        std::vector<std::shared_ptr<TimeStampToken>> signatureList;
        TimeStampTokenList archiveList;
        // Both overloads, for the vector and for the list type, get the same input and must agree.
        // Each gets a token object of its own, so no state is shared between the two lists.
        for (const auto &[second, serial] : c.added) {
            addTimeStampToList(signatureList, token(second, serial));
            addTimeStampToList(archiveList, token(second, serial));
        }
        std::vector<std::uint64_t> fromVector, fromList;
        for (auto &t : signatureList) fromVector.push_back(t->info.serialNumber.toUint64());
        for (auto &t : archiveList) fromList.push_back(t->info.serialNumber.toUint64());
        EXPECT_EQ(fromVector, c.serials) << c.name;
        EXPECT_EQ(fromList, c.serials) << c.name;
    }
    // Two stored tokens of one time and serial (as an analysis may keep them).
    TimeStampTokenList stored{token(1, 5), token(1, 5)};
    try {
        addTimeStampToList(stored, token(2, 6));
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_ORV_MSG);
    }
}

// A signature with two signature timestamps between attributes of unknown
// types: the one replaced keeps its place, the others their octets.
TEST_F(CadesForms, AReplacedTokenTakesTheOldOnesPlace) {
    ORVctx ctx;
    Message m;
    load("chain.der", m);
    std::vector<std::unique_ptr<ContentInfo<SignedData>>> tokens;
    // The authority numbers its tokens from this file and advances it with each reply. Both tokens
    // are made over the same content, so their serial numbers tell them apart.
    writeFile(dir->file("tsaserial"), std::string("05\n"));
    writeFile(dir->file("tsa.cnf"), "[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = " + file("tsaserial") +
                                        "\nsigner_cert = " + file("tsa.pem") + "\nsigner_key = " + file("tsa.key") +
                                        "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\n"
                                        "ess_cert_id_alg = sha1\n");
    for (int i = 0; i < 2; ++i) {
        const std::string name = "sts" + std::to_string(i);
        run({"openssl", "ts", "-query", "-data", file("content.txt"), "-sha256", "-cert", "-out", file(name + ".tsq")});
        // -token_out writes the bare token and not the whole timestamp response. The token is a
        // ContentInfo with SignedData, so the same reader as for messages can take it.
        run({"openssl", "ts", "-reply", "-config", file("tsa.cnf"), "-queryfile", file(name + ".tsq"), "-token_out",
             "-out", file(name + ".tsr")});
        tokens.push_back(std::make_unique<ContentInfo<SignedData>>());
        ASSERT_GT(tokens.back()->readFrom(readFileBytes(dir->file(name + ".tsr")), 0), 0);
    }
    ASNsetList<Attribute> &attributes = m.signer().unsignedAttrs;
    ASNobjectId other1, other2;
    // The first attribute has the greater identifier, so the list built below is not in DER order:
    // sorting would put 1.2.3.4.4 ahead of 1.2.3.4.5. This makes a lost position visible.
    ASSERT_GT(other1.set("1.2.3.4.5"), 0);
    ASSERT_GT(other2.set("1.2.3.4.4"), 0);
    ASNinteger marker;
    marker.setUint64(1);
    // Built in this order and then held as if received.
    for (ASNobject *value : {static_cast<ASNobject *>(&marker), static_cast<ASNobject *>(tokens[0].get()),
                             static_cast<ASNobject *>(&marker), static_cast<ASNobject *>(tokens[1].get())}) {
        auto a = std::make_unique<Attribute>();
        // The marker value is used twice. The list is still empty at its first use, which selects
        // other1, and no longer empty at the second, which selects other2. The result is other1,
        // token 0, other2, token 1.
        a->attrType = value == &marker ? (attributes.GetCount() == 0 ? other1 : other2) : oids::id_aa_timeStampToken;
        ASSERT_TRUE(a->addValue(*value));
        attributes.AddTail(a.release());
    }
    // A set made by hand is written in DER order. With asRead on, it keeps the order of insertion,
    // which the indexes 0 to 3 below depend on.
    attributes.asRead = true;
    m.signer().unsignedAttrsPresent = true;
    m.write("two_sts.der");
    // The message is written and decoded again, so the replacement works on attributes that were
    // parsed from octets, as in a received message.
    Message received;
    load("two_sts.der", received);

    // Gives the encoding of each attribute as hex text in list order, so one comparison covers the
    // content and the place of all attributes.
    auto encodings = [](ASNsetList<Attribute> &set) {
        std::vector<std::string> out;
        for (ListPosition pos = set.GetHeadPosition(); pos;) {
            Bytes der;
            EXPECT_GT(set.GetNext(pos)->encode(der), 0);
            out.push_back(toHex(der));
        }
        return out;
    };
    const std::vector<std::string> before = encodings(received.signer().unsignedAttrs);
    SignaturePropertiesPkcs7 properties(&ctx, &received.signedData(), &received.signer(), false, true);

    // The second token, updated: its signer gains an unsigned attribute.
    auto updated = std::make_shared<TimeStampToken>();
    ASNany any;
    ASSERT_GT(any.readFrom(readFileBytes(dir->file("sts1.tsr")), 0), 0);
    ASSERT_EQ(readTimeStampToken(any, *updated), 1);
    SignerInfo &tokenSigner = *updated->token.content.inner.signerInfos.GetHead();
    // The added unsigned attribute changes the token's encoding but not the timestamp information
    // or the signature in it. It is still the same token for the lookup, while its octets differ
    // from those held in the message.
    appendAttribute(tokenSigner.unsignedAttrs, other1, marker);
    tokenSigner.unsignedAttrsPresent = true;

    properties.replaceTimeStampToken(updated.get(), SIGTS_ARCHIVE);  // another kind: nothing
    EXPECT_EQ(encodings(received.signer().unsignedAttrs), before);
    properties.replaceTimeStampToken(updated.get(), SIGTS_SIGNATURE);
    const std::vector<std::string> after = encodings(received.signer().unsignedAttrs);
    // Still four attributes: the new token went into the old one's place and was not appended
    // beside it.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(after[3], before[3]);
    // An attribute built independently from the updated token must match octet for octet, so the
    // replaced one holds exactly this token as its single value under the same type.
    Attribute replacement;
    replacement.attrType = oids::id_aa_timeStampToken;
    ASSERT_TRUE(replacement.addValue(updated->token));
    Bytes expected;
    ASSERT_GT(replacement.encode(expected), 0);
    EXPECT_EQ(after[3], toHex(expected));
}

// Archive timestamps from an `openssl ts -reply` authority on loopback.
class ArchiveForm : public CadesForms {
protected:
    // This static function hides the one of the base class and the test framework calls only this
    // one, so the base must be called by hand. The suite then has its own folder and CA besides
    // the authority's.
    static void SetUpTestSuite() {
        CadesForms::SetUpTestSuite();
        peers = new TsaPeers;
    }
    static void TearDownTestSuite() {
        delete peers;
        peers = nullptr;
        CadesForms::TearDownTestSuite();
    }
    // A context whose profile names the authority at `path`.
    static void configure(ORVctx &ctx, const std::string &path) {
        // The proxy settings of the system are turned off so that requests go straight to the
        // loopback address. The manager gets its context before the profile is set, and the
        // network manager starts once the profile names the server. No key is loaded into this
        // context, and the option for signing requests is set to 0.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        profile->setUseSystemProxySettings(false);
        ServerEntry entry;
        entry.name = "tsa";
        entry.type = 3;
        entry.url = peers->url(path);
        profile->servers[1] = entry;
        ctx.cfgManager.setContext(&ctx);
        ASSERT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ctx.netManager.init(&ctx);
        ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    }
    static std::string report(ORVctx &ctx) {
        MemFile &buffer = ctx.reportBuffer;
        // Copies by the buffer's size and does not count on a terminating zero. An empty buffer
        // gives an empty string without asking for its pointer.
        return buffer.GetSize() > 0
                   ? std::string(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize())
                   : std::string();
    }
    static TsaPeers *peers;
};

TsaPeers *ArchiveForm::peers = nullptr;

TEST_F(ArchiveForm, TheTokenCoversTheFirstInputAndTheMessageStillVerifies) {
    // The authority has a CA of its own, different from the one that issued the signer. The check
    // is installed for the whole process by pointer to this local object, so it is taken out again
    // once the token has been added.
    OpensslTokenCheck check(peers->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    ORVctx ctx;
    configure(ctx, "/ts");
    Message m;
    load("shuffled.der", m);
    SMIMEctx smime(false, &ctx.report);
    SignaturePropertiesPkcs7 properties(&ctx, &smime, &m.signedData(), &m.signer(), false, true);
    MessageDigestCtxList digests;
    digests.add(3)->updateFrom(m.signedData().encapContentInfo);
    properties.mdWithECIFromSmimeCtx = &digests;
    std::vector<Bytes> inputs;
    // Computed before the archive form is added, while the signer is still in the state the token
    // is going to cover. The first input is later given to OpenSSL as the expected digest.
    properties.computeArchiveTimeStampInputs(nullptr, 3, inputs);

    properties.addArchiveForm(nullptr);
    setTimeStampSignatureCheck(nullptr);
    EXPECT_EQ(properties.form, SIGF_A);
    // The new token is held in the attribute only. The properties' own list of archive timestamps
    // is not refreshed by adding the form, so the attribute is looked up directly.
    EXPECT_TRUE(properties.getArchiveTimeStamps().empty());
    Attribute *added = findAttribute(m.signer().unsignedAttrs, oids::id_aa_ets_archiveTimestampV2);
    ASSERT_NE(added, nullptr) << report(ctx);
    ASSERT_EQ(added->attrValues.GetCount(), 1);
    Bytes token;
    ASSERT_GT(added->attrValues.GetHead()->encode(token), 0);
    writeFile(dir->file("ats.tsr"), token);
    // -token_in reads a bare token, -digest gives the value it must cover, and -untrusted supplies
    // the authority's certificate for the path. The verdict is searched for in both output
    // streams.
    const CommandResult verified =
        runCommand({"openssl", "ts", "-verify", "-token_in", "-in", file("ats.tsr"), "-digest", toHex(inputs[0]),
                    "-CAfile", peers->file("ca.pem"), "-untrusted", peers->file("tsa.pem")});
    EXPECT_NE((verified.out + verified.err).find("Verification: OK"), std::string::npos) << verified.out << verified.err;
    // The archive token is an unsigned attribute, so the signature must verify as before and give
    // the same content.
    m.write("archived.der");
    run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", file("archived.der"), "-CAfile",
         file("ca.pem"), "-certfile", file("user.pem"), "-out", file("verified.txt")});
    EXPECT_EQ(readText("verified.txt"), readText("content.txt"));
}

TEST_F(ArchiveForm, AFailingAuthorityLeavesTheSignatureUnchanged) {
    ORVctx ctx;
    // The only configured server is one whose path answers with a failure, so there is no other
    // server to turn to.
    configure(ctx, "/status/500");
    Message m;
    load("chain.der", m);
    SMIMEctx smime(false, &ctx.report);
    SignaturePropertiesPkcs7 properties(&ctx, &smime, &m.signedData(), &m.signer(), false, true);
    MessageDigestCtxList digests;
    digests.add(3)->updateFrom(m.signedData().encapContentInfo);
    properties.mdWithECIFromSmimeCtx = &digests;
    // The whole message is encoded before and after the failed attempt. Equal octets show that
    // neither an empty attribute nor a changed order is left behind.
    Bytes before;
    ASSERT_GT(m.contentInfo.encode(before), 0);
    try {
        properties.addArchiveForm(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_TS_ALL_SERVERS_FAIL) << report(ctx);
    }
    Bytes after;
    ASSERT_GT(m.contentInfo.encode(after), 0);
    EXPECT_EQ(after, before);
    EXPECT_NE(properties.form, SIGF_A);
}

}  // namespace
