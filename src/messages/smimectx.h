#pragma once

// The message-processing context: one CMS message created, read or extended
// from start to end through two processing stages. The cryptography is the
// key manager's; the context decides what goes into the CMS structures.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libx509/attribut.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvobject.h"
#include "src/messages/base64codec.h"
#include "src/messages/econtenttrace.h"
#include "src/messages/protmsgpipe.h"
#include "src/messages/writesmimeheader.h"

struct ORVctx;
class ASNinteger;
class AlgorithmIdentifier;
class DistinguishedName;
class SignedCertificate;
class SignerInfo;
class SigInfo;
struct MsgProcessCtx;
class CertificatePath;
class KeyManager;
class ReportStream;
class SMimeMessageReader;

// The marker of a live message context, 16 characters.
inline constexpr char kSmimeCtxTag[17] = "OrvalisMsgCtx_07";

class SMIMEctx;

// 0 for a live message context (one that carries the tag), EORV_API_INV_PAR otherwise.
int checkMsgCtx(const SMIMEctx *msgCtx);

class SMIMEctx : public ORVObject {
public:
    SMIMEctx(bool decryptOnly, ReportStream *report);
    ~SMIMEctx() override;
    SMIMEctx(const SMIMEctx &) = delete;
    SMIMEctx &operator=(const SMIMEctx &) = delete;

    // ---- creating a message ----
    int processInit(int mode, GenericFile *out);
    int processStep(GenericFile *in, GenericFile *out);
    int processFinish(GenericFile *out);
    int pushContent(const std::uint8_t *data, int length, GenericFile *out);

    void prepareEncapContent(SignedData &signedData);
    void addDigestAlgorithm(SignedData &signedData, int hashId);
    void mergeSignedDataHeader(SignedData &target, SignedData &source);
    void copySignedData(SignedData &target, SignedData &source);
    static bool locateEncapsulatedContent(GenericFile &file, std::int64_t &seqStart, int &eocCount,
                                          std::int64_t &contentStart, std::int64_t &contentLength);

    MsgProcessCtx *activeMsgCtx();
    MsgProcessCtx *primaryMsgCtx();

    // The hash in force for the context's signatures and, when the user
    // certificate has an RSASSA-PSS key with parameters, the hash those name.
    std::vector<int> signingHashes();

private:
    // `length` random bytes from the key manager's generator for the header
    // writer: 0 or the engine code of the failure.
    int drawRandom(std::uint8_t *buffer, int length);
    // The inner MIME header is not (or no longer) to be written.
    bool innerHeaderSkipped();
    // The message gets no inner MIME header at all (plain CMS, the second
    // pass of two, options 20 and 24).
    bool innerHeaderSuppressed();
    // The content goes to the primary stage as it is read: no header, no
    // encoding, no CMS structure to write it into, no copy kept and no
    // second digest list of its own to feed.
    bool contentPassesThrough();

public:

    // ---- signer information and signature value ----
    // Builds, signs (and timestamps when asked) one SignerInfo of the
    // context's signing key and appends it to `signedData`.
    int addSignerInfo(SignedData &signedData);
    // Version, identifiers, algorithms and the CAdES signed attributes.
    int fillSignerInfo(SignerInfo &signerInfo, int hashId, int scheme, DistinguishedName &issuer, ASNinteger &serial,
                       const std::uint8_t *certDigest, int certDigestLength, SignedCertificate *signerCert);
    // The messageDigest attribute and the signature over the signed
    // attributes; `certKeyAlgorithm` is the certificate's RSASSA-PSS key
    // algorithm whose parameters bind, or null.
    int createSignature(SignedData &signedData, SignerInfo &signerInfo, int hashId,
                        const AlgorithmIdentifier *certKeyAlgorithm);
    // The bare signature of the content digest into `signatureValue`.
    int createBareSignature(int hashId);
    // One id-aa-signatureTimeStampToken per token over the signature value.
    int addSignatureTimestamp(SignerInfo &signerInfo);
    int addTimestampsToAll(SignedData &signedData);
    int timestampCountersignatures(SignerInfo &signerInfo);
    // The content digest of `hashId`: the kept one when it is of that hash,
    // else finished from the active message state (and kept when none is).
    // 113 with its report entry when the state has no digest of that hash.
    int contentDigest(int hashId, std::vector<std::uint8_t> &out);

    // ---- session keys and recipients ----
    // Prepares the content-encryption key of the encrypting state and writes
    // one RecipientInfo per recipient of `recipients` (`recipientsLength`
    // bytes: names separated by commas, or the descriptor form starting with
    // a 0 byte) into `envelopedData`: 0 or an engine code.
    int encryptSessionKey(const char *recipients, std::size_t recipientsLength, EnvelopedData &envelopedData);
    // The Tirva device's encrypted keys for the kept recipients into
    // `deviceKeys`, its sequence ended: 0 or an engine code.
    int finishDeviceEncryption();
    // The device step at the end of an encryption: finishDeviceEncryption,
    // then the placeholder IV and keys in `out` replaced by the real ones.
    int finishDevicePlaceholders(GenericFile *out);
    // Finds the recipient of the user's decryption certificate among the
    // recipients of `encryptedContentInfo` and has the key manager recover
    // the content-encryption key into the primary state: 0 or an engine code.
    int decryptSessionKey(EncryptedContentInfo &encryptedContentInfo);
    // The first entry of `kari` that names the user's decryption
    // certificate, or null.
    static RecipientEncryptedKey *findRecipientEncryptedKey(KeyManager &keyManager, KeyAgreeRecipientInfo &kari,
                                                            bool lenient);
    // The offset of the first occurrence of the `length` bytes of `pattern`
    // in `stream`, or -1; the stream position is kept.
    static std::int64_t findInStream(GenericFile &stream, const std::uint8_t *pattern, std::int64_t length);
    // The state that encrypts: the second stage's when signing and
    // encrypting in cmsMode, else the primary stage's.
    MsgProcessCtx *encryptionMsgCtx();

    // ---- updating and decoding an existing message ----
    // Adding to the signed message read from the input (a signer, signature
    // timestamps, the long or archive form, a countersignature): plain CMS
    // through the primary stage, S/MIME through the reader.
    int updateInit(int mode, GenericFile *output);
    int updateStep(GenericFile *input, GenericFile *output);
    int updateFinish(GenericFile *output);
    // Reading a protected message: decryption and/or verification.
    int decodeInit(int mode);
    int decodeStep(GenericFile *input, GenericFile *output);
    int decodeFinish(GenericFile *output);

    // The encapsulated content info of the written blocks (long and archive forms).
    EContentTrace eContentTrace;
    // The next plain-CMS update block starts a run of the existing message.
    bool updateRestart = false;
    // A plain-CMS verify-and-decrypt decode holds the first decrypted bytes
    // until they tell whether they are signed data to verify or the content
    // itself (then nothing is verified).
    MemFile decryptedHead;
    bool decryptedRouted = false;

    // ---- countersignatures and forms on a stored message ----
    // Work of the update finish on the SignedData it writes: countersignatures
    // of the signer(s) `countersignTarget` chooses into `signedData`; the long
    // or archive form (`mode` MSG_ADD_LONG or MSG_ADD_ARCHIVE) of every signer
    // of `signedMsg`. 0 or an engine code; on failure the finish writes nothing.
    int addCountersignature(SignedData *signedData);
    int addForms(int mode);

private:
    // One countersignature over the `length` bytes of `value` appended to
    // `attributes`, the user certificate added to `signedData`: 0 or a code.
    int countersignValue(ORVctx *ctx, SignedData &signedData, const std::uint8_t *value, std::size_t length,
                         ASNsetList<Attribute> &attributes);
    // The target below `record` (a countersignature) countersigned: its
    // update into `attributes` (kFound), a failure in `code` (kFailed), or
    // not in this subtree (kNotHere).
    enum FindResult { kFound = 0, kFailed = 1, kNotHere = 2 };
    FindResult findAndCountersign(SignedData &signedData, SigInfo &record, int &code,
                                  ASNsetList<Attribute> &attributes, int depth);
    // Every countersignature below `record` and `record` itself countersigned;
    // the record's updated countersignatures and its new one in `attributes`.
    int countersignSubtree(SignedData &signedData, SigInfo &record, ASNsetList<Attribute> &attributes, int depth);
    // `signerInfo` and every countersignature below it countersigned.
    int countersignSignerTree(SignedData &signedData, SignerInfo &signerInfo);

public:

    char tag[17] = {};
    ORVctx *orvCtx = nullptr;
    ORVctx *tsaCtx = nullptr;
    int countersignTarget = 0;
    std::uint8_t targetDigest[20] = {};
    std::vector<std::uint8_t> targetParentValue;
    int mode = 0;
    bool cmsMode = false;
    bool contentInfoOutput = false;
    bool rawCms = false;
    bool multipartSigned = false;
    bool readerSwitch = false;
    // Set by the update operations while a signature is added to an S/MIME message.
    bool addingFlag = false;
    bool readerFlag2 = false;
    bool innerMimeHeader = true;
    bool base64Output = false;
    int readerCounter = 1;
    // Construction arguments of the S/MIME reader.
    bool decryptOnly = false;
    ReportStream *report = nullptr;
    std::unique_ptr<SMimeMessageReader> reader;
    GenericFile *attachmentOut = nullptr;
    std::list<std::string> texts;
    char messageName[256] = "Orvalis message";
    SMIMEHeaderWriter writer;
    MemFile contentCopy;
    std::vector<std::uint8_t> messageDigest;
    int messageDigestAlgo = 0;
    // The digests an existing signature named for the pass
    // (orvSetDigestAlgoFromMsgSignature).
    std::vector<int> namedDigests;
    ContentInfo<SignedData> signedMsg;
    bool signedMsgReady = false;
    ContentInfo<EnvelopedData> envelopedMsg;
    bool envelopedMsgReady = false;
    ContentInfo<SignedData> existingMsg;
    bool existingMsgReady = false;
    std::string signatureValue;
    ProtMsgPipe stage1;
    ProtMsgPipe stage2;
    std::vector<std::uint8_t> scratch;
    ASNsequenceList<ASNoctstr> deviceKeys;
    std::unique_ptr<ASNsequenceList<CertificatePath>> deviceRecipients;
    EncodeBase64 base64Encoder;
    // The recipient decryptSessionKey found uses key agreement.
    bool keyAgreement = false;
};
