#pragma once

// Kinds of secret handed to the engine (bit values, the engine's PIN kinds)
// and the user's choice of how long a typed PIN is kept.

enum SecretKind {
    SigningKey = 1,
    DecryptionKey = 2,
    TrustedListStore = 8,
    AdditionalSigningPin = 16,
    CardPin1 = 32,
    SealPassword = 64,
};

enum PinQueryType {
    KeepForBatch = 0,
    AskEveryTime = 1,
    KeepForTime = 2,
};
