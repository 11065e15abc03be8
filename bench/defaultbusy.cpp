// Preloaded into a program to give each of its connections SQLite's own busy handler (sleeps of up
// to 100 ms, 5 s in all) in place of the one the program sets, so that a benchmark can measure
// what the program's handler changes with the same build.

#include <dlfcn.h>
#include <sqlite3.h>

namespace {
thread_local bool inside = false;
}

extern "C" int sqlite3_busy_handler(sqlite3 *db, int (*handler)(void *, int), void *data)
{
    using Real = int (*)(sqlite3 *, int (*)(void *, int), void *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sqlite3_busy_handler"));
    // sqlite3_busy_timeout installs the default handler through this same function.
    if (inside)
        return real(db, handler, data);
    inside = true;
    const int rc = sqlite3_busy_timeout(db, 5000);
    inside = false;
    return rc;
}
