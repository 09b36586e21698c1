#include "src/netclients/ldapclient.h"

#include <ldap.h>
#include <sasl/sasl.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "libasn/asnobjid.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/utfcodec.h"
#include "src/core/dnutils.h"
#include "src/netclients/ldapattributetable.h"

namespace {

using Values = std::vector<std::vector<std::uint8_t>>;

constexpr int kPageSize = 1000;
// What each page counts toward the size limit, so that a directory that
// keeps handing out cookies without entries cannot hold the search forever.
constexpr std::size_t kPageCost = 1024;
// Room for the framing of one protocol message around its values.
constexpr std::size_t kMessageOverhead = 64 * 1024;

// The client's LDAP handle, unbound when it goes away.
struct Session {
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() {
        if (ld) ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
    LDAP *ld = nullptr;
};

// Characters of a host name or address; anything else could change the URI.
bool plainHost(const std::string &host) {
    if (host.empty()) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

// ldap_init, protocol version 3 and ldap_connect: 0 or 17.
int openSession(Session &session, const SrvDsc &server, int connectTimeout, std::size_t maxDataSize) {
    if (!plainHost(server.host) || server.port <= 0 || server.port > 65535) return 17;
    const std::string uri = "ldap://" + server.host + ":" + std::to_string(server.port);
    if (ldap_initialize(&session.ld, uri.c_str()) != LDAP_SUCCESS || !session.ld) return 17;
    int version = LDAP_VERSION3;
    if (ldap_set_option(session.ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS) return 17;
    if (connectTimeout > 0) {
        timeval limit{connectTimeout, 0};
        if (ldap_set_option(session.ld, LDAP_OPT_NETWORK_TIMEOUT, &limit) != LDAP_OPT_SUCCESS) return 17;
    }
    // No single message may exceed what a whole search may collect.
    Sockbuf *sb = nullptr;
    if (ldap_get_option(session.ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb) {
        ber_len_t largest = maxDataSize > (ULONG_MAX - kMessageOverhead) ? ULONG_MAX : maxDataSize + kMessageOverhead;
        ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &largest);
    }
    if (ldap_connect(session.ld) != LDAP_SUCCESS) return 17;
    return 0;
}

// Takes the defaults SASL offers for every question.
int saslDefaults(LDAP *, unsigned, void *, void *interactions) {
    for (auto *in = static_cast<sasl_interact_t *>(interactions); in && in->id != SASL_CB_LIST_END; ++in) {
        in->result = in->defresult ? in->defresult : "";
        in->len = static_cast<unsigned>(std::strlen(static_cast<const char *>(in->result)));
    }
    return LDAP_SUCCESS;
}

// The bind the server asks for: 0 or 18.
int bindSession(Session &session, const SrvDsc &server) {
    int rc = LDAP_SUCCESS;
    if (server.winAuth) {
        // The Kerberos ticket of the user stands in for the Windows logon.
        rc = ldap_sasl_interactive_bind_s(session.ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                          saslDefaults, nullptr);
    } else if (!server.user.empty()) {
        berval credentials{static_cast<ber_len_t>(server.password.size()), const_cast<char *>(server.password.data())};
        rc = ldap_sasl_bind_s(session.ld, server.user.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                              nullptr);
    }
    return rc == LDAP_SUCCESS ? 0 : 18;
}

// Appends every value of every attribute of `entry`; false once the values
// collected pass `limit`.
bool collectEntry(LDAP *ld, LDAPMessage *entry, Values &values, std::size_t &total, std::size_t limit) {
    BerElement *ber = nullptr;
    bool within = true;
    for (char *attribute = ldap_first_attribute(ld, entry, &ber); attribute && within;
         attribute = ldap_next_attribute(ld, entry, ber)) {
        berval **found = ldap_get_values_len(ld, entry, attribute);
        for (berval **v = found; v && *v && within; ++v) {
            const std::size_t n = (*v)->bv_len;
            if (total > limit || n > limit - total) {
                within = false;
                break;
            }
            total += n;
            const auto *bytes = reinterpret_cast<const std::uint8_t *>((*v)->bv_val);
            values.emplace_back(bytes, bytes + n);
        }
        if (found) ldap_value_free_len(found);
        ldap_memfree(attribute);
    }
    if (ber) ber_free(ber, 0);
    return within;
}

struct SearchOutcome {
    int rc = LDAP_SUCCESS;  // the LDAP result; client-side codes are negative
    bool tooLarge = false;
    bool parseFailed = false;
    LDAPControl **controls = nullptr;  // of the result, for the caller to free
};

struct SearchRequest {
    const char *base;
    int scope;
    const char *filter;
    char **attributes;
    LDAPControl **serverControls;
    std::optional<int> timeLimit;
};

// One search whose entries are collected as they arrive, so that no more
// than the limit is ever held.
SearchOutcome runSearch(LDAP *ld, const SearchRequest &request, Values &values, std::size_t &total,
                        std::size_t limit) {
    SearchOutcome out;
    timeval limitValue{request.timeLimit.value_or(0), 0};
    timeval *timeLimit = request.timeLimit.value_or(0) > 0 ? &limitValue : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitValue.tv_sec);
    int id = 0;
    out.rc = ldap_search_ext(ld, request.base, request.scope, request.filter, request.attributes, 0,
                             request.serverControls, nullptr, timeLimit, 0, &id);
    if (out.rc != LDAP_SUCCESS) return out;
    for (;;) {
        timeval wait{0, 0};
        if (timeLimit) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            const long long us = left.count() > 0 ? left.count() : 1;
            wait = {static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
        }
        LDAPMessage *message = nullptr;
        const int type = ldap_result(ld, id, LDAP_MSG_ONE, timeLimit ? &wait : nullptr, &message);
        if (type <= 0) {
            if (message) ldap_msgfree(message);
            if (type == 0) {
                ldap_abandon_ext(ld, id, nullptr, nullptr);
                out.rc = LDAP_TIMEOUT;
            } else if (ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &out.rc) != LDAP_OPT_SUCCESS || out.rc == LDAP_SUCCESS) {
                out.rc = LDAP_OTHER;
            }
            return out;
        }
        if (type == LDAP_RES_SEARCH_ENTRY) {
            const bool within = collectEntry(ld, message, values, total, limit);
            ldap_msgfree(message);
            if (!within) {
                ldap_abandon_ext(ld, id, nullptr, nullptr);
                out.tooLarge = true;
                return out;
            }
            continue;
        }
        if (type == LDAP_RES_SEARCH_RESULT) {
            int rc = LDAP_OTHER;
            if (ldap_parse_result(ld, message, &rc, nullptr, nullptr, nullptr, &out.controls, 1) != LDAP_SUCCESS) {
                out.parseFailed = true;
                rc = LDAP_OTHER;
            }
            out.rc = rc;
            return out;
        }
        ldap_msgfree(message);  // references and anything else
    }
}

// The codes shared by both searches.
int commonResult(int rc, int otherwise) {
    switch (rc) {
        case LDAP_TIMELIMIT_EXCEEDED: return 21;
        case LDAP_SIZELIMIT_EXCEEDED: return 22;
        case LDAP_NO_SUCH_OBJECT: return 42;
        case LDAP_FILTER_ERROR:
        case 87: return 33;
        default: return otherwise;
    }
}

template <class T>
void appendDecoded(const Values &values, ASNsequenceList<T> &results) {
    for (const auto &value : values) {
        if (value.size() > static_cast<std::size_t>(INT_MAX)) continue;
        std::unique_ptr<T> item(new (std::nothrow) T());
        if (!item || item->readFrom(value.data(), static_cast<int>(value.size()), 0) <= 0) continue;
        if (results.AddTail(item.get())) item.release();
    }
}

}  // namespace

std::string LdapClient::escapeForFilter(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '*' || c == '\\' || c == '\0') {
            char digits[2];
            binaryToHexLower(&c, 1, digits, nullptr);
            out += '\\';
            out.append(digits, 2);
        } else {
            out += c;
        }
    }
    return out;
}

std::string LdapClient::attributeValueForFilter(DistinguishedName &name, const std::string &oid) {
    AttributeValue *found = nullptr;
    try {
        found = name.findAttribute(ASNobjectId(oid.c_str()));
    } catch (const std::exception &) {
        return {};
    }
    if (!found) return {};
    const int capacity = found->value.contentLen > (INT_MAX - 1) / 3 ? 0 : 3 * found->value.contentLen + 1;
    if (capacity <= 0) return {};
    std::string text(static_cast<std::size_t>(capacity), '\0');
    int length = capacity;
    if (attributeValueToText(found->value, text.data(), &length) != DN_OK || length < 0 || length >= capacity)
        return {};
    text.resize(static_cast<std::size_t>(length));
    return escapeForFilter(text);
}

std::string LdapClient::expandFilterTemplate(const std::string &filterTemplate, DistinguishedName &name) {
    std::string out = filterTemplate;
    std::size_t pos = out.find('$');
    while (pos != std::string::npos) {
        const LdapAttribute *row = nullptr;
        for (const LdapAttribute &candidate : ldapAttributeTable())
            if (out.compare(pos, candidate.variable.size(), candidate.variable) == 0) {
                row = &candidate;
                break;
            }
        std::size_t next = pos + 1;
        if (row) {
            bool present = false;
            try {
                present = name.findAttribute(ASNobjectId(row->oid.c_str())) != nullptr;
            } catch (const std::exception &) {
            }
            if (present) {
                const std::string value = attributeValueForFilter(name, row->oid);
                out.replace(pos, row->variable.size(), value);
                next = pos + value.size();
            }
        }
        pos = out.find('$', next);
    }
    return out;
}

int LdapClient::simpleSearch(const SrvDsc &server, const std::string &filter, Values &values) {
    Session session;
    int r = openSession(session, server, connectTimeout, maxDataSize);
    if (r != 0) return r;
    r = bindSession(session, server);
    if (r != 0) return r;
    // Text is UTF-8 throughout the engine: the filter goes out as it is.
    if (filter.empty() || utf8Check(filter.data(), static_cast<std::int32_t>(filter.size())) == 0 ||
        filter.find('\0') != std::string::npos)
        return 33;
    std::size_t total = 0;
    const SearchRequest request{server.rootDn.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), nullptr, nullptr,
                                std::nullopt};
    const SearchOutcome out = runSearch(session.ld, request, values, total, maxDataSize);
    if (out.controls) ldap_controls_free(out.controls);
    if (out.tooLarge || out.rc != LDAP_SUCCESS || out.parseFailed) values.clear();
    if (out.tooLarge) return 22;
    if (out.parseFailed) return 19;
    if (out.rc == LDAP_SUCCESS) return 0;
    if (out.rc == LDAP_PROTOCOL_ERROR) return 25;
    return commonResult(out.rc, 19);
}

int LdapClient::pagedSearch(const SrvDsc &server, const std::optional<std::string> &filter,
                            std::optional<int> timeLimit, Values &values) {
    Session session;
    int r = openSession(session, server, connectTimeout, maxDataSize);
    if (r != 0) return r;
    r = bindSession(session, server);
    if (r != 0) return r;
    std::vector<char *> attributes;
    for (const std::string &a : server.attributes) attributes.push_back(const_cast<char *>(a.c_str()));
    attributes.push_back(nullptr);
    static const int kScopes[] = {LDAP_SCOPE_BASE, LDAP_SCOPE_ONELEVEL, LDAP_SCOPE_SUBTREE};
    if (server.scope < 0 || server.scope > 2) return 33;
    std::string text = filter ? *filter : server.filter;
    if (text.empty()) text = "(objectClass=*)";
    if (timeLimit && *timeLimit < 0) return 33;

    berval cookie{0, nullptr};
    std::size_t total = 0;
    int result = 0;
    for (;;) {
        LDAPControl *page = nullptr;
        if (ldap_create_page_control(session.ld, kPageSize, cookie.bv_val ? &cookie : nullptr, 1, &page) !=
            LDAP_SUCCESS) {
            result = 40;
            break;
        }
        LDAPControl *controls[] = {page, nullptr};
        const SearchRequest request{server.rootDn.c_str(), kScopes[server.scope], text.c_str(),
                                    server.attributes.empty() ? nullptr : attributes.data(), controls, timeLimit};
        SearchOutcome out = runSearch(session.ld, request, values, total, maxDataSize);
        ldap_control_free(page);
        if (out.tooLarge) {
            result = 22;
        } else if (out.rc == LDAP_SUCCESS || out.rc == LDAP_PARTIAL_RESULTS) {
            LDAPControl *response =
                out.parseFailed ? nullptr : ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, out.controls, nullptr);
            ber_int_t estimate = 0;
            if (cookie.bv_val) ber_memfree(cookie.bv_val);
            cookie = {0, nullptr};
            if (!response || ldap_parse_pageresponse_control(session.ld, response, &estimate, &cookie) != LDAP_SUCCESS)
                result = 40;
            else if (cookie.bv_len != 0 && (total > maxDataSize || kPageCost > maxDataSize - total))
                result = 22;
            else if (cookie.bv_len != 0)
                total += kPageCost;
        } else {
            result = commonResult(out.rc, 40);
        }
        if (out.controls) ldap_controls_free(out.controls);
        if (result != 0 || cookie.bv_len == 0) break;
    }
    if (cookie.bv_val) ber_memfree(cookie.bv_val);
    if (result != 0) values.clear();
    return result;
}

int LdapClient::searchCertificatesByFilter(const SrvDsc &server, const std::optional<std::string> &filter,
                                           ASNsequenceList<SignedCertificate> &results, std::optional<int> timeLimit) {
    Values values;
    const int r = pagedSearch(server, filter, timeLimit, values);
    appendDecoded(values, results);
    return r;
}

int LdapClient::searchCertificatesByName(const SrvDsc &server, DistinguishedName &name,
                                         ASNsequenceList<SignedCertificate> &results) {
    Values values;
    const int r = simpleSearch(server, expandFilterTemplate(server.filter, name), values);
    appendDecoded(values, results);
    return r;
}

int LdapClient::searchCrls(const SrvDsc &server, ASNsequenceList<SignedCertRevList> &results) {
    Values values;
    DistinguishedName &caName = const_cast<DistinguishedName &>(server.caName);
    const int r = simpleSearch(server, expandFilterTemplate(server.filter, caName), values);
    appendDecoded(values, results);
    if (r == 0 && results.GetCount() == 0) return 16;
    return r;
}
