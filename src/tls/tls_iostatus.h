#pragma once

namespace TLSAPI {

// Status of every record and message codec, record cipher and key-exchange
// operation of the library.
enum IOStatus : int {
    IO_OK = 0,
    IO_NEED_MORE_DATA = 1,
    IO_INVALID_LENGTH = 2,
    IO_IGNORED = 3,
    IO_DECODE_ERROR = 4,
    IO_UNEXPECTED_MESSAGE = 5,
    IO_PROTOCOL_VERSION = 6,
    IO_INTERNAL_ERROR = 7,
    IO_DECRYPTION_FAILED = 8,
    IO_VERIFY_FAILED = 9,
    IO_BAD_RECORD_MAC = 10,
    IO_RECORD_OVERFLOW = 11,
};

}  // namespace TLSAPI
