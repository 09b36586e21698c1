/*
 * Normalises a keyword in the caller's own string, then finds its code; the string stays changed
 * even without a match.
 */
#include "src/base/dnkeyword.h"

#include "libutils/src/strutil.h"

bool lookupDnKeyword(const std::map<std::string, int> &codeOfKeyword, std::string &keyword, int &code) {
    trimString(keyword);
    if (keyword.rfind("oid.", 0) == 0 || keyword.rfind("OID.", 0) == 0) keyword.erase(0, 4);
    const auto it = codeOfKeyword.find(keyword);
    if (it == codeOfKeyword.end()) return false;
    code = it->second;
    return true;
}
