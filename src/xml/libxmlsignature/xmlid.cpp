/*
 * Makes new element ids and resolves id references to nodes. newId draws on the monotonic clock
 * and on a counter kept in the context. resolveIdReference tries the reference as it stands, then
 * as the value of an Id, id or ID attribute, and throws when none of them resolves.
 */
#include <time.h>

#include <cstdint>
#include <string>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

void OVxmlCtx::newId(const char *prefix, std::string &id) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t counter =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    id = prefix ? prefix : "";
    // The nanosecond count goes out as two 32-bit halves: at 5 s it is 5000000000, written as 1
    // and 705032704, so with m_idCounter at 0 the prefix is followed by 1705032704_0.
    id += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(counter >> 32)));
    id += std::to_string(static_cast<std::uint32_t>(counter));
    id += '_';
    // The counter tells apart ids made within one clock reading.
    id += std::to_string(m_idCounter++);
}

xmlNodePtr resolveIdReference(xmlNodePtr contextNode, const std::string &id) {
    if (id.empty()) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    xmlNodePtr node = nullptr;
    if (resolveSingleNode(contextNode, id, &node)) return node;
    // An Id never holds a quote; one would end the literal and change the
    // expression.
    if (id.find('\'') == std::string::npos) {
        for (const char *attribute : {"Id", "id", "ID"}) {
            const std::string expression = "xpointer(//*[@" + std::string(attribute) + "='" + id + "'])";
            if (resolveSingleNode(contextNode, expression, &node)) return node;
        }
    }
    throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
}
