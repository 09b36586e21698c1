#pragma once

// The SOAP request and answer of the key-archive service.

#include <cstddef>
#include <cstdint>
#include <string>

#include <libxml/tree.h>

class ASNinteger;
class ASNobject;

// The text of the keySrvGetArchivedKey call; every value is XML-escaped.
// `userId` and `domainId` are written only when both are given.
std::string archivedKeyRequest(const std::string &serviceNamespace, ASNinteger &serialNumber, bool wantCertificate,
                               const std::string &caName, const long *userId, const long *domainId);

// The key (and, with `wantCertificate` and a `certificate`, the
// certificate) of the answer: 0, 27 for a status other than 0, 28 for an
// answer without the envelope or its elements or with values that do not
// read.
int parseArchivedKeyResponse(const std::uint8_t *answer, std::size_t length, bool wantCertificate, ASNobject &key,
                             ASNobject *certificate);

// The first child element of `node` whose name (without prefix) equals
// `name` in any case; null when there is none.
xmlNodePtr findXmlChild(xmlNodePtr node, const char *name);
