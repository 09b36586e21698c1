#pragma once

// Signed PDF documents for the verification tests, made the way other
// software makes them: a one-page document whose signature field holds a
// /ByteRange and /Contents placeholder, the range filled around the hole,
// the CMS from `openssl cms -sign` (detached over the two ranges, or
// -nodetach over their SHA-1 for adbe.pkcs7.sha1) written into it as
// hexadecimal; incremental updates appended by hand; and `pdfsig` with the
// PKI's root in an NSS database, as signer and as the reference verifier.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"

namespace pdfsigned {

using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::writeFile;
using verifypki::Issued;
using verifypki::VerifyPki;

inline constexpr char kRangePlaceholder[] = "[0 0000000000 0000000000 0000000000]";
inline constexpr std::size_t kHoleDigits = 16000;

inline std::string textOf(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }
inline Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A signature dictionary of `subFilter` with both placeholders.
inline std::string signatureHole(const std::string &subFilter, const std::string &type = "/Sig") {
    return "<</Type" + type + "/Filter/Adobe.PPKLite/SubFilter" + subFilter + "/ByteRange" + kRangePlaceholder +
           "/Contents<" + std::string(kHoleDigits, '0') + ">>>";
}

// A one-page document: field 5 "Podpis1" with value 6 holding a
// placeholder of `subFilter`; `catalogExtra` in the catalog, `extra` objects.
inline std::string documentWithHole(const std::string &subFilter, const std::string &catalogExtra = "",
                                    const std::map<int, std::string> &extra = {}) {
    std::map<int, std::string> objects = extra;
    objects[5] = "<</FT/Sig/T(Podpis1)/V 6 0 R/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/P 3 0 R/F 132>>";
    objects[6] = signatureHole(subFilter);
    return pdftest::pagesDocument(1, "/AcroForm<</Fields[5 0 R]/SigFlags 3>>" + catalogExtra, objects);
}

// The newest placeholder's hole: "<" and one past ">".
struct Hole {
    std::size_t start = 0;
    std::size_t end = 0;
};
inline Hole newestHole(const std::string &pdf) {
    Hole hole;
    hole.start = pdf.find('<', pdf.rfind("/Contents"));
    hole.end = pdf.find('>', hole.start) + 1;
    return hole;
}

// Writes [r0 r1 r2 r3] over the newest range placeholder.
inline void writeRange(std::string &pdf, const std::vector<long long> &range) {
    const std::size_t at = pdf.rfind(kRangePlaceholder);
    ASSERT_NE(at, std::string::npos);
    char text[96];
    std::snprintf(text, sizeof text, "[%lld %lld %lld %lld]", range[0], range[1], range[2], range[3]);
    std::string filled(text);
    ASSERT_LE(filled.size(), sizeof kRangePlaceholder - 1);
    filled.resize(sizeof kRangePlaceholder - 1, ' ');
    pdf.replace(at, filled.size(), filled);
}

// The bytes of `range` in `pdf` (parts past the end cut off).
inline Bytes rangeBytes(const std::string &pdf, const std::vector<long long> &range) {
    std::string bytes;
    for (int i = 0; i < 4; i += 2) {
        const auto from = static_cast<std::size_t>(std::max<long long>(range[i], 0));
        if (from < pdf.size()) bytes += pdf.substr(from, static_cast<std::size_t>(std::max<long long>(range[i + 1], 0)));
    }
    return bytesOf(bytes);
}

// `der` as hexadecimal over the start of the hole.
inline void embed(std::string &pdf, const Hole &hole, const Bytes &der) {
    const std::string hex = orvalis::test::toHex(der);
    ASSERT_LE(hex.size(), kHoleDigits);
    pdf.replace(hole.start + 1, hex.size(), hex);
}

// The CMS `openssl cms -sign` makes for the signed bytes of `subFilter`.
inline Bytes scriptedCms(VerifyPki &pki, const Issued &signer, const std::string &subFilter, const Bytes &signedBytes,
                         const std::vector<std::string> &options = {}) {
    if (subFilter != "/adbe.pkcs7.sha1") return pki.sign(signer, signedBytes, options);
    // The content is the SHA-1 of the ranges, digested with SHA-1 again.
    std::vector<std::string> attached = verifypki::joined({verifypki::kAttached, verifypki::kSha1, options});
    return pki.sign(signer, orvalis::test::digest("SHA1", signedBytes), attached);
}

// Signs the newest placeholder of `pdf` over [0 a b c], a and b around the
// hole and b + c the end of the file; `range` replaces the range written
// and signed when given.
inline std::string signNewestHole(VerifyPki &pki, const Issued &signer, const std::string &subFilter, std::string pdf,
                                  std::vector<long long> range = {}, const std::vector<std::string> &options = {}) {
    const Hole hole = newestHole(pdf);
    if (range.empty())
        range = {0, static_cast<long long>(hole.start), static_cast<long long>(hole.end),
                 static_cast<long long>(pdf.size() - hole.end)};
    writeRange(pdf, range);
    embed(pdf, hole, scriptedCms(pki, signer, subFilter, rangeBytes(pdf, range), options));
    return pdf;
}

inline std::string scriptedSignature(VerifyPki &pki, const Issued &signer, const std::string &subFilter,
                                     const std::string &catalogExtra = "",
                                     const std::map<int, std::string> &extra = {}) {
    return signNewestHole(pki, signer, subFilter, documentWithHole(subFilter, catalogExtra, extra));
}

// `pdf` with one incremental update: `objects` (number -> body) and a
// classic table chained by /Prev to the newest startxref.
inline std::string appendUpdate(const std::string &pdf, const std::map<int, std::string> &objects, int size) {
    std::string update = pdf;
    if (update.back() != '\n') update += '\n';
    std::map<int, std::size_t> offsets;
    for (const auto &[number, body] : objects) {
        offsets[number] = update.size();
        update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t table = update.size();
    update += "xref\n";
    for (const auto &[number, offset] : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        update += std::to_string(number) + " 1\n" + line;
    }
    const std::size_t at = pdf.rfind("startxref");
    const long previous = std::stol(pdf.substr(at + 9));
    update += "trailer\n<</Root 1 0 R/Size " + std::to_string(size) + "/Prev " + std::to_string(previous) +
              ">>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return update;
}

// The python3-asn1crypto definitions the scripts of the tests build CMS
// attributes with, and `attribute(oid, der)`, one attribute of one value.
inline constexpr char kAsn1Definitions[] = R"PY(
import hashlib, sys
from asn1crypto import cms, core, crl, ocsp, x509
class Certificates(core.SequenceOf):
    _child_spec = x509.Certificate
class Crls(core.SequenceOf):
    _child_spec = crl.CertificateList
class Responses(core.SequenceOf):
    _child_spec = core.Any
class RevocationValues(core.Sequence):
    _fields = [('crl_vals', Crls, {'explicit': 0, 'optional': True}),
               ('ocsp_vals', Responses, {'explicit': 1, 'optional': True})]
class AnySet(core.SetOf):
    _child_spec = core.Any
class RawAttribute(core.Sequence):
    _fields = [('type', core.ObjectIdentifier), ('values', AnySet)]
class RawAttributes(core.SetOf):
    _child_spec = RawAttribute
def attribute(oid, der):
    return RawAttribute({'type': oid, 'values': [core.Any.load(der)]})
)PY";

// `openssl ocsp` answers of the PKI's intermediate for the RSA signer: the
// whole response in "ocsp.resp", its basic response in "basic.der".
inline void writeOcspAnswers(VerifyPki &pki) {
    const std::string request = pki.file("ocsp.req"), response = pki.file("ocsp.resp");
    runChecked({"openssl", "ocsp", "-issuer", pki.ca.certPem.string(), "-cert", pki.rsa.certPem.string(),
                "-no_nonce", "-reqout", request});
    runChecked({"openssl", "ocsp", "-index", pki.file("ca-ca/index.txt"), "-rsigner", pki.ca.certPem.string(),
                "-rkey", pki.ca.keyPem.string(), "-CA", pki.ca.certPem.string(), "-reqin", request, "-respout",
                response, "-ndays", "1"});
    runChecked({"/usr/bin/python3", "-c",
                "import sys\nfrom asn1crypto import ocsp\n"
                "r = ocsp.OCSPResponse.load(open(sys.argv[1], 'rb').read())\n"
                "open(sys.argv[2], 'wb').write(r['response_bytes']['response'].parsed.dump())",
                response, pki.file("basic.der")});
}

// An NSS database trusting the PKI's root that holds the RSA signer's key
// under the nickname "rsa", for pdfsig.
class PdfsigPeer {
public:
    explicit PdfsigPeer(VerifyPki &pki) : pki_(pki) {
        const std::string db = "sql:" + pki.file("nss");
        std::filesystem::create_directories(pki.file("nss"));
        runChecked({"certutil", "-N", "-d", db, "--empty-password"});
        runChecked({"certutil", "-A", "-d", db, "-n", "root", "-t", "CT,C,C", "-i", pki.root.certPem.string()});
        runChecked({"certutil", "-A", "-d", db, "-n", "ca", "-t", ",,", "-i", pki.ca.certPem.string()});
        runChecked({"openssl", "pkcs12", "-export", "-inkey", pki.rsa.keyPem.string(), "-in",
                    pki.rsa.certPem.string(), "-name", "rsa", "-passout", "pass:", "-out", pki.file("rsa.p12")});
        runChecked({"pk12util", "-i", pki.file("rsa.p12"), "-d", db, "-W", ""});
    }
    // pdfsig's report of `pdf`.
    std::string report(const std::string &pdf) const {
        writeFile(pki_.file("pdfsig.pdf"), pdf);
        const auto r = runCommand({"pdfsig", "-nssdir", "sql:" + pki_.file("nss"), pki_.file("pdfsig.pdf")});
        return r.out + r.err;
    }
    // `pdf` signed by `pdfsig -add-signature` with the RSA signer's key.
    std::string sign(const std::string &pdf) const {
        writeFile(pki_.file("unsigned.pdf"), pdf);
        runChecked({"pdfsig", "-nssdir", "sql:" + pki_.file("nss"), "-add-signature", "-nick", "rsa",
                    pki_.file("unsigned.pdf"), pki_.file("pdfsig-signed.pdf")});
        return textOf(orvalis::test::readFileBytes(pki_.file("pdfsig-signed.pdf")));
    }

private:
    VerifyPki &pki_;
};

}  // namespace pdfsigned
