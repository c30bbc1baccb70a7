/* The read-only floor on io_uring: one thread walks DIR (skipping entries
 * whose names begin with ".") and, for every *.php file, queues an open, a
 * read of three bytes and a close as one linked chain; up to DEPTH files are
 * in flight at a time, across folders. It shows what one thread can reach
 * with many requests in flight, beside the floor on threads (floor -j N).
 *
 *   floor_uring [-d DEPTH] DIR      (DEPTH: 64 unless told, at most 1024)
 *
 * Build: cc -O2 -o floor_uring bench/floor_uring.c -luring
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static struct io_uring ring;
static unsigned depth = 64;
static unsigned inFlight; /* files whose close has not completed */
static unsigned* freeSlots;
static unsigned freeCount;
static unsigned char (*heads)[3];
static char (*names)[256]; /* a request's name, until it is submitted */
static unsigned unsubmitted;
static unsigned long looked, marked;

static int isPhp(const char* name)
{
    size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".php") == 0;
}

/* Takes completions: all there are, waiting for one when `wait` is set. A
 * file's slot is free again when its close (the chain's last step) is done. */
static void reap(int wait)
{
    struct io_uring_cqe* cqe;
    if (wait) {
        if (io_uring_wait_cqe(&ring, &cqe) != 0)
            return;
    }
    unsigned head, seen = 0;
    io_uring_for_each_cqe(&ring, head, cqe)
    {
        unsigned slot = (unsigned)(cqe->user_data >> 2);
        unsigned step = (unsigned)(cqe->user_data & 3);
        if (step == 1 && cqe->res == 3 && heads[slot][0] == 0xEF && heads[slot][1] == 0xBB &&
            heads[slot][2] == 0xBF)
            ++marked;
        if (step == 2) {
            freeSlots[freeCount++] = slot;
            --inFlight;
        }
        ++seen;
    }
    io_uring_cq_advance(&ring, seen);
}

static void queueHead(int dirFd, const char* name)
{
    while (freeCount == 0) {
        io_uring_submit(&ring);
        unsubmitted = 0;
        reap(1);
    }
    unsigned slot = freeSlots[--freeCount];
    if (io_uring_sq_space_left(&ring) < 3)
        io_uring_submit(&ring);
    struct io_uring_sqe* sqe = io_uring_get_sqe(&ring);
    memcpy(names[slot], name, strlen(name) + 1); /* a name is at most 255 bytes */
    io_uring_prep_openat_direct(sqe, dirFd, names[slot], O_RDONLY, 0, slot);
    sqe->flags |= IOSQE_IO_LINK;
    sqe->user_data = (unsigned long long)slot << 2;
    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_read(sqe, (int)slot, heads[slot], 3, 0);
    sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_LINK;
    sqe->user_data = ((unsigned long long)slot << 2) | 1;
    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_close_direct(sqe, slot);
    sqe->user_data = ((unsigned long long)slot << 2) | 2;
    ++inFlight;
    ++looked;
    if (++unsubmitted >= 16) {
        io_uring_submit(&ring);
        unsubmitted = 0;
        reap(0);
    }
}

/* Folders stay open until the walk is over: a queued open names its folder's
 * descriptor, which must outlive it. */
static int* openFolders;
static size_t openCount, openSize;

static void walk(int dirFd)
{
    if (openCount == openSize) {
        openSize = openSize ? 2 * openSize : 1024;
        openFolders = realloc(openFolders, openSize * sizeof *openFolders);
    }
    openFolders[openCount++] = dirFd;
    DIR* dir = fdopendir(dup(dirFd));
    if (!dir)
        return;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st;
            if (fstatat(dirFd, name, &st, 0) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0)
                walk(child);
        } else if (type == DT_REG && isPhp(name)) {
            queueHead(dirFd, name);
        }
    }
    closedir(dir);
}

int main(int argc, char** argv)
{
    int arg = 1;
    if (arg + 1 < argc && strcmp(argv[arg], "-d") == 0) {
        depth = (unsigned)atoi(argv[arg + 1]);
        arg += 2;
    }
    if (arg + 1 != argc || depth < 1 || depth > 1024) {
        fprintf(stderr, "usage: floor_uring [-d DEPTH] DIR\n");
        return 2;
    }
    if (io_uring_queue_init(4 * depth, &ring, 0) != 0 || io_uring_register_files_sparse(&ring, depth) != 0) {
        fprintf(stderr, "floor_uring: no io_uring here\n");
        return 1;
    }
    freeSlots = malloc(depth * sizeof *freeSlots);
    heads = malloc(depth * sizeof *heads);
    names = calloc(depth, sizeof *names);
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    for (unsigned i = 0; i < depth; ++i)
        freeSlots[freeCount++] = depth - 1 - i;
    int top = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        perror(argv[arg]);
        return 1;
    }
    walk(top);
    io_uring_submit(&ring);
    while (inFlight > 0)
        reap(1);
    for (size_t i = 0; i < openCount; ++i)
        close(openFolders[i]);
    io_uring_queue_exit(&ring);
    printf("floor_uring: %lu files looked at, %lu marked\n", looked, marked);
    return 0;
}
