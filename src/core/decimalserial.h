#pragma once

// Certificate serial numbers as the text form writes them: unsigned decimal
// numbers of any length.

#include <string>

class ASNinteger;

// `text` of `length` decimal digits (no sign, at least one) as the minimal
// positive INTEGER into `serial`; false for any other character or an
// empty text, `serial` then unchanged.
bool decimalToSerial(const char *text, int length, ASNinteger &serial);

// The decimal digits of `serial`'s unsigned magnitude ("0" for no octets).
std::string serialToDecimal(ASNinteger &serial);
