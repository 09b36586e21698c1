#pragma once

// Shared by the description tests: DER from hex, decoding into library
// types, row lookups and the kept row dumps.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/TokenDesk/objectproperties.h"

class ASNobject;

namespace describetest {

using Bytes = std::vector<std::uint8_t>;

// Octets of hex text; blanks are skipped.
Bytes Der(const std::string &hex);
// `value` read from the octets; a failed read fails the test.
void Decode(ASNobject &value, const Bytes &der);
Bytes ReadFile(const std::string &name);
CString T(const char *utf8);
// The first row of the caption at any depth below `node`, or null.
const ObjectProperties *Find(const ObjectProperties &node, const char *caption);
std::string ValueOf(const ObjectProperties *row);
std::string SummaryOf(const ObjectProperties *row);
// The tree under a root named `title` against the kept dump `name` in the
// data folder; with ORVALIS_UPDATE_DUMPS set the dump is written instead.
void ExpectDump(const ObjectProperties &root, const std::string &name);

}  // namespace describetest
