/*
 * Gives store tests a fixed set of real certificates together with the arguments insertCert()
 * takes. CertSet has openssl create a CA and five certificates under it, and describe() derives
 * hashes, key identifier and name fields from each encoding. Tests pass entries to insert() and
 * turn search results back into readable names with names(). The keys come from libcrypto,
 * independently of the code under test.
 */
#pragma once

// Certificates made by openssl for the certificate store tests, with the
// keys the stores are given computed by libcrypto.

#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/db_sql/db_crt_base.h"
#include "src/db_sql/db_dnfields.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

namespace crttest {

using orvalis::test::Bytes;

struct StoredCert {
    std::string name;
    Bytes der, serialHash, subjectHash, certHash, keyId;
    DnFieldList fields;
    std::string email;
    bool isCa = false;
};

inline Bytes sha1(const unsigned char *data, std::size_t n) {
    Bytes out(SHA_DIGEST_LENGTH);
    SHA1(data, n, out.data());
    return out;
}

inline StoredCert describe(const std::string &name, const Bytes &der, bool isCa) {
    StoredCert c;
    c.name = name;
    c.der = der;
    c.isCa = isCa;
    // d2i_X509() advances the pointer it is given, so it works on a copy and der stays usable for
    // the hash below.
    const unsigned char *p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    if (!x) throw std::runtime_error("openssl cannot read " + name);
    unsigned char *buf = nullptr;
    // With a null buffer the call allocates one, which has to be freed. The encoding includes tag
    // and length, so the hash covers more than the bare serial value.
    int n = i2d_ASN1_INTEGER(X509_get_serialNumber(x.get()), &buf);
    c.serialHash = sha1(buf, static_cast<std::size_t>(n));
    OPENSSL_free(buf);
    // Without the reset, i2d_X509_NAME() would write into the freed buffer instead of allocating a
    // new one.
    buf = nullptr;
    n = i2d_X509_NAME(X509_get_subject_name(x.get()), &buf);
    c.subjectHash = sha1(buf, static_cast<std::size_t>(n));
    OPENSSL_free(buf);
    c.certHash = sha1(der.data(), der.size());
    // A certificate without this extension keeps an empty keyId.
    if (const ASN1_OCTET_STRING *ski = X509_get0_subject_key_id(x.get()))
        c.keyId.assign(ski->data, ski->data + ski->length);
    std::string cn = name;
    // The common-name field comes from the given name, not from the certificate.
    // addUniqueDnField() upper-cases it, so "user1" is kept as "USER1". No field of type 'e' is
    // added, so email stays empty.
    addUniqueDnField(c.fields, 'c', cn.data(), cn.size(), c.email);
    addUniqueDnField(c.fields, 'o', "Orvalis Test", 12, c.email);
    return c;
}

// A CA and certificates it issued: "user1" and "user2" share a serial
// number, "zero1" and "zero2" have key identifiers starting with a zero byte.
class CertSet {
public:
    CertSet() {
        using namespace orvalis::test;
        const auto key = opensslGenKey(dir_.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const OpensslCert ca = opensslSelfSigned(dir_.path(), "ca", key, {});
        certs_.push_back(describe("ca", ca.der, true));
        const auto issue = [&](const std::string &name, const std::string &serial, const std::string &ski) {
            // Every issued certificate gets its own key, while the fixed identifier passed in
            // takes the place of one derived from that key.
            const auto own = opensslGenKey(dir_.path(), name + "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
            const OpensslCert c = opensslIssued(dir_.path(), name, own, name, serial, ca,
                                                "basicConstraints = CA:FALSE\nsubjectKeyIdentifier = " + ski);
            certs_.push_back(describe(name, c.der, false));
        };
        // Fixed identifiers: a key hash starts with a zero byte now and then.
        issue("user1", "1001", "0a:01:01:01");
        issue("user2", "1001", "0a:02:02:02");
        issue("user3", "1003", "0a:03:03:03");
        issue("zero1", "1004", "00:11:22:33");
        issue("zero2", "1005", "00:44:55:66");
    }
    // Returns a reference into certs_, valid as long as the set lives. An unknown name throws, so
    // a misspelt one fails the test at once.
    const StoredCert &operator[](const std::string &name) const {
        for (const StoredCert &c : certs_)
            if (c.name == name) return c;
        throw std::out_of_range(name);
    }
    const std::vector<StoredCert> &all() const { return certs_; }

private:
    orvalis::test::TempDir dir_;
    std::vector<StoredCert> certs_;
};

inline void insert(DbCrtBase &db, const StoredCert &c) {
    db.insertCert(c.serialHash, c.subjectHash, c.certHash, c.keyId, c.email, c.der, c.fields, c.isCa);
}

// The found list as names of `set`, in order.
inline std::vector<std::string> names(const CertSet &set, const FoundCertList &found) {
    // Matching goes by the full encoding because serial numbers repeat in the set. A certificate
    // that is not in the set shows as "?", so the result has as many entries as the found list.
    std::vector<std::string> out;
    for (const FoundCert &f : found) {
        std::string name = "?";
        for (const StoredCert &c : set.all())
            if (c.der == f.der) name = c.name;
        out.push_back(name);
    }
    return out;
}

}  // namespace crttest
