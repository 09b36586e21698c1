// Allocations the system's font library and Qt's offscreen platform keep
// for the process's life, and libcrypto's per-thread error state of a
// background download thread still ending when the program exits (its
// stack ends inside libcrypto, which has no frame pointers to unwind).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libqoffscreen.so\nleak:ERR_vset_error\nleak:CRYPTO_zalloc\n";
}

// LeakSanitizer's check at exit now and then crashed reading a dynamic
// thread-local block it had recorded from __tls_get_addr with a range that no
// longer held (the libraries Qt's plugins bring in at run time: the printer
// plugin's libcups, GnuTLS, Kerberos). Those blocks are not tracked; the
// check then scans static thread-locals and the heap.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
