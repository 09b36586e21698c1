#pragma once

// Recognising the format of a stored message: S/MIME, CMS enveloped or
// signed data, XML, the privacy-enhanced text form, PDF or ZIP, as it is or
// once Base64-decoded.

class GenericFile;

// 0 with the format (SIG_*) of the message on `in` and whether it was found
// only through Base64 decoding; EORV_RD_INFILE, EORV_INV_ORV_MSG, or the PDF
// probe's error. The stream is left at the position it had on entry.
int detectMessageFormat(GenericFile &in, int &kind, bool &base64);
