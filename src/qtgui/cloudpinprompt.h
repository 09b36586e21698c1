#pragma once

// The PIN window of a remote signature or seal token. Until the remote-token
// screens land there is no such window: the prompt answers 0 (not accepted)
// and leaves `pin` empty.

class QString;

int runCloudPinPrompt(bool seal, QString &pin);
