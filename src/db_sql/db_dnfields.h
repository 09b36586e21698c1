#pragma once

// Subject-name keys of the certificate stores: the upper-casing the stored
// keys were made with, the field list and the found list.

#include <cstdint>
#include <string>
#include <vector>

#include "src/db_sql/db_crt_base.h"

// ASCII letters and the Polish two-byte UTF-8 letters of the stores' table
// to upper case, in place.
void toUpperPl(std::string &text);

// Appends (type, upper-cased value) unless the same pair is listed; for
// type 'e' the upper-cased value also goes to `emailOut`.
void addUniqueDnField(DnFieldList &list, char type, const char *value, std::size_t length, std::string &emailOut);

void appendFound(FoundCertList &list, std::int32_t recRef, const std::vector<std::uint8_t> &der);
