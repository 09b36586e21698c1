// The SOAP service of the transport tests, compiled by soapcpp2.
//gsoap ns service name: echo
//gsoap ns service namespace: urn:echo
//gsoap ns schema namespace: urn:echo
//gsoap ns service style: rpc
//gsoap ns service encoding: literal
int ns__echo(std::string sessionId, std::string password, std::string text, std::string &result);
