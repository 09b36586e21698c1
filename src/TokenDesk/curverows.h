#pragma once

// Rows of elliptic-curve domain parameters: named curves, curves of the
// standard-curve table by index, explicitly specified domains.

#include <cstddef>
#include <string>

#include "src/TokenDesk/textconv.h"

class ASNobjectId;
class ECDomainParameters;
class ECSpecifiedDomain;
class ObjectProperties;

// Default group caption of the curve rows: "Parametry krzywej eliptycznej".
CString EcParametersCaption();

// "<nieznany typ parametrów>": parameters of no known kind.
CString UnknownEcParametersText();

// By the parameters' kind: specified, named, implicitCA or unknown. `node`.
ObjectProperties *AddEcParametersRows(ObjectProperties &node, ECDomainParameters &parameters,
                                      const CString &caption = CString());
// The rows of the ECParameters the bytes encode, else one hex row. `node`.
ObjectProperties *AddEcParametersRowsFromDer(ObjectProperties &node, const void *bytes, std::size_t length,
                                             const CString &caption = CString());
ObjectProperties *AddNamedCurveRows(ObjectProperties &node, const ASNobjectId &curve,
                                    const CString &caption = CString());
// The group row, or null.
ObjectProperties *AddSpecifiedCurveRows(ObjectProperties &node, ECSpecifiedDomain &domain,
                                        const CString &caption = CString());
ObjectProperties *AddNamedCurveRowsByIndex(ObjectProperties &node, int index, const CString &caption = CString());
// Field, coefficients, seed, base point, order and cofactor; the node the
// rows went under, or null.
ObjectProperties *AddCurveDomainRows(ObjectProperties &node, ECSpecifiedDomain &domain,
                                     const CString &groupCaption = CString());
// "Krzywa nad [n bitowym ]ciałem ..." of a specified domain.
void CurveDescriptionText(CString &out, ECSpecifiedDomain &domain);
