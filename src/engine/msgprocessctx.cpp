// The message-pass record: its marker, its content cipher and the wipe of
// its session key.

#include "src/engine/msgprocessctx.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/engine/trvstepclbck.h"
#include "src/keydevices/trvlib.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/msgprocessctx.cpp";
}  // namespace

namespace {

// Recognises a live pass record; the same in every build.
constexpr char kMsgCtxTag[17] = "OrvalisMsgPass01";

}  // namespace

MsgProcessCtx::MsgProcessCtx() : bcAlgo(oids::des_ede3_cbc) { writeTag(); }

MsgProcessCtx::~MsgProcessCtx() {
    if (tirvaSeqId != 0) tirvaFunctions().TvEndSeq(0, tirvaSeqId);
    tirvaBuffer.reset();
    laSecureZero(sessionKey, sizeof sessionKey);
    laSecureZero(iv, sizeof iv);
    laSecureZero(signature, sizeof signature);
}

void MsgProcessCtx::writeTag() { std::memcpy(tag, kMsgCtxTag, sizeof tag); }

bool MsgProcessCtx::tagged() const { return std::memcmp(tag, kMsgCtxTag, sizeof tag) == 0; }

void MsgProcessCtx::keyCipher(int direction) {
    int blockSize = 0;
    int laBcAlgo = 0;
    VIDID_UNIT_ASSERT_TEXT(bcOidToParameters(bcAlgo, &blockSize, &laBcAlgo, nullptr, nullptr, nullptr),
                      "bcOidToParameters(msgCtx->bcAlgo, NULL, &laBcAlgo, NULL, NULL, NULL)");
    cipher = std::make_unique<LaCbc>(laBcAlgo, padding);
    cipher->setKey(sessionKey, static_cast<unsigned int>(sessionKeyLength));
    cipher->init(direction, iv, static_cast<unsigned int>(blockSize));
}
