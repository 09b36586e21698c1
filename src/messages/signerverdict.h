#pragma once

// The verdicts of the signers of a signed message: per SignerInfo a record
// owning its signature properties, verified at the context's verification
// time within the report element "Podpis nr n".

#include <memory>
#include <string>

class MsgInfo;
class SigInfo;
class SignatureVerifier;
class SignedData;
class SignerInfo;
class SMIMEctx;
struct ORVctx;

// A record of `signer` of `signedData` owning its CMS properties (over the
// content digests of `msgCtx`; no signing-certificate attribute required).
std::unique_ptr<SigInfo> signerRecord(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, SignerInfo &signer,
                                      bool digestOptional);

// `verifier`, given the PDF signer's extra sources of the context, judges
// `record` at the context's verification time; what it throws passes.
void verifyRecord(ORVctx *ctx, SignatureVerifier &verifier, SigInfo &record);

// Appends `record` to `list`, whose status becomes the lower of its own and the record's.
void appendRecord(MsgInfo &list, std::unique_ptr<SigInfo> record);

// The phrase of the report element of signer `number` (from 1).
std::string signerElementPhrase(int number);

// Every signer of `signedData` in order, each in its element, appended to
// `list`, with the PDF signer's document timestamps of the context as its
// archive timestamps; an exception of a verifier passes with the records so
// far in `list`.
void verifyAllSigners(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, bool digestOptional, MsgInfo &list);
