#pragma once

// One line of text about a signed attribute of a CMS signature, for the
// signer's attribute dialog, in Polish (0), English (1), Ukrainian (2) or
// Russian (3).

#include <string>

class Attribute;

// The kind of `attribute` (1 message digest, 2 content type, 3 signing time,
// 4 signing certificate of either version, 5 signature policy, 6 random
// nonce, 7 sequence number, 10 content hints, 11 issuer and serial number,
// 12 signed file name, 13 commitment type, 0 any other) and its text in
// `language`; a language outside 0-3 gets the Polish text. A value that
// does not have its type's tag or does not decode gives the format or
// reading error text with the attribute's name. Always 0.
int describeSignedAttribute(Attribute &attribute, int &kind, std::string &text, int language);
