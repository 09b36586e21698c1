// Text and binary values as anyType content tagged with xsi:type, for the
// services whose schemas have anyType elements (#import "xsdholders.h",
// after xsdtypes.h).

class xsd__string_ : public xsd__anyType {
  public:
    std::string __item;
};

class xsd__base64Binary__ : public xsd__anyType {
  public:
    xsd__base64Binary __item;
};
