#pragma once

// Activation codes for tests: certificates made by openssl and codes written
// by make_activation_code.py (python3 cryptography) under a test key, which
// the tests also store as the installation's key in a private registry.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/run_command.h"

namespace activatortest {

inline const std::string kKeyHex = "000102030405060708090a0b0c0d0e0f";
inline const std::string kIvHex = "f0e1d2c3b4a5968778695a4b3c2d1e0f";
inline const std::string kPinIvHex = "11111111111111112222222222222222";

inline QByteArray testKey() { return QByteArray::fromHex(QByteArray::fromStdString(kKeyHex)); }

// A self-signed certificate (DER) with the subject's common name and, when
// given, a keyUsage extension ("digitalSignature,nonRepudiation" ...);
// `extra` are further -addext values.
inline std::filesystem::path makeCertificate(const std::filesystem::path &dir, const std::string &name,
                                             const std::string &commonName, const std::string &keyUsage = {},
                                             const std::vector<std::string> &extra = {}) {
    const std::filesystem::path der = dir / (name + ".der");
    std::vector<std::string> argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:P-256", "-nodes", "-keyout", (dir / (name + ".key")).string(),
                                     "-subj", "/CN=" + commonName, "-days", "30", "-outform", "DER", "-out",
                                     der.string()};
    if (!keyUsage.empty()) {
        argv.push_back("-addext");
        argv.push_back("keyUsage=" + keyUsage);
    }
    for (const std::string &e : extra) {
        argv.push_back("-addext");
        argv.push_back(e);
    }
    orvalis::test::runChecked(argv);
    return der;
}

// The code of the fields (JSON objects of make_activation_code.py).
inline QString makeCode(const nlohmann::json &fields, const std::string &keyHex = kKeyHex) {
    const nlohmann::json request = {{"key", keyHex}, {"iv", kIvHex}, {"fields", fields}};
    return QString::fromStdString(orvalis::test::runChecked({"python3", MAKE_ACTIVATION_CODE}, request.dump()));
}

inline nlohmann::json text(const std::string &t) { return {{"text", t}}; }
inline nlohmann::json iv() { return {{"b64", kIvHex}}; }
inline nlohmann::json cert(const std::filesystem::path &der) { return {{"cert", der.string()}}; }
inline nlohmann::json pin(const std::string &value) { return {{"pin", value}, {"iv", kPinIvHex}}; }

}  // namespace activatortest
