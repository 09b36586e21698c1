#pragma once

// Stream filters between transfer encodings. Each call converts what the
// input holds, keeps what cannot be finished yet and writes the result to
// the output; `final` marks the last call of a unit. Results: MIME_* codes.

class GenericFile;

class EncodeBase {
public:
    virtual ~EncodeBase() = default;
    virtual int encode(GenericFile *in, bool final, GenericFile *out) = 0;
    virtual void reset() = 0;
};

class DecodeBase {
public:
    virtual ~DecodeBase() = default;
    virtual void reset() = 0;
    virtual int decode(GenericFile *in, bool final, GenericFile *out) = 0;
};
