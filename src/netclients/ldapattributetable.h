#pragma once

// The LDAP client's attribute table: the filter variables of its templates
// and the name attributes they stand for.

#include <list>
#include <string>

struct LdapAttribute {
    std::string displayName;
    std::string variable;    // "$cn"
    std::string attribute;   // "cn"
    std::string oid;         // dotted form of the attribute type
    std::string filterTerm;  // "(" + attribute + "=" + variable + ")"
};

using LdapAttributeTable = std::list<LdapAttribute>;

// Fills `table` with the rows in their order and returns it.
LdapAttributeTable &initLdapAttributeTable(LdapAttributeTable &table);

// The process-wide table, filled before main.
const LdapAttributeTable &ldapAttributeTable();
