#pragma once

// Installs in the engine the verifier of trusted lists' XML signatures
// (installTslSignatureVerifier): each program or module that verifies
// lists calls it once at start-up, before lists are loaded. Until then
// the engine refuses every list with EORV_NOT_IMPL "ovXmlVerify()".
void installXmlListVerifier();
