/* Preloaded by bench/sync-cost: fdatasync, fsync and syncfs return at once
   without writing anything out, so that the same sorvane-cli gives the
   unsynced run. */
#include <unistd.h>

int fdatasync(int fd)
{
    (void)fd;
    return 0;
}

int fsync(int fd)
{
    (void)fd;
    return 0;
}

int syncfs(int fd)
{
    (void)fd;
    return 0;
}
