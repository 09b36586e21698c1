#pragma once

// Several digests fed in one pass over a message, each finished on its own
// or given as a known value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ASNobject;
class LaHash;

class MessageDigestCtx {
public:
    // Library digest numbers 1 to 8 and 10 to 13 (SHA-3); any other is an
    // assertion failure.
    explicit MessageDigestCtx(int algorithm);
    ~MessageDigestCtx();
    MessageDigestCtx(const MessageDigestCtx &) = delete;
    MessageDigestCtx &operator=(const MessageDigestCtx &) = delete;

    void reset();
    void update(const void *data, unsigned int length);
    // The object's DER encoding.
    void updateFrom(ASNobject &object);
    // Finalises once; later calls keep the first value.
    void finish();
    // False until finished.
    bool result(std::string &out) const;
    // False (nothing changed) above 64 bytes.
    bool setResult(const void *bytes, unsigned int length);
    // The running state and byte count, not finished.
    std::unique_ptr<MessageDigestCtx> clone() const;
    // Takes the running state and byte count of `from` (not finished), the
    // algorithm being the same.
    void takeRunningState(const MessageDigestCtx &from);

    int algorithm() const { return algorithm_; }
    bool finished() const { return finished_; }
    // Neither fed a byte since made or reset nor finished.
    bool unfed() const { return !fed_ && !finished_; }
    std::uint32_t byteCount() const { return byteCount_; }

private:
    MessageDigestCtx(int algorithm, LaHash *digest, std::uint32_t byteCount);

    int algorithm_;
    std::unique_ptr<LaHash> digest_;
    bool finished_ = false;
    bool fed_ = false;
    std::uint8_t result_[64] = {};
    unsigned int resultLength_ = 0;
    std::uint32_t byteCount_ = 0;
};

class MessageDigestCtxList {
public:
    MessageDigestCtxList() = default;
    virtual ~MessageDigestCtxList();
    MessageDigestCtxList(const MessageDigestCtxList &) = delete;
    MessageDigestCtxList &operator=(const MessageDigestCtxList &) = delete;

    // Every call that reaches or feeds the contexts first feeds them the
    // bytes `updateDeferred` holds.

    // The context of the algorithm, appended when there is none.
    MessageDigestCtx *add(int algorithm);
    MessageDigestCtx *find(int algorithm) const;
    // Drops every context whose algorithm is not among `algorithms`.
    void retainOnly(const std::vector<int> &algorithms);
    bool empty() const { return m_ptrList.empty(); }
    // The algorithms in list order.
    std::vector<std::int32_t> algorithms() const;
    // Every context in list order; an empty list is an assertion failure.
    void update(const void *data, unsigned int length);
    // update held back: the bytes are copied and fed when a context is next
    // reached (never, when none is), as long as all held come to `limit`
    // bytes at most; after that the held bytes and every later ones are fed
    // at once.
    void updateDeferred(const void *data, unsigned int length, std::size_t limit);
    // update of this list and of `other` with the same bytes, which pass
    // once through an algorithm of both lists whose contexts are both
    // unfed: `other`'s takes the state of this list's.
    void updateAlongside(MessageDigestCtxList &other, const void *data, unsigned int length);
    bool setResult(int algorithm, const void *bytes, unsigned int length);

protected:
    std::vector<std::unique_ptr<MessageDigestCtx>> m_ptrList;

private:
    // Feeds the held bytes to every context.
    void feedHeld() const;

    mutable std::vector<std::uint8_t> m_held;
    bool m_holding = true;
};

// The finished value of a copy of `running`, which keeps running.
std::vector<std::uint8_t> finishedCopy(const MessageDigestCtx &running);
// The digest `algorithm` of `length` bytes.
std::vector<std::uint8_t> digestOf(int algorithm, const void *data, std::size_t length);
