#pragma once

// What the API's format dispatch uses of the message API on existing CMS
// signatures.

class GenericFile;
struct ORVctx;

// The long or the archive form: MSG_ADD_LONG or MSG_ADD_ARCHIVE.
bool formMode(int mode);

// The CMS core of orvAddArchiveFormDetachedSignatureGF: the signers of the
// detached CMS `signature` over `data` completed to the form of `mode` and
// written to `output`; 0 or the failure's code.
int completeDetachedCms(ORVctx *ctx, int mode, GenericFile &data, GenericFile &signature, GenericFile &output,
                        ORVctx *tsCtx);
