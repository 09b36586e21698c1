#include <gtest/gtest.h>

#include <string>

#include "src/remote/soapruntime.h"

namespace {

// An answer's Content-Length goes through the check before gSOAP's own
// parser, which for an error status allocates the whole announced body and
// makes it the fault's detail: a refused answer fails with its body unread.
TEST(SoapRuntime, AnnouncedLengthIsChecked) {
    // The receive limit counts the header too.
    constexpr unsigned kLimit = 1000;
    const struct {
        int status;
        const char *header;
        bool refused;
    } rows[] = {
        {508, "Content-Length: -293", true},
        {508, "Content-Length: 1001", true},
        {508, "Content-Length: 18446744073709551616", true},
        {508, "Content-Length: 12abc", true},
        {508, "Content-Length: +4", true},
        {508, "Content-Length: ", true},
        // gSOAP's comparison takes any character for "-".
        {508, "Content_Length: 1001", true},
        {508, "content)LENGTH: -1", true},
        {200, "Content-Length: 1001", true},
        {508, "Content-Length: 4", false},
        {508, "content-length:  4 ", false},
        {200, "Content-Length: 4", false},
    };
    for (const auto &row : rows) {
        const std::string name = std::to_string(row.status) + " " + row.header;
        struct soap *soap = soap_new();
        remote::installContentLengthCheck(soap);
        remote::installContentLengthCheck(soap);
        soap->recv_maxlength = kLimit;
        remote::SoapMemoryTransport transport("HTTP/1.1 " + std::to_string(row.status) + " Status\r\n" + row.header +
                                              "\r\n\r\n<x/>");
        transport.attach(soap);
        const int error = soap_begin_recv(soap);
        const char *detail = error ? soap_fault_detail(soap) : nullptr;
        if (row.refused) {
            EXPECT_EQ(error, row.status) << name;
            EXPECT_EQ(detail, nullptr) << name;
        } else if (row.status == 200) {
            EXPECT_EQ(error, SOAP_OK) << name;
        } else {
            EXPECT_EQ(error, row.status) << name;
            EXPECT_STREQ(detail, "<x/>") << name;
        }
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
}

}  // namespace
