// Archive-timestamp inputs over signatures made by `openssl cms -sign`,
// checked against a script that recomputes them from the DER with
// python3-asn1crypto, and against the imprints of `openssl ts -reply`
// tokens made over them: a second archive timestamp leaves the first one's
// input as it was, also when the received certificate set or the unsigned
// attributes are not in DER order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/tspinfo.h"
#include "src/api/tests/oraclefolder.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/archiveinputs.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::test;

// Variant 1 recomputed from the DER: the encapsulated content info, the
// certificates and crls members, the signer's fields and its unsigned
// attributes as they stand in the file, less the archive timestamps
// generated at the reference token's time or later.
constexpr char kOracle[] = R"PY(
import hashlib, re, subprocess, sys
from asn1crypto import cms, core, tsp

ATS = ('1.2.840.113549.1.9.16.2.27', '1.2.840.113549.1.9.16.2.48')

def load(path):
    return cms.ContentInfo.load(open(path, 'rb').read())

def order(token_der):
    info = cms.ContentInfo.load(token_der)['content']['encap_content_info']['content'].parsed
    return (info['gen_time'].native, info['serial_number'].native)

def header(tag, length):
    if length < 0x80:
        return bytes([tag, length])
    octets = length.to_bytes((length.bit_length() + 7) // 8, 'big')
    return bytes([tag, 0x80 | len(octets)]) + octets

def v1(path, reference=None):
    sd = load(path)['content']
    si = sd['signer_infos'][0]
    data = sd['encap_content_info'].dump()
    for name in ('certificates', 'crls'):
        if sd[name].contents is not None:
            data += sd[name].dump()
    for name in ('version', 'sid', 'digest_algorithm', 'signed_attrs', 'signature_algorithm', 'signature'):
        if si[name].contents is not None:
            data += si[name].dump()
    unsigned = si['unsigned_attrs']
    if unsigned.contents is not None:
        if reference is None:
            data += unsigned.dump()
        else:
            cutoff = order(open(reference, 'rb').read())
            kept = b''
            for attribute in unsigned:
                if attribute['type'].dotted in ATS and order(attribute['values'][0].dump()) >= cutoff:
                    continue
                kept += attribute.dump()
            if kept:
                data += header(0xA1, len(kept)) + kept
    return hashlib.sha256(data).hexdigest()

def imprint(token):
    text = subprocess.run(['openssl', 'ts', '-reply', '-in', token, '-token_in', '-text'],
                          capture_output=True, check=True, text=True).stdout
    block = text.split('Message data:')[1].split('Serial number:')[0]
    return ''.join(''.join(re.findall(r'\b[0-9a-f]{2}\b', line.split(' - ', 1)[1][:48]))
                   for line in block.splitlines() if ' - ' in line)

def der_sorted(elements):
    return elements == sorted(elements, key=lambda e: e + b'\0' * (max(map(len, elements)) - len(e)))

def shuffle(source, target):
    der = open(source, 'rb').read()
    member = load(source)['content']['certificates']
    elements = [c.dump() for c in member]
    reordered = sorted(elements, reverse=True)
    assert len(elements) >= 2 and not der_sorted(reordered)
    old = member.dump()
    new = old[:len(old) - sum(map(len, elements))] + b''.join(reordered)
    assert der.count(old) == 1
    open(target, 'wb').write(der.replace(old, new))

def attribute(oid, text):
    values = core.UTF8String(text).dump()
    body = core.ObjectIdentifier(oid).dump() + header(0x31, len(values)) + values
    return header(0x30, len(body)) + body

# Two unsigned attributes of unknown types, not in DER order.
def add_attributes(source, target):
    ci = load(source)
    sd = ci['content']
    si = sd['signer_infos'][0]
    kept = attribute('1.2.3.4.5', 'b') + attribute('1.2.3.4.4', 'a')
    body = si.contents + header(0xA1, len(kept)) + kept
    sd['signer_infos'] = cms.SignerInfos([cms.SignerInfo.load(header(0x30, len(body)) + body)])
    open(target, 'wb').write(ci.dump())

def unsigned_types(path):
    si = load(path)['content']['signer_infos'][0]
    return ' '.join(a['type'].dotted for a in si['unsigned_attrs'])

def certificates(path):
    return load(path)['content']['certificates'].dump().hex()

command = sys.argv[1]
if command == 'v1': print(v1(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None))
elif command == 'imprint': print(imprint(sys.argv[2]))
elif command == 'shuffle': shuffle(sys.argv[2], sys.argv[3])
elif command == 'attributes': add_attributes(sys.argv[2], sys.argv[3])
elif command == 'types': print(unsigned_types(sys.argv[2]))
elif command == 'certificates': print(certificates(sys.argv[2]))
)PY";

class ArchiveInputs : public OracleFolderSuite {
protected:
    static void SetUpTestSuite() {
        makeFolder(kOracle);
        run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out",
             file("ca.pem"), "-subj", "/CN=Archive CA", "-days", "30", "-addext",
             "basicConstraints=critical,CA:true"});
        issue("tsa", "/CN=Archive TSA", "extendedKeyUsage=critical,timeStamping\n");
        issue("user", "/CN=Anna Nowak", "basicConstraints=CA:false\n");
        writeFile(dir->file("chain.pem"), readText("ca.pem") + readText("tsa.pem"));
        writeFile(dir->file("tsaserial"), std::string("01\n"));
        writeFile(dir->file("tsa.cnf"), "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + file("tsaserial") +
                                            "\nsigner_cert = " + file("tsa.pem") + "\nsigner_key = " +
                                            file("tsa.key") + "\nsigner_digest = sha256\n"
                                            "default_policy = 1.2.3.4.1\ndigests = sha256\n"
                                            "ess_cert_id_alg = sha1\n");
        writeFile(dir->file("content.txt"), std::string("Umowa najmu lokalu nr 7/2026\n"));
        run({"openssl", "cms", "-sign", "-cades", "-binary", "-nodetach", "-md", "sha256", "-in", file("content.txt"),
             "-signer", file("user.pem"), "-inkey", file("user.key"), "-certfile", file("chain.pem"), "-outform",
             "DER", "-out", file("signed.der")});
        oracle({"shuffle", file("signed.der"), file("shuffled.der")});
        oracle({"attributes", file("shuffled.der"), file("attributes.der")});
    }
    static void issue(const std::string &name, const std::string &subject, const std::string &extensions) {
        run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", file(name + ".key"), "-out",
             file(name + ".csr"), "-subj", subject});
        writeFile(dir->file(name + ".ext"), extensions);
        run({"openssl", "x509", "-req", "-in", file(name + ".csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
             "-set_serial", name == "tsa" ? "0x11" : "0x22", "-days", "30", "-extfile", file(name + ".ext"),
             "-out", file(name + ".pem")});
    }

    // The message read from `name`, and the digest of its encapsulated content info.
    struct Message {
        ContentInfo<SignedData> contentInfo;
        MessageDigestCtx eci{3};
        SignedData &signedData() { return contentInfo.content.inner; }
        SignerInfo &signer() { return *signedData().signerInfos.GetHead(); }
    };
    static void load(const std::string &name, Message &m) {
        ASSERT_GT(m.contentInfo.readFrom(readFileBytes(dir->file(name)), 0), 0) << name;
        m.eci.updateFrom(m.signedData().encapContentInfo);
    }
    static std::vector<Bytes> inputs(Message &m, const TimeStampInfo *reference, int preferred = 0) {
        std::vector<Bytes> out;
        computeArchiveInputs(m.eci, m.signedData(), m.signer(), reference, preferred, out);
        return out;
    }

    // A token of the test authority over `imprint`, written to `name`.
    static void timestamp(const Bytes &imprint, const std::string &name) {
        run({"openssl", "ts", "-query", "-digest", toHex(imprint), "-sha256", "-cert", "-no_nonce", "-out",
             file(name + ".tsq")});
        run({"openssl", "ts", "-reply", "-config", file("tsa.cnf"), "-queryfile", file(name + ".tsq"),
             "-token_out", "-out", file(name)});
    }
    // Adds the token of `tokenName` as an archiveTimestampV2 attribute to the
    // message of `source`, written to `target`; its time and serial number to `reference`.
    static void addArchiveTimeStamp(const std::string &source, const std::string &tokenName,
                                    const std::string &target, TimeStampInfo &reference) {
        Message m;
        load(source, m);
        ContentInfo<SignedData> token;
        ASSERT_GT(token.readFrom(readFileBytes(dir->file(tokenName)), 0), 0);
        TimeStampTokenInfo info;
        int algorithm = 0;
        ASSERT_TRUE(decodeTimeStampTokenInfo(token.content.inner, info, algorithm));
        reference.genTime.copyValue(info.genTime);
        ASSERT_EQ(reference.serialNumber.assign(info.serialNumber, 0), 1);
        appendAttribute(m.signer().unsignedAttrs, oids::id_aa_ets_archiveTimestampV2, token);
        m.signer().unsignedAttrsPresent = true;
        Bytes der;
        ASSERT_GT(m.contentInfo.encode(der), 0);
        writeFile(dir->file(target), der);
    }
};

TEST_F(ArchiveInputs, VariantOneEqualsTheScriptsAndTheOrderFollowsTheOption) {
    for (const char *name : {"signed.der", "shuffled.der", "attributes.der"}) {
        Message m;
        load(name, m);
        const std::vector<Bytes> v = inputs(m, nullptr);
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(toHex(v[0]), oracle({"v1", file(name)})) << name;
        // Without a reference the held fields and the list order agree; the
        // SET header of the unsigned attributes tells 1 from 2, and the
        // rebuilt signer's header 3 from both.
        EXPECT_EQ(toHex(v[0]), toHex(v[3])) << name;
        EXPECT_EQ(toHex(v[1]), toHex(v[4])) << name;
        EXPECT_EQ(v[0] != v[1], std::string(name) == "attributes.der") << name;
        EXPECT_NE(toHex(v[0]), toHex(v[2])) << name;

        struct Case {
            int option;
            std::vector<int> order;  // variant numbers
        };
        for (const Case &c : std::vector<Case>{{0, {1, 2, 3, 4, 5}},
                                               {2, {3, 1, 2, 4, 5}},
                                               {4, {5, 1, 2, 3, 4}},
                                               {7, {1, 2, 3, 4, 5}},
                                               {-1, {1, 2, 3, 4, 5}}}) {
            const std::vector<Bytes> ordered = inputs(m, nullptr, c.option);
            ASSERT_EQ(ordered.size(), 5u);
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ(ordered[i], v[static_cast<std::size_t>(c.order[i] - 1)]) << name << " option " << c.option;
        }
    }
}

TEST_F(ArchiveInputs, AReceivedCertificateSetNotInDerOrderIsDigestedAsReceived) {
    Message signedMessage, shuffledMessage;
    load("signed.der", signedMessage);
    load("shuffled.der", shuffledMessage);
    // Only the order of the certificates differs: so do the held variants,
    // and so does the list-order SET of variant 3.
    const std::vector<Bytes> a = inputs(signedMessage, nullptr);
    const std::vector<Bytes> b = inputs(shuffledMessage, nullptr);
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[2], b[2]);
    // The computation changes nothing that is written.
    Bytes der;
    ASSERT_GT(shuffledMessage.contentInfo.encode(der), 0);
    EXPECT_EQ(der, readFileBytes(dir->file("shuffled.der")));
}

// Three archive timestamps in turn, each over the first input of the message
// as it then is; each token's imprint is the first input computed with that
// token as reference, by this code and by the script, after the later ones
// were added.
TEST_F(ArchiveInputs, LaterArchiveTimeStampsLeaveTheEarlierInputsUnchanged) {
    for (const std::string base : {"signed", "shuffled", "attributes"}) {
        std::string current = base + ".der";
        std::vector<std::string> tokens;
        // Tokens of one second are told apart by their serial numbers.
        std::vector<std::unique_ptr<TimeStampInfo>> times;
        for (int round = 1; round <= 3; ++round) {
            Message m;
            load(current, m);
            const std::vector<Bytes> fresh = inputs(m, nullptr);
            const std::string token = base + "_ats" + std::to_string(round) + ".tsr";
            timestamp(fresh[0], token);
            // The token carries the imprint computed (openssl ts -reply -text).
            ASSERT_EQ(oracle({"imprint", file(token)}), toHex(fresh[0])) << token;
            const std::string next = base + "_a" + std::to_string(round) + ".der";
            times.push_back(std::make_unique<TimeStampInfo>());
            addArchiveTimeStamp(current, token, next, *times.back());
            tokens.push_back(token);
            current = next;
        }

        Message last;
        load(current, last);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string expected = oracle({"imprint", file(tokens[i])});
            EXPECT_EQ(toHex(inputs(last, times[i].get())[0]), expected) << base << " token " << i + 1;
            EXPECT_EQ(oracle({"v1", file(current), file(tokens[i])}), expected) << base << " token " << i + 1;
        }
        // What was received keeps its octets and its order.
        EXPECT_EQ(oracle({"certificates", file(current)}), oracle({"certificates", file(base + ".der")})) << base;
        if (base == "attributes") {
            const std::string types = oracle({"types", file(current)});
            EXPECT_EQ(types.rfind("1.2.3.4.5 1.2.3.4.4 ", 0), 0u) << types;
        }
    }
}

}  // namespace
