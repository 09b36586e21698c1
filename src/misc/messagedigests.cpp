/*
 * Runs one or several hash computations over a message that arrives in pieces. A MessageDigestCtx
 * owns one library hash object and becomes finished either through finish or through a value given
 * to setResult; a MessageDigestCtxList owns several and passes the same bytes to each. The list
 * may hold back early bytes in m_held, and feedHeld must run before the set of contexts changes or
 * newer bytes are fed, or a context would see the wrong message. Failures of the hash library
 * leave here as VididException.
 */
#include "src/misc/messagedigests.h"

#include <algorithm>
#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "libasn/asnbase.h"
#include "libutils/src/vidid.h"

namespace {

// The library's failures become the assertion exception with its text.
template <class F>
void guarded(F &&f) {
    try {
        f();
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

LaHash *createDigest(int algorithm) {
    VIDID_ASSERT((algorithm >= 1 && algorithm <= 8) || (algorithm >= 10 && algorithm <= 13));
    LaHash *hash = nullptr;
    guarded([&] { hash = laHashCreateObject(static_cast<LaHashAlgo>(algorithm)); });
    VIDID_ASSERT(hash != nullptr);
    return hash;
}

}  // namespace

MessageDigestCtx::MessageDigestCtx(int algorithm) : algorithm_(algorithm), digest_(createDigest(algorithm)) {
    reset();
}

// For copies: no reset here, as init would discard the state the cloned hash object carries.
MessageDigestCtx::MessageDigestCtx(int algorithm, LaHash *digest, std::uint32_t byteCount)
    : algorithm_(algorithm), digest_(digest), byteCount_(byteCount) {}

MessageDigestCtx::~MessageDigestCtx() = default;

void MessageDigestCtx::reset() {
    finished_ = false;
    fed_ = false;
    resultLength_ = 0;
    byteCount_ = 0;
    guarded([&] { digest_->init(); });
}

void MessageDigestCtx::update(const void *data, unsigned int length) {
    guarded([&] { digest_->step(static_cast<const LaOctet *>(data), length); });
    // The count wraps at 2^32 bytes, so fed_ and not a zero count tells whether bytes came in; an
    // empty update leaves both as they are.
    byteCount_ += length;
    fed_ = fed_ || length > 0;
}

void MessageDigestCtx::updateFrom(ASNobject &object) {
    guarded([&] { object.hashEncoding(digest_.get()); });
    byteCount_ += static_cast<std::uint32_t>(object.encodedLength());
    fed_ = true;
}

void MessageDigestCtx::finish() {
    if (finished_) return;
    guarded([&] {
        digest_->finish();
        resultLength_ = digest_->getHashOctets();
        VIDID_ASSERT(resultLength_ <= sizeof result_);
        digest_->getHash(resultLength_, result_);
    });
    finished_ = true;
}

bool MessageDigestCtx::result(std::string &out) const {
    if (!finished_) return false;
    out.assign(reinterpret_cast<const char *>(result_), resultLength_);
    return true;
}

// A value set here also makes a later finish() return at once, so the given bytes are not replaced
// by computed ones.
bool MessageDigestCtx::setResult(const void *bytes, unsigned int length) {
    if (length > sizeof result_ || (length > 0 && !bytes)) return false;
    if (length > 0) std::memcpy(result_, bytes, length);
    resultLength_ = length;
    finished_ = true;
    return true;
}

std::unique_ptr<MessageDigestCtx> MessageDigestCtx::clone() const {
    LaHash *copy = nullptr;
    guarded([&] { copy = digest_->clone(); });
    VIDID_ASSERT(copy != nullptr);
    std::unique_ptr<MessageDigestCtx> made(new MessageDigestCtx(algorithm_, copy, byteCount_));
    made->fed_ = fed_;
    return made;
}

void MessageDigestCtx::takeRunningState(const MessageDigestCtx &from) {
    VIDID_ASSERT(from.algorithm_ == algorithm_);
    LaHash *copy = nullptr;
    // Cloned before any member changes: if the library throws, this context keeps its own state.
    guarded([&] { copy = from.digest_->clone(); });
    VIDID_ASSERT(copy != nullptr);
    digest_.reset(copy);
    byteCount_ = from.byteCount_;
    fed_ = from.fed_;
    finished_ = false;
    resultLength_ = 0;
}

MessageDigestCtxList::~MessageDigestCtxList() = default;

MessageDigestCtx *MessageDigestCtxList::add(int algorithm) {
    // Bytes held so far came before the new context and must not reach it, so they go to the
    // present ones first.
    feedHeld();
    if (MessageDigestCtx *existing = find(algorithm)) return existing;
    m_ptrList.push_back(std::make_unique<MessageDigestCtx>(algorithm));
    return m_ptrList.back().get();
}

MessageDigestCtx *MessageDigestCtxList::find(int algorithm) const {
    feedHeld();
    for (const auto &ctx : m_ptrList)
        if (ctx->algorithm() == algorithm) return ctx.get();
    return nullptr;
}

void MessageDigestCtxList::retainOnly(const std::vector<int> &algorithms) {
    feedHeld();
    // Pointers that add or find gave for a dropped context dangle afterwards.
    std::erase_if(m_ptrList, [&](const std::unique_ptr<MessageDigestCtx> &ctx) {
        return std::find(algorithms.begin(), algorithms.end(), ctx->algorithm()) == algorithms.end();
    });
}

std::vector<std::int32_t> MessageDigestCtxList::algorithms() const {
    std::vector<std::int32_t> out;
    out.reserve(m_ptrList.size());
    for (const auto &ctx : m_ptrList) out.push_back(ctx->algorithm());
    return out;
}

void MessageDigestCtxList::update(const void *data, unsigned int length) {
    VIDID_ASSERT(m_ptrList.size() != 0);
    feedHeld();
    for (const auto &ctx : m_ptrList) ctx->update(data, length);
}

void MessageDigestCtxList::updateDeferred(const void *data, unsigned int length, std::size_t limit) {
    VIDID_ASSERT(m_ptrList.size() != 0);
    // Testing length first keeps limit - length from wrapping. With a limit of 100 and 60 bytes
    // held, 40 more are held too, while 41 end the holding for good, as m_holding is not set
    // again.
    if (m_holding && length <= limit && m_held.size() <= limit - length) {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        m_held.insert(m_held.end(), bytes, bytes + length);
        return;
    }
    m_holding = false;
    update(data, length);
}

void MessageDigestCtxList::feedHeld() const {
    if (m_held.empty()) return;
    std::vector<std::uint8_t> held;
    // Emptied before feeding, so that a throw midway cannot lead to the same bytes being fed
    // twice.
    held.swap(m_held);
    for (const auto &ctx : m_ptrList) ctx->update(held.data(), static_cast<unsigned int>(held.size()));
}

void MessageDigestCtxList::updateAlongside(MessageDigestCtxList &other, const void *data, unsigned int length) {
    VIDID_ASSERT(m_ptrList.size() != 0 && other.m_ptrList.size() != 0);
    feedHeld();
    other.feedHeld();
    // Chosen before this list is fed.
    std::vector<const MessageDigestCtx *> sources(other.m_ptrList.size(), nullptr);
    // If this list has algorithms 1 and 2 and the other 2 and 3, all unfed, this list's 2 hashes
    // the bytes and the other's 2 copies its state, while the other's 3 hashes them itself.
    for (std::size_t i = 0; i < other.m_ptrList.size(); ++i) {
        const MessageDigestCtx *mine = other.m_ptrList[i]->unfed() ? find(other.m_ptrList[i]->algorithm()) : nullptr;
        if (mine && mine->unfed()) sources[i] = mine;
    }
    update(data, length);
    for (std::size_t i = 0; i < other.m_ptrList.size(); ++i) {
        if (sources[i])
            other.m_ptrList[i]->takeRunningState(*sources[i]);
        else
            other.m_ptrList[i]->update(data, length);
    }
}

bool MessageDigestCtxList::setResult(int algorithm, const void *bytes, unsigned int length) {
    MessageDigestCtx *ctx = find(algorithm);
    return ctx && ctx->setResult(bytes, length);
}

std::vector<std::uint8_t> finishedCopy(const MessageDigestCtx &running) {
    std::unique_ptr<MessageDigestCtx> copy = running.clone();
    copy->finish();
    std::string value;
    copy->result(value);
    std::vector<std::uint8_t> out(value.begin(), value.end());
    // The string is a second copy of the digest and is cleared before its memory is released.
    laSecureZero(value.data(), value.size());
    return out;
}

std::vector<std::uint8_t> digestOf(int algorithm, const void *data, std::size_t length) {
    MessageDigestCtx digest(algorithm);
    // Empty input skips the update, so data may be null then; the result is the digest of the
    // empty message.
    if (length) digest.update(data, static_cast<unsigned int>(length));
    return finishedCopy(digest);
}
