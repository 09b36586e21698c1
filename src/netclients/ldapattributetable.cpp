#include "src/netclients/ldapattributetable.h"

namespace {

struct Row {
    const char *displayName, *variable, *attribute, *oid;
};

constexpr Row kRows[] = {
    {"Nazwa powszechna", "$cn", "cn", "2.5.4.3"},
    {"Kraj", "$c", "c", "2.5.4.6"},
    {"Jednostka organizacyjna", "$ou", "ou", "2.5.4.11"},
    {"Organizacja", "$o", "o", "2.5.4.10"},
    {"Nazwisko", "$sn", "sn", "2.5.4.4"},
    {"Województwo", "$st", "st", "2.5.4.8"},
    {"Adres e-mail", "$mail", "mail", "1.2.840.113549.1.9.1"},
    {"userPrincipalName", "$mail", "userPrincipalName", "1.2.840.113549.1.9.1"},
    {"Lokalizacja", "$l", "l", "2.5.4.7"},
};

LdapAttributeTable table;
// Built during static initialisation; the engine keeps the list's address.
const LdapAttributeTable *const builtTable = &initLdapAttributeTable(table);

}  // namespace

LdapAttributeTable &initLdapAttributeTable(LdapAttributeTable &out) {
    for (const Row &r : kRows)
        out.push_back({r.displayName, r.variable, r.attribute, r.oid,
                       std::string("(") + r.attribute + "=" + r.variable + ")"});
    return out;
}

const LdapAttributeTable &ldapAttributeTable() { return *builtTable; }
