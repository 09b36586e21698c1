#include "src/api/fileoperation.h"

#include <string>

#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/api/reportentrytag.h"
#include "src/src/orvprofile.h"

void writeUsedProfile(ORVctx *context) {
    const OrvProfile *profile = context->cfgManager.currentProfile();
    context->report.entry(ReportEntryTag("UżytyProfil")) << (profile ? profile->name : std::string());
}

FileOperation::FileOperation(ORVctx *context, const char *caption) : root_(&context->report, caption) {
    writeUsedProfile(context);
}

int FileOperation::open(const char *input, const char *output, std::int32_t removal) {
    if (input_.Open(input, "rb") != 0) return EORV_OP_INFILE;
    output_.removalMode = removal;
    if (!output_.open(output, "wb+")) return EORV_OP_OUTFILE;
    return ORV_OK;
}
