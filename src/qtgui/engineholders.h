#pragma once

// Scope guards for what the engine hands out: a buffer released (and wiped
// over its length) with orvDeleteBuffer, an object with orvDeleteObject.

#include "src/base/api/orvapi.h"

template <class Byte>
class releaseEngineBuffer {
public:
    // `length` (may be null) is read when the buffer is released.
    explicit releaseEngineBuffer(Byte *&buffer, int *length = nullptr) : buffer_(buffer), length_(length) {}
    ~releaseEngineBuffer() { release(); }
    releaseEngineBuffer(const releaseEngineBuffer &) = delete;
    releaseEngineBuffer &operator=(const releaseEngineBuffer &) = delete;

    void release()
    {
        if (buffer_)
            orvDeleteBuffer(buffer_, length_ ? *length_ : 0);
        buffer_ = nullptr;
        length_ = nullptr;
    }

private:
    Byte *&buffer_;
    int *length_;
};

template <class Object>
class releaseEngineObject {
public:
    explicit releaseEngineObject(Object *&object) : object_(object) {}
    ~releaseEngineObject() { release(); }
    releaseEngineObject(const releaseEngineObject &) = delete;
    releaseEngineObject &operator=(const releaseEngineObject &) = delete;

    void release()
    {
        if (object_)
            orvDeleteObject(object_);
        object_ = nullptr;
    }

private:
    Object *&object_;
};
