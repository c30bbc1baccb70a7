/* The floor: the least work any tool must do to strip the mark from a tree.
 *
 *   floor DIR            walk DIR, skipping entries whose names begin with ".",
 *                        open every *.php file (any letter case), read its
 *                        first three bytes, close it.
 *   floor --rewrite DIR  the same, and rewrite every file that begins with the
 *                        mark: the rest of it goes to a temporary file in the
 *                        same directory, which is then renamed over it.
 *   floor -j N DIR       the read-only walk on N threads: each takes a
 *                        directory from a shared queue, queues its
 *                        subdirectories and reads the heads of its files.
 *
 * It checks nothing else (no modes, no links, no errors worth reporting) and
 * keeps no list: it is the limit the hardware allows, not a competitor.
 * Directories are opened relative to their parent's descriptor and files
 * relative to their directory's, so no path is ever looked up twice.
 *
 * Build: cc -O2 -pthread -o floor bench/floor.c
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int rewrite;
static unsigned long looked, rewritten;
static char buffer[1 << 16];

static int isPhp(const char* name)
{
    size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".php") == 0;
}

static void rewriteRest(int dirFd, int fd, const char* name)
{
    static const char temporary[] = ".floor-tmp";
    int out = openat(dirFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        if (write(out, buffer, (size_t)got) != got)
            break;
    }
    close(out);
    if (renameat(dirFd, temporary, dirFd, name) == 0)
        ++rewritten;
}

static void walk(int dirFd);

/* The threaded walk: a stack of directory descriptors shared by the threads. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queued = PTHREAD_COND_INITIALIZER;
static int* pending;
static size_t pendingCount, pendingSize;
static int busy, threaded;

static void queueDir(int fd)
{
    pthread_mutex_lock(&lock);
    if (pendingCount == pendingSize) {
        pendingSize = pendingSize ? 2 * pendingSize : 1024;
        pending = realloc(pending, pendingSize * sizeof *pending);
    }
    pending[pendingCount++] = fd;
    pthread_cond_signal(&queued);
    pthread_mutex_unlock(&lock);
}

static void* worker(void* unused)
{
    (void)unused;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (pendingCount == 0 && busy > 0)
            pthread_cond_wait(&queued, &lock);
        if (pendingCount == 0) {
            pthread_cond_broadcast(&queued);
            break;
        }
        int fd = pending[--pendingCount];
        ++busy;
        pthread_mutex_unlock(&lock);
        walk(fd);
        pthread_mutex_lock(&lock);
        --busy;
        if (busy == 0 && pendingCount == 0)
            pthread_cond_broadcast(&queued);
    }
    pthread_mutex_unlock(&lock);
    return NULL;
}

static void walk(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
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
            if (child >= 0) {
                if (threaded)
                    queueDir(child);
                else
                    walk(child);
            }
        } else if (type == DT_REG && isPhp(name)) {
            int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            unsigned char head[3];
            __atomic_add_fetch(&looked, 1, __ATOMIC_RELAXED);
            if (read(fd, head, 3) == 3 && rewrite && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
                rewriteRest(dirFd, fd, name);
            close(fd);
        }
    }
    closedir(dir);
}

int main(int argc, char** argv)
{
    int arg = 1;
    int threads = 1;
    if (arg < argc && strcmp(argv[arg], "--rewrite") == 0) {
        rewrite = 1;
        ++arg;
    } else if (arg + 1 < argc && strcmp(argv[arg], "-j") == 0) {
        threads = atoi(argv[arg + 1]);
        arg += 2;
    }
    if (arg + 1 != argc || threads < 1) {
        fprintf(stderr, "usage: floor [--rewrite | -j N] DIR\n");
        return 2;
    }
    int top = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        perror(argv[arg]);
        return 1;
    }
    if (threads == 1) {
        walk(top);
    } else {
        threaded = 1;
        queueDir(top);
        pthread_t* ids = calloc((size_t)threads, sizeof *ids);
        for (int i = 0; i < threads; ++i)
            pthread_create(&ids[i], NULL, worker, NULL);
        for (int i = 0; i < threads; ++i)
            pthread_join(ids[i], NULL);
        free(ids);
    }
    printf("floor: %lu files looked at, %lu rewritten\n", looked, rewritten);
    return 0;
}
