// xsd:base64Binary as the services' soapcpp2 headers hold it, imported by
// xsdtypes.h and by headers whose messages have no common base type.

class xsd__base64Binary {
  public:
    unsigned char *__ptr;
    int __size;
    char *id, *type, *options;
    struct soap *soap;
};
