#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Text of a trace renderer. A sink without a buffer only counts; a render
// runs twice over the same data, first counting, then writing into a buffer
// known to be large enough, so nothing is allocated for the rendering.
class TextSink {
public:
    TextSink(char *buffer, std::size_t size) : m_buffer(buffer), m_size(size) {}

    void add(const char *text) { add(text, std::strlen(text)); }
    void add(const char *text, std::size_t n)
    {
        if (m_buffer != nullptr && m_length + n < m_size)
            std::memcpy(m_buffer + m_length, text, n);
        m_length += n;
    }
    void put(char c) { add(&c, 1); }
    void repeat(char c, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            put(c);
    }
    void addf(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char local[128];
        va_list args;
        va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::vsnprintf(local, sizeof local, format, args);
#pragma GCC diagnostic pop
        va_end(args);
        if (n > 0)
            add(local, static_cast<std::size_t>(n) < sizeof local ? static_cast<std::size_t>(n)
                                                                  : sizeof local - 1);
    }
    std::size_t length() const { return m_length; }

private:
    char *m_buffer;
    std::size_t m_size;
    std::size_t m_length = 0;
};

// Runs `body` on a counting sink, then, when the text and its terminator fit
// into `size`, on a writing one. Returns the size needed with the terminator.
template <typename Body>
std::size_t renderText(char *buffer, std::size_t size, Body &&body)
{
    TextSink counter(nullptr, 0);
    body(counter);
    const std::size_t needed = counter.length() + 1;
    if (buffer != nullptr && size >= needed) {
        TextSink writer(buffer, size);
        body(writer);
        buffer[writer.length()] = '\0';
    }
    return needed;
}
