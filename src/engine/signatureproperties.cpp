/*
 * Hands signature properties out in caller-friendly form: texts with their sizes, a joined list of
 * digest names and a size-checked copy of the signature value.
 */
#include "src/engine/signatureproperties.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/orvrelease.h"

// The size includes the terminating zero, so "abc" gives 4.
int SignedAttributes::describe(int typeCode, const std::string &description, int &type, char *&text, int &size) {
    char *copy = nullptr;
    copyTextOut(&copy, description);
    type = typeCode;
    text = copy;
    size = static_cast<int>(description.size() + 1);
    return ORV_OK;
}

std::string SignatureProperties::getDocumentDigestNames() const {
    std::string names;
    for (const int digest : digestAlgorithms) {
        const char *name = algorithmNameById(digest);
        if (!name || !*name) continue;
        if (!names.empty()) names += ',';
        names += name;
    }
    return names.empty() ? "nieznana" : names;
}

// Keeps the order of first appearance, which getDocumentDigestNames then follows.
void SignatureProperties::addDigestAlgorithm(int digest) {
    if (std::find(digestAlgorithms.begin(), digestAlgorithms.end(), digest) == digestAlgorithms.end())
        digestAlgorithms.push_back(digest);
}

// Meant for two calls: a null buffer yields the needed size, then size gives the capacity on entry
// and the copied length on return. A buffer that is too small leaves size unchanged.
int SignatureProperties::copySignatureValue(const std::uint8_t *value, std::size_t length, std::uint8_t *buffer,
                                            int &size) {
    if (length > static_cast<std::size_t>(INT32_MAX)) return EORV_TOO_MANY_QVXS;
    const int needed = static_cast<int>(length);
    if (!buffer) {
        size = needed;
        return ORV_OK;
    }
    if (size < needed) return EORV_TOO_MANY_QVXS;
    // An empty value may come with a null pointer, which memcpy must not get.
    if (needed) std::memcpy(buffer, value, length);
    size = needed;
    return ORV_OK;
}
