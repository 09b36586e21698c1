#pragma once

// The attribute types of X.500 names known by name: identifiers, names in
// several naming styles and the value syntax of text values.

#include <string>

#include "libasn/asnobjid.h"

class AttributeValue;

// Value syntax codes.
constexpr int ATTR_SYNTAX_DIRECTORY = 1;
constexpr int ATTR_SYNTAX_PRINTABLE = 2;
constexpr int ATTR_SYNTAX_IA5 = 4;
constexpr int ATTR_SYNTAX_NUMERIC = 6;
constexpr int ATTR_SYNTAX_BITSTRING = 8;
constexpr int ATTR_SYNTAX_PKCS9 = 9;
constexpr int ATTR_SYNTAX_POSTAL = 10;

// Naming style 15: no keyword when writing, any style when parsing.
constexpr int ATTR_STYLE_NONE = 15;
constexpr int ATTR_STYLE_ANY = -1;
constexpr int ATTR_STYLE_OID = 8;
// Writing only: the names of style 7, "OID." and the dotted identifier for
// the others (CryptoAPI's X.500 keywords).
constexpr int ATTR_STYLE_X500 = 11;

struct AttributeTypeInfo {
    int id;
    const char *oidText;
    const char *longName;
    const char *shortName;
    const char *rfc4514;
    const char *english;
    const char *polish;
    const char *altShort;
    const char *altLong;
    const char *windows;
    int syntax;
    const char *aliases[3];
    ASNobjectId oid;
};

constexpr int ATTRIBUTE_TYPE_COUNT = 25;

const AttributeTypeInfo *findAttributeTypeByName(const char *name, int length, int style);
const AttributeTypeInfo *findAttributeTypeByOid(const ASNobjectId &type);
const AttributeTypeInfo *findAttributeTypeByOidText(const char *text, int length);
const char *attributeTypeName(const ASNobjectId &type, int style);
ASNobjectId attributeTypeOid(int id);
void typeName(AttributeValue &value, std::string &out, int style);
bool isPrintableText(const char *text, int length);
bool isAsciiText(const char *text, int length);
