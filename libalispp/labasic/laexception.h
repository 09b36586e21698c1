#pragma once

#include <exception>

// The exception family of libalispp. Every text has six lines:
// LIBRARY, EXCEPTION, REASON, FUNCTION, FILE, LINE. Site texts are string
// constants built at compile time (see LA_THROW); only LaMemException and the
// details of LaBadKeyLengthException are formatted at run time, into arrays
// inside the object.

class LaException : public std::exception {
public:
    LaException() noexcept;
    LaException(const LaException &other) noexcept = default;
    LaException &operator=(const LaException &other) noexcept = default;
    ~LaException() override;

    const char *what() const noexcept override;
    virtual const char *getDetails() const noexcept;
    virtual void setText(const char *t) noexcept;
    virtual void setDetails(const char *d) noexcept;

private:
    const char *text;
    const char *details = nullptr;
};

#define LA_DECLARE_EXCEPTION(cls, base)            \
    class cls : public base {                      \
    public:                                        \
        cls() noexcept;                            \
    };

LA_DECLARE_EXCEPTION(LaLibException, LaException)
LA_DECLARE_EXCEPTION(LaCriticalException, LaLibException)
LA_DECLARE_EXCEPTION(LaAccessException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaArgumentRangeException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaConversionException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaWrongSyntaxException, LaConversionException)
LA_DECLARE_EXCEPTION(LaFsmException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaInternalErrorException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaInvException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaDivByZeroException, LaInvException)
LA_DECLARE_EXCEPTION(LaLibNotImplementedException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaNotInitException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaRevException, LaCriticalException)
LA_DECLARE_EXCEPTION(LaEncryptionDecryptionException, LaLibException)
LA_DECLARE_EXCEPTION(LaInvalidKeyException, LaEncryptionDecryptionException)
LA_DECLARE_EXCEPTION(LaMessageToLongException, LaEncryptionDecryptionException)
LA_DECLARE_EXCEPTION(LaWeakKeyException, LaEncryptionDecryptionException)
LA_DECLARE_EXCEPTION(LaBufferOverlapException, LaLibException)
LA_DECLARE_EXCEPTION(LaRbgCycleException, LaLibException)
LA_DECLARE_EXCEPTION(LaRbgNotInitialisedException, LaLibException)

#undef LA_DECLARE_EXCEPTION

// A key length outside the algorithm's range; the details text carries the
// given length and the algorithm's minimum, maximum and step, in octets.
class LaBadKeyLengthException : public LaEncryptionDecryptionException {
public:
    LaBadKeyLengthException(unsigned int octets, unsigned int minOctets, unsigned int maxOctets,
                            unsigned int stepOctets) noexcept;
    LaBadKeyLengthException(const LaBadKeyLengthException &other) noexcept;
    LaBadKeyLengthException &operator=(const LaBadKeyLengthException &other) noexcept;

private:
    char detailsBuffer[96];
};

// A long computation stopped by the caller's interrupt callback.
class LaInterruptException : public LaException {
public:
    explicit LaInterruptException(int code) noexcept;
    virtual int getCode() const noexcept;

private:
    int code;
};

// An allocation failed; `file` and `line` are texts (the line as decimal digits).
class LaMemException : public LaException {
public:
    LaMemException(unsigned int size, const char *file, const char *line) noexcept;
    LaMemException(const LaMemException &other) noexcept;
    LaMemException &operator=(const LaMemException &other) noexcept;
    virtual unsigned int getSize() const noexcept;

private:
    char textBuffer[1164];
    unsigned int requestedSize;
};

#define LA_STRINGIFY_(x) #x
#define LA_STRINGIFY(x) LA_STRINGIFY_(x)

// The constant six-line text of a throw site.
#define LA_SITE_TEXT(cls, reason, function)                                              \
    "LIBRARY: libalispp\nEXCEPTION: " #cls "\nREASON: " reason "\nFUNCTION: " function \
    "\nFILE: " __FILE__ "\nLINE: " LA_STRINGIFY(__LINE__) "\n"

// Throws `cls` with the site's REASON and FUNCTION texts (both string literals).
#define LA_THROW(cls, reason, function)                   \
    do {                                                  \
        cls la_site_exception_;                           \
        la_site_exception_.setText(LA_SITE_TEXT(cls, reason, function)); \
        throw la_site_exception_;                         \
    } while (0)

// Throws LaBadKeyLengthException with the four lengths and an empty REASON.
#define LA_THROW_BAD_KEY_LENGTH(octets, minOctets, maxOctets, stepOctets, function)              \
    do {                                                                                         \
        LaBadKeyLengthException la_site_exception_((octets), (minOctets), (maxOctets), (stepOctets)); \
        la_site_exception_.setText(LA_SITE_TEXT(LaBadKeyLengthException, "", function));       \
        throw la_site_exception_;                                                                \
    } while (0)

// Throws LaInterruptException with the interrupt callback's result.
#define LA_THROW_INTERRUPT(code, function)                                                        \
    do {                                                                                          \
        LaInterruptException la_site_exception_(code);                                            \
        la_site_exception_.setText(                                                               \
            LA_SITE_TEXT(LaInterruptException, "function terminated by user or application", function)); \
        throw la_site_exception_;                                                                 \
    } while (0)

// Throws LaMemException for a failed allocation of `size` octets (0 for an object).
#define LA_THROW_MEM(size) throw LaMemException((size), __FILE__, LA_STRINGIFY(__LINE__))
