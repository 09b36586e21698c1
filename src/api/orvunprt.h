#pragma once

// Unprotecting a message of the privacy-enhanced text form that the reader
// has described: the session key, the decrypted body, every originator's
// verdict, and optionally the content written again as a MIC-ONLY message.

#include <memory>

class GenericFile;
class MsgInfo;
class OrvInfo;
struct ORVctx;

// Decrypts (proc types 'E', 'S') or reads ('M') the body of `input`
// described by `info` into `output` and verifies every signer info; the
// result list (kind 5, the proc type as its mode) keeps `info` and the run's
// digests for its records. With `rewrap` the output is read back and written
// there as a MIC-ONLY message (`output` must then be readable). 0 or an
// engine code; nothing is handed out on failure.
int unprotectPrivacyEnhancedMessage(GenericFile *output, GenericFile *rewrap, const std::shared_ptr<OrvInfo> &info,
                                    GenericFile *input, ORVctx *ctx, MsgInfo **list);
