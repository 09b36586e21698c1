// Incremental header of a CHOICE: the identifier octet chooses the alternative.

#include "libasn/asnchoice.h"
#include "libasn/asnincr.h"
#include "libasn/asnio.h"

int ASNchoice::streamReadHeader(GenericFile &in, int &length) {
    ASNStreamCtx &ctx = *streamCtx;
    if (ctx.headerState == 0) {
        std::uint8_t id = 0;
        const int r = asnio::readOctet(in, id);
        if (r <= 0) return r < 0 ? EASN_FILE : EASN_INCOMPLETE;
        ASNobject **list = alternatives();
        ASNobject *alternative = nullptr;
        for (int i = 0; list[i] && !alternative; ++i)
            if (((list[i]->tag ^ id) & ~0x20) == 0) alternative = list[i];
        // The alternative takes the identifier over as its own header read would.
        if (!alternative || !asnincr::acceptIdentifier(*alternative, id)) return 0;
        setChosen(alternative);
        ctx.headerState = 1;
    }
    return asnincr::streamReadLength(*this, in, length);
}
