// The SOAP service of the transport tests, compiled by soapcpp2 into code
// namespace Echo over the remote library's one gSOAP environment.
//gsoap ns1 service name: echo
//gsoap ns1 service namespace: urn:echo
//gsoap ns1 schema namespace: urn:echo
//gsoap ns1 service style: rpc
//gsoap ns1 service encoding: literal
int ns1__echo(std::string sessionId, std::string password, std::string text, std::string &result);
