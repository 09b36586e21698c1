#pragma once

// The document security store of a PDF file as other software reads it:
// `qpdf --json` for the catalog's /DSS and its /VRI, `qpdf
// --filtered-stream-data` for each stream, whose DER `openssl x509`,
// `openssl crl` and `openssl ocsp -respin` read.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfsigned_fixture.h"
#include "testsupport/run_command.h"

namespace pdfsigned {

// dss.py FILE: the newest catalog's store as lines "store CERTS CRLS OCSPS",
// "vri KEY CERT CRL OCSP TU" and "stream KIND NUMBER" for every item.
inline constexpr const char *kStoreScript = R"PY(
import json, subprocess, sys
objects = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, check=True).stdout)['qpdf'][1]
def value(ref):
    return objects['obj:' + ref]['value']
root = value(objects['trailer']['value']['/Root'])
dss = value(root['/DSS'])
print('store', len(dss.get('/Certs', [])), len(dss.get('/CRLs', [])), len(dss.get('/OCSPs', [])), dss['/Type'])
for key, ref in sorted(value(dss['/VRI']).items()):
    entry = value(ref)
    print('vri', key, len(entry.get('/Cert', [])), len(entry.get('/CRL', [])), len(entry.get('/OCSP', [])),
          entry.get('/TU', '-'))
for array, kind in (('/Certs', 'cert'), ('/CRLs', 'crl'), ('/OCSPs', 'ocsp')):
    for ref in dss.get(array, []):
        print('stream', kind, ref.split()[0])
)PY";

inline std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// One stream of /Certs, /CRLs or /OCSPs: its kind ("cert", "crl", "ocsp"),
// object number, whether OpenSSL read it, and what OpenSSL printed.
struct StoreItem {
    std::string kind;
    std::string number;
    bool read = false;
    std::string text;
    std::string der;
};

struct StoreListing {
    // "store CERTS CRLS OCSPS TYPE", then "vri KEY CERT CRL OCSP TU" by key.
    std::vector<std::string> entries;
    std::vector<StoreItem> items;
};

inline StoreListing listStore(verifypki::VerifyPki &pki, const std::string &pdf) {
    writeFile(pki.file("dss.py"), std::string(kStoreScript));
    writeFile(pki.file("listed.pdf"), pdf);
    const std::map<std::string, std::vector<std::string>> readers = {
        {"cert", {"openssl", "x509", "-inform", "DER", "-noout", "-subject", "-fingerprint", "-sha256", "-in"}},
        {"crl", {"openssl", "crl", "-inform", "DER", "-noout", "-issuer", "-in"}},
        {"ocsp", {"openssl", "ocsp", "-resp_text", "-noverify", "-respin"}},
    };
    StoreListing listing;
    for (const std::string &line : lines(runChecked({"/usr/bin/python3", pki.file("dss.py"), pki.file("listed.pdf")}))) {
        std::istringstream words(line);
        StoreItem item;
        std::string word;
        words >> word >> item.kind >> item.number;
        if (word != "stream") {
            listing.entries.push_back(line);
            continue;
        }
        const std::string data = pki.file("item.der");
        item.der = runChecked({"qpdf", "--show-object=" + item.number, "--filtered-stream-data", pki.file("listed.pdf")});
        writeFile(data, item.der);
        std::vector<std::string> argv = readers.at(item.kind);
        argv.push_back(data);
        const auto result = runCommand(argv);
        item.read = result.ok() && (item.kind != "ocsp" ||
                                    result.out.find("OCSP Response Status: successful (0x0)") != std::string::npos);
        item.text = result.out + result.err;
        listing.items.push_back(std::move(item));
    }
    return listing;
}

}  // namespace pdfsigned
