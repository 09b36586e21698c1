#pragma once

// The data objects a message refers to, as orvGetMessageProtType lists them.

#include <string>

#include "libutils/src/ptrlist.h"
#include "src/base/api/orvobject.h"

// Where the data of a reference is.
inline constexpr int REF_URI_INTERNAL = 1;  // inside the message or named by the URI
inline constexpr int REF_URI_DETACHED = 2;  // outside the message

class Reference {
public:
    Reference() = default;
    Reference(std::string uriText, int uriKind) : uri(std::move(uriText)), uriType(uriKind) {}
    virtual ~Reference() = default;

    // A file name or URI; empty when the data is the message itself.
    std::string uri;
    int uriType = REF_URI_INTERNAL;
    int type = 0;
};

// Owns its references; released with orvDeleteObject.
class ReferenceList : public TypedPointerList<Reference>, public ORVObject {
public:
    ReferenceList() : TypedPointerList<Reference>(1) {}
    ~ReferenceList() override = default;
};
