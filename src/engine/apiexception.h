#pragma once

// The handler of the API functions on profiles, proxies, the device and the
// trusted roots: the exception in flight becomes the function's result.

class OrvProfile;

// Called only from a catch-all handler. An OrvApiException gives its code
// (its text, when it has one, becomes the last-error text); an assertion
// failure and any other std::exception EORV_INTERNAL_ERROR with the text
// kept. The module build sets a failed allocation apart (EORV_MEM, text
// kept) and keeps "catched unknown exception" for anything else, which
// gives EORV_UNKNOWN_EXCEPTION in both builds.
int orvTranslateCurrentException() noexcept;

// orvCreateProfileAPI's handler, called only from a catch-all handler: no
// profile. The module build keeps the text as orvTranslateCurrentException
// does; the application build only an assertion failure's.
OrvProfile *orvTranslateCurrentExceptionToProfile() noexcept;
