#pragma once

// Whether a key read from a file belongs to a SubjectPublicKeyInfo: 1 yes,
// 0 no, -1 undecided (the node matchings are members of PrvKey and PublKey).

class PrivateKeyInfo;
class SubPubKeyInfo;

int KeyFileMatchesPublicKeyInfo(PrivateKeyInfo &keyFile, SubPubKeyInfo &info);
