/*
 * Stamps a context with a tag at construction, zeroes the tag at destruction and compares it in
 * orvCheckCtx; resetCallState empties the report and the warning count between calls.
 */
#include "src/api/orvctx.h"

#include <cstring>

#include "src/api/orvresultcodes.h"

ORVctx::ORVctx() {
    cfgManager.setContext(this);
    std::memcpy(tag, kOrvContextTag, sizeof tag);
}

ORVctx::~ORVctx() { std::memset(tag, 0, sizeof tag); }

void ORVctx::resetCallState() {
    reportBuffer.Clear();
    report.setSink(&reportBuffer);
    warnings = 0;
}

int orvCheckCtx(const ORVctx *context) {
    if (!context) return EORV_API_INV_PAR;
    if (std::strncmp(context->tag, kOrvContextTag, sizeof context->tag) != 0) return EORV_API_INV_CTX;
    return 0;
}
