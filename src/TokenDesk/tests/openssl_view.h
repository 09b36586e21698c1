#pragma once

// Certificates made by openssl for the description tests, and what
// `openssl x509` and `openssl pkey` tell of them: serial, validity, key
// type, size and value, subject, extensions. The rows and texts of the card
// manager are checked against these values, not against dumps of their own.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace opensslview {

struct MadeCertificate {
    std::string name;
    std::filesystem::path der;
};

// Made once per process: "polish" (RSA 2048, every name but C in
// UTF8String with Polish letters, a 16-byte serial, key usage, extended key
// usage, basic constraints), "ec_ca" (P-256, serial 65537, a CA with a path
// length and its key usage), "rsa3072" (serial 1, SHA-512, an e-mail
// alternative name).
inline const std::vector<MadeCertificate> &Certificates()
{
    struct Made {
        orvalis::test::TempDir dir;
        std::vector<MadeCertificate> list;
        std::string path(const std::string &name) { return dir.file(name).string(); }
        Made()
        {
            using orvalis::test::runChecked;
            runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                        path("polish.key")});
            runChecked({"openssl", "req", "-x509", "-new", "-key", path("polish.key"), "-utf8", "-subj",
                        "/C=PL/O=Urząd Testowy/OU=Dział Łączności/CN=Łukasz Żółć-Gęślą", "-days", "400",
                        "-set_serial", "0x7B2C3D4E5F60718293A4B5C6D7E8F901", "-sha256", "-addext",
                        "keyUsage=critical,digitalSignature,nonRepudiation", "-addext",
                        "extendedKeyUsage=clientAuth,emailProtection", "-addext", "basicConstraints=critical,CA:FALSE",
                        "-outform", "DER", "-out", path("polish.der")});
            runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-pkeyopt",
                        "ec_param_enc:named_curve", "-out", path("ec_ca.key")});
            runChecked({"openssl", "req", "-x509", "-new", "-key", path("ec_ca.key"), "-utf8", "-subj",
                        "/O=Orvalis/CN=Urząd EC", "-days", "3650", "-set_serial", "65537", "-sha384", "-addext",
                        "basicConstraints=critical,CA:TRUE,pathlen:0", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                        "-outform", "DER", "-out", path("ec_ca.der")});
            runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:3072", "-out",
                        path("rsa3072.key")});
            runChecked({"openssl", "req", "-x509", "-new", "-key", path("rsa3072.key"), "-subj", "/O=Orvalis/CN=Trzeci",
                        "-days", "30", "-set_serial", "1", "-sha512", "-addext", "subjectAltName=email:zofia@example.pl",
                        "-outform", "DER", "-out", path("rsa3072.der")});
            for (const char *name : {"polish", "ec_ca", "rsa3072"})
                list.push_back({name, dir.file(std::string(name) + ".der")});
        }
    };
    static Made made;
    return made.list;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "<n> bit" with the Polish plural: 1 bit, 3072 bity, 2048 bitów.
inline std::string Bits(int n)
{
    const char *noun = n == 1 ? " bit" : n % 10 >= 2 && n % 10 <= 4 && n / 10 % 10 != 1 ? " bity" : " bitów";
    return std::to_string(n) + noun;
}

struct Extension {
    bool critical = false;
    std::vector<std::string> lines;  // the value lines, trimmed
};

// A certificate as openssl shows it.
struct View {
    std::string serialHex;             // upper case, even length
    std::string notBefore, notAfter;   // "YYYY-MM-DD, H:MM:SS GMT"
    std::string keyType;               // "RSA", "EC"
    int keyBits = 0;
    std::string modulusHex;            // RSA, upper case
    std::string exponent;              // RSA, decimal
    std::string pointHex;              // EC, upper case
    std::string curve;                 // EC, openssl's curve name
    std::vector<std::pair<std::string, std::string>> subject;  // short type, value, in order
    std::map<std::string, Extension> extensions;               // by openssl's name ("Key Usage")
};

inline std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    text.erase(0, first);
    text.erase(text.find_last_not_of(" \t\r") + 1);
    return text;
}

// "Jan  2 01:56:23 2027 GMT" as "2027-01-02, 1:56:23 GMT".
inline std::string OpensslTime(const std::string &text)
{
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::istringstream in(text);
    std::string month, time, zone;
    int day = 0, year = 0;
    in >> month >> day >> time >> year >> zone;
    int m = 0;
    while (m < 12 && month != months[m])
        ++m;
    const int hour = std::stoi(time.substr(0, 2));
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d, %d%s %s", year, m + 1, day, hour, time.substr(2).c_str(),
                  zone.c_str());
    return out;
}

// Hex digits of the text (colons, blanks and line breaks dropped), upper case.
inline std::string HexDigits(const std::string &text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

inline std::string After(const std::string &text, const std::string &prefix)
{
    const auto at = text.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const auto end = text.find('\n', at);
    return Trimmed(text.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size()));
}

inline View Read(const std::filesystem::path &der)
{
    using orvalis::test::runChecked;
    const std::string file = der.string();
    View view;
    const std::string fields = runChecked({"openssl", "x509", "-inform", "DER", "-in", file, "-noout", "-serial",
                                           "-startdate", "-enddate"});
    view.serialHex = After(fields, "serial=");
    view.notBefore = OpensslTime(After(fields, "notBefore="));
    view.notAfter = OpensslTime(After(fields, "notAfter="));

    const std::string subject = runChecked({"openssl", "x509", "-inform", "DER", "-in", file, "-noout", "-subject",
                                            "-nameopt", "utf8,sep_multiline,sname"});
    std::istringstream names(subject);
    for (std::string line; std::getline(names, line);) {
        line = Trimmed(line);
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.rfind("subject", 0) == 0)
            continue;
        view.subject.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }

    // The public key through openssl pkey.
    const std::string spki = (std::filesystem::path(file).replace_extension(".pub.pem")).string();
    runChecked({"openssl", "x509", "-inform", "DER", "-in", file, "-noout", "-pubkey", "-out", spki});
    const std::string key = runChecked({"openssl", "pkey", "-pubin", "-in", spki, "-noout", "-text"});
    view.keyBits = std::stoi(After(key, "Public-Key: ("));
    if (key.find("Modulus:") != std::string::npos) {
        view.keyType = "RSA";
        const auto from = key.find("Modulus:") + 8;
        view.modulusHex = HexDigits(key.substr(from, key.find("Exponent:") - from));
        while (view.modulusHex.rfind("00", 0) == 0)
            view.modulusHex.erase(0, 2);
        view.exponent = After(key, "Exponent: ");
        view.exponent = view.exponent.substr(0, view.exponent.find(' '));
    } else {
        view.keyType = "EC";
        const auto from = key.find("pub:") + 4;
        view.pointHex = HexDigits(key.substr(from, key.find("ASN1 OID:") - from));
        view.curve = After(key, "ASN1 OID: ");
    }

    // The extensions block of the text form: "X509v3 <name>: [critical]"
    // lines, each followed by its value lines.
    const std::string text = runChecked({"openssl", "x509", "-inform", "DER", "-in", file, "-noout", "-text",
                                         "-certopt", "no_sigdump,no_pubkey"});
    std::istringstream lines(text);
    bool inside = false;
    Extension *current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = Trimmed(line);
        if (trimmed == "X509v3 extensions:") {
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (trimmed.rfind("Signature Algorithm:", 0) == 0 || trimmed.rfind("Signature Value:", 0) == 0)
            break;
        const auto colon = trimmed.rfind(':');
        if (trimmed.rfind("X509v3 ", 0) == 0 && colon != std::string::npos &&
            (colon + 1 == trimmed.size() || trimmed.substr(colon + 1) == " critical")) {
            current = &view.extensions[trimmed.substr(7, colon - 7)];
            current->critical = trimmed.substr(colon + 1) == " critical";
        } else if (current != nullptr && !trimmed.empty()) {
            current->lines.push_back(trimmed);
        }
    }
    return view;
}

}  // namespace opensslview
