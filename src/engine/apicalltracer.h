#pragma once

// Self-tracing of the engine's API functions in the PKCS#11 module's build:
// an entry line with the parameters and an exit line with the result, both
// to the process-wide Logger under the channel "orvapi". In the
// application's build a traced function only runs its body (its public
// front writes the API call log instead).
//
// Header only, so that every layer of the engine can trace its functions:
//
//   int orvDeleteBufferAPI(void *buffer, int length) {
//       ORV_API_TRACER(__func__);
//       return orvApiTracer.call([&] { ... }, traceArg("buff", buffer), traceArg("len", length));
//   }

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "libutils/src/logger.h"
#include "src/core/enginebuild.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

inline constexpr const char *kApiTraceChannel = "orvapi";

// Declared kinds that the C++ type alone does not give.
struct TraceData {  // a pointer shown as "<data>" (also a typed handle declared generic)
    const void *value;
};
struct TracePassword {  // a password: "<data>", never its characters
    const void *value;
};
struct TraceText {  // a text of at most `limit` bytes, up to its first zero
    const void *value;
    std::size_t limit;
};

inline TraceData traceAsData(const void *value) { return {value}; }
inline TracePassword traceAsPassword(const void *value) { return {value}; }
// `length` bytes at most; a length below one shows an empty text.
inline TraceText traceAsText(const void *value, int length) {
    return {value, length > 0 ? static_cast<std::size_t>(length) : 0};
}

// Profile attributes whose values are secrets: the database password and
// the key file's contents. The default/none flags are ignored.
inline bool isSecretProfileAttribute(int type) {
    const int id = type & ~(ORVPROFILE_ATTR_FLAG_DEFAULT | ORVPROFILE_ATTR_FLAG_NONE);
    return id == ORVPROFILE_ATTR_DB_PASS || id == ORVPROFILE_ATTR_PKCS12_DATA;
}

// A profile attribute's value: a secret is shown as a password, any other
// value as a text of at most `length` bytes.
struct TraceAttributeValue {
    int type;
    const void *value;
    int length;
};
inline TraceAttributeValue traceAsAttributeValue(int type, const void *value, int length) {
    return {type, value, length};
}

template <class T>
struct TraceArg {
    const char *name;
    T value;
};
template <class T>
TraceArg<T> traceArg(const char *name, T value) {
    return {name, value};
}

namespace apitrace {

inline constexpr const char *kNull = "nullptr";

inline std::string render(const ORVctx *context) {
    if (!context) return kNull;
    // Only a live context's flags are read.
    if (orvCheckCtx(context) != 0) return "not_started";
    if (context->authenticated) return "inited";
    return context->initialised ? "started" : "not_started";
}
inline std::string render(const OrvProfile *profile) {
    if (!profile) return kNull;
    std::string name;
    try {
        if (!profile->isValid() || profile->getAttrString(ORVPROFILE_ATTR_NAME, name) != 0)
            return "<profile_without_name>";
    } catch (...) {
        return "<profile_without_name>";
    }
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}
inline std::string render(OrvProfile *profile) { return render(static_cast<const OrvProfile *>(profile)); }
inline std::string render(ORVctx *context) { return render(static_cast<const ORVctx *>(context)); }
inline std::string render(int value) { return std::to_string(value); }
inline std::string render(unsigned value) { return std::to_string(value); }
inline std::string render(std::uint8_t value) { return std::to_string(static_cast<unsigned>(value)); }
inline std::string render(const char *text) { return text ? std::string(text) : kNull; }
inline std::string render(char *text) { return render(static_cast<const char *>(text)); }
inline std::string render(TraceText text) {
    if (!text.value) return kNull;
    const auto *bytes = static_cast<const char *>(text.value);
    const void *zero = std::memchr(bytes, '\0', text.limit);
    return std::string(bytes, zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - bytes) : text.limit);
}
inline std::string render(TraceData data) { return data.value ? "<data>" : kNull; }
inline std::string render(TracePassword password) { return password.value ? "<data>" : kNull; }
inline std::string render(TraceAttributeValue attribute) {
    if (isSecretProfileAttribute(attribute.type)) return render(TracePassword{attribute.value});
    return render(traceAsText(attribute.value, attribute.length));
}
inline std::string render(const int *value) { return value ? std::to_string(*value) : kNull; }
inline std::string render(int *value) { return render(static_cast<const int *>(value)); }
inline std::string render(const unsigned *value) { return value ? std::to_string(*value) : kNull; }
inline std::string render(unsigned *value) { return render(static_cast<const unsigned *>(value)); }
inline std::string render(const std::uint8_t *flag) {
    if (!flag) return kNull;
    return *flag == 1 ? "true" : "false";
}
inline std::string render(std::uint8_t *flag) { return render(static_cast<const std::uint8_t *>(flag)); }
// Where the function stores a pointer.
template <class T>
std::string render(T **out) {
    return out ? "<pointer_to_data>" : kNull;
}
// Any other object or buffer.
inline std::string render(const void *data) { return render(TraceData{data}); }
inline std::string render(void *data) { return render(TraceData{data}); }

// The exit line's result and whether it is written at ERROR.
inline std::string renderResult(int result) { return std::to_string(result); }
inline std::string renderResult(const OrvProfile *profile) { return profile ? "<profile>" : kNull; }
inline std::string renderResult(const char *text) { return text ? "<pointer_to_data>" : kNull; }
inline bool isErrorResult(int result) { return result > 10; }
inline bool isErrorResult(const void *) { return false; }

}  // namespace apitrace

// The tracer of one API function: its display name is the function's name
// without a trailing "API". It allocates nothing until a line is written,
// and a line that cannot be made is dropped: the traced function's result
// and exceptions are its body's.
class ApiCallTracer {
public:
    // `function` has static storage (__func__ or a literal).
    explicit ApiCallTracer(std::string_view function) : name_(function) {
        constexpr std::string_view kSuffix = "API";
        if (name_.size() >= kSuffix.size() && name_.substr(name_.size() - kSuffix.size()) == kSuffix)
            name_.remove_suffix(kSuffix.size());
    }

    std::string_view displayName() const { return name_; }

    // The entry text: "<name> BEGIN. Parametry: ( a: 1, b: 2, )".
    template <class... Args>
    std::string entryText(const TraceArg<Args> &...args) const {
        std::string text = std::string(name_) + " BEGIN. Parametry: ( ";
        ((text += std::string(args.name) + ": " + apitrace::render(args.value) + ", "), ...);
        text += ")";
        return text;
    }

    // Runs `body`, in the module build between the entry and the exit line;
    // its result is returned unchanged.
    template <class Body, class... Args>
    auto call(Body &&body, const TraceArg<Args> &...args) const -> decltype(body()) {
        if (!isModuleBuild()) return body();
        using Result = decltype(body());
        try {
            static Logger *const entryLogger = getLogger();
            if (entryLogger->enabled) entryLogger->info(entryText(args...).c_str(), kApiTraceChannel);
        } catch (...) {
        }
        const Result result = body();
        try {
            static Logger *const exitLogger = getLogger();
            if (exitLogger->enabled) {
                const std::string text = std::string(name_) + " END. Wynik: " + apitrace::renderResult(result);
                if (apitrace::isErrorResult(result))
                    exitLogger->error(text.c_str(), kApiTraceChannel);
                else
                    exitLogger->info(text.c_str(), kApiTraceChannel);
            }
        } catch (...) {
        }
        return result;
    }

private:
    std::string_view name_;
};

// The calling function's tracer `orvApiTracer`, made on its first call;
// `function` is the name it traces under (as a rule __func__).
#define ORV_API_TRACER(function) static const ApiCallTracer orvApiTracer(function)
