// Allocations the system's font library and Qt's offscreen platform keep
// for the process's life.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libqoffscreen.so\n";
}
