#include "labasic/laconv/laconv.h"

#include "labasic/laexception.h"

char &LaConv::operator[](unsigned int idx) {
    if (idx >= length) LA_THROW(LaAccessException, "To large index.", "char& LaConv::operator [](unsigned int idx)");
    return reinterpret_cast<char &>(data[idx]);
}

LaOctet *LaConv::getData() { return data.getBuffer(); }

const LaOctet *LaConv::getData() const { return data.getBuffer(); }

char *LaConv::getChars() { return reinterpret_cast<char *>(data.getBuffer()); }

const char *LaConv::getChars() const { return reinterpret_cast<const char *>(data.getBuffer()); }
