// The XML Schema types that the services' soapcpp2 headers share, imported
// by each (#import "xsdtypes.h"): every service gets them in its own code
// namespace.

// The base of every message type: the first unknown child element read is
// kept here as literal XML.
class xsd__anyType {
  public:
    _XML __item;
    struct soap *soap;
};

#import "xsdbinary.h"
