#include "src/xml/libxmlsignature/xmlencryption.h"

XmlDecryption::XmlDecryption(OVxmlCtx *ctx) : m_ctx(ctx) {}
