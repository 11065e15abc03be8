// LD_PRELOAD shim: fsync and fdatasync return at once. Only for telling the cost of a program's
// own work from the cost of the disk's syncs; it makes no write durable.

#include <unistd.h>

extern "C" {
int fsync(int) { return 0; }
int fdatasync(int) { return 0; }
}
