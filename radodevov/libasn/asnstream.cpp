// Incremental reading and writing of ASNobject. Not available yet: every
// incremental operation reports no match.

#include "libasn/asnbase.h"

int ASNobject::streamRead(const std::uint8_t *, int, std::uint8_t, GenericFile *) { return 0; }

int ASNobject::streamRead(GenericFile &, std::uint8_t, GenericFile *) { return 0; }

int ASNobject::streamReadHeader(GenericFile &, int &) { return 0; }

int ASNobject::streamReadContents(GenericFile &, int, GenericFile *) { return 0; }

int ASNobject::streamWriteContents(GenericFile &, bool, GenericFile &out) { return write_contents(out); }

int ASNobject::streamWrite(GenericFile &, bool, GenericFile &) { return 0; }
