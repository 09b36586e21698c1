#include "src/pkcs11/pkcs11impl/token/ownedstring.h"

#include <cstring>
#include <new>

bool SetString(char **text, const char *value)
{
    if (!value) {
        delete[] *text;
        *text = nullptr;
        return true;
    }
    const std::size_t n = std::strlen(value);
    char *copy = new (std::nothrow) char[n + 1];
    if (!copy) return false;
    std::memcpy(copy, value, n + 1);
    delete[] *text;
    *text = copy;
    return true;
}

bool AppendString(char **text, const char *value)
{
    if (!value || !*value) return true;
    if (!*text) return SetString(text, value);
    const std::size_t have = std::strlen(*text);
    const std::size_t add = std::strlen(value);
    char *joined = new (std::nothrow) char[have + add + 1];
    if (!joined) return false;
    std::memcpy(joined, *text, have);
    std::memcpy(joined + have, value, add + 1);
    delete[] *text;
    *text = joined;
    return true;
}
