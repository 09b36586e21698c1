/*
 * Gathers attribute values for a test and exposes them as the pointer and count that PKCS#11 calls
 * take. Values are copied into buffers the builder owns, except those given through entry, which
 * stay the caller's and so can receive output.
 */
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "pkcs11.h"

// Builds CK_ATTRIBUTE arrays whose values stay alive with the builder.
class TestTemplate {
public:
    TestTemplate &ulong(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
        return raw(type, &value, sizeof value);
    }
    TestTemplate &boolean(CK_ATTRIBUTE_TYPE type, bool value) {
        CK_BBOOL b = value ? CK_TRUE : CK_FALSE;
        return raw(type, &b, 1);
    }
    TestTemplate &bytes(CK_ATTRIBUTE_TYPE type, const std::string &value) {
        return raw(type, value.data(), value.size());
    }
    TestTemplate &raw(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
        auto &buffer = values.emplace_back(static_cast<const char *>(value), static_cast<const char *>(value) + length);
        // An empty value gets a null pointer with length 0.
        entries.push_back({type, buffer.empty() ? nullptr : buffer.data(), length});
        return *this;
    }
    // An entry with the given pointer and length as they stand.
    TestTemplate &entry(CK_ATTRIBUTE_TYPE type, void *value, CK_ULONG length) {
        entries.push_back({type, value, length});
        return *this;
    }
    CK_ATTRIBUTE *data() { return entries.empty() ? nullptr : entries.data(); }
    CK_ULONG count() const { return entries.size(); }
    CK_ATTRIBUTE &operator[](std::size_t i) { return entries[i]; }

private:
    // Growing at the end leaves earlier buffers in place, so the pointers in entries stay valid.
    std::deque<std::vector<char>> values;
    std::vector<CK_ATTRIBUTE> entries;
};
