#pragma once

// The module's one-time start: options declared, read, overridden by the
// environment and applied, once per process.

// 0 when the start was skipped for KALVEX_PKCS11_DELAYED_INIT, else 1 (also
// when the module was configured before). A first call made while another
// thread does the work waits for it; a nested call on that thread returns at once.
int InitLibrary();
bool IsLibraryConfigured();
// KALVEX_PKCS11_VERBOSE_INIT / KALVEX_PKCS11_DELAYED_INIT exist and are no false word.
bool IsVerboseInit();
bool IsDelayedInit();

// Start-up message: an "INITIALIZING" entry of the call log (phase 1 or 3)
// when it is on, and the text on the standard error stream when verbose.
void StartupMessage(int phase, const char *format, ...) __attribute__((format(printf, 2, 3)));
