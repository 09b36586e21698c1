#include <gtest/gtest.h>

#include <string>

#include "SealServiceSignServiceSoapBindingProxy.h"
#include "src/remote/sealservice/sealserviceconfig.h"
#include "src/remote/soapruntime.h"

namespace {

TEST(SealServiceTest, SignDigestRequestOnTheWire) {
    struct soap *soap = soap_new();
    SealService::SignServiceSoapBindingProxy proxy(soap);
    SealService::SealServiceConfig config("ns.example", "seal.example");
    config.apply(proxy);
    remote::SoapMemoryTransport transport;
    transport.attach(soap);
    SealService::ns1__CSSignDigest request;
    request.soap_default(soap);
    request.sessionId = "abc";
    SealService::ns1__CSSignDigestResponse response;
    EXPECT_NE(proxy.CSSignDigest(&request, response), SOAP_OK);  // nothing answers
    EXPECT_EQ(transport.sent.rfind("POST /services/signService HTTP/1.1\r\nHost: seal.example\r\n", 0), 0u);
    EXPECT_NE(transport.sent.find("\r\nSOAPAction: \"\"\r\n"), std::string::npos);
    EXPECT_NE(transport.sent.find("xmlns:ns1=\"http://ns.example/signService\""), std::string::npos);
    EXPECT_NE(transport.sent.find("<ns1:CSSignDigest><sessionId>abc</sessionId><hash></hash></ns1:CSSignDigest>"),
              std::string::npos);
    proxy.destroy();
    soap_free(soap);
}

}  // namespace
