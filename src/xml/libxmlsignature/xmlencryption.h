#pragma once

// The XML-decryption state of an XML API context.

class OVxmlCtx;

// Bound to its context for the decryption of xenc:EncryptedData elements,
// which comes with the verification operations; until then it holds only
// the context.
class XmlDecryption {
public:
    explicit XmlDecryption(OVxmlCtx *ctx);
    XmlDecryption(const XmlDecryption &) = delete;
    XmlDecryption &operator=(const XmlDecryption &) = delete;

    OVxmlCtx *m_ctx;
};
