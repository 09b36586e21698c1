"""EF(ODF) records as python3-asn1crypto classes, for the driver of
pkcs15_asn1.py: each names the Path of one directory file under its
explicit context tag."""

from asn1crypto import core

from pkcs15_asn1 import Path, register


class ODFRecord(core.Choice):
    _alternatives = [
        ('privateKeys', Path, {'explicit': 0}),
        ('publicKeys', Path, {'explicit': 1}),
        ('trustedPublicKeys', Path, {'explicit': 2}),
        ('secretKeys', Path, {'explicit': 3}),
        ('certificates', Path, {'explicit': 4}),
        ('trustedCertificates', Path, {'explicit': 5}),
        ('usefulCertificates', Path, {'explicit': 6}),
        ('dataObjects', Path, {'explicit': 7}),
        ('authObjects', Path, {'explicit': 8}),
    ]


register('ODFRecord', ODFRecord)
# The alternatives' name map is built with the first instance.
ODFRecord()
