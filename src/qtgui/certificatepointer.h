#pragma once

// Certificate pointers carried by item views: column 0, role
// Qt::UserRole + 15, a QVariant of the meta-type "SignedCertificate*".

#include <QMetaType>
#include <QVariant>

#include "libx509/certificate.h"

Q_DECLARE_METATYPE(SignedCertificate *)

inline constexpr int certificatePointerRole = Qt::UserRole + 15;

// Registers the meta-type under its name once; returns its id.
int registerCertificatePointerType();
