#pragma once

// Files and texts of the signing program's file tests.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testfiles {

inline QString q(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

inline void writeText(const std::filesystem::path &path, const std::string &text) {
    QFile file(q(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// The file's bytes, or "<missing>".
inline std::string readText(const std::filesystem::path &path) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

inline const std::string kXmlDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline const std::string kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline const std::string kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";

// An xmlsec1 signature template with one SHA-256 reference per URI (the
// empty URI: the enveloping document itself, through the
// enveloped-signature transform).
inline std::string signatureTemplate(const std::vector<std::string> &uris, const std::string &objects = "",
                                     const std::string &signatureMethod = kRsaSha256) {
    const std::string &ds = kXmlDsigNamespace;
    std::string references;
    for (const std::string &uri : uris) {
        references += "<Reference URI=\"" + uri + "\">";
        if (uri.empty())
            references += "<Transforms><Transform Algorithm=\"" + ds + "enveloped-signature\"/></Transforms>";
        references += "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>";
    }
    return "<Signature xmlns=\"" + ds +
           "\"><SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"" + signatureMethod + "\"/>" +
           references + "</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo>" + objects + "</Signature>";
}

}  // namespace testfiles
