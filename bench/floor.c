/* The floor: the least work any tool must do to strip the mark from a tree.
 *
 *   floor DIR            walk DIR, skipping entries whose names begin with ".",
 *                        open every *.php file (any letter case), read its
 *                        first three bytes, close it.
 *   floor --rewrite DIR  the same, and rewrite every file that begins with the
 *                        mark: the rest of it goes to a temporary file in the
 *                        same directory, which is then renamed over it.
 *
 * It checks nothing else (no modes, no links, no errors worth reporting) and
 * keeps no list: it is the limit the hardware allows, not a competitor.
 * Directories are opened relative to their parent's descriptor and files
 * relative to their directory's, so no path is ever looked up twice.
 *
 * Build: cc -O2 -o floor bench/floor.c
 */
#define _GNU_SOURCE
#include <dirent.h>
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
            if (child >= 0)
                walk(child);
        } else if (type == DT_REG && isPhp(name)) {
            int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            unsigned char head[3];
            ++looked;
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
    if (arg < argc && strcmp(argv[arg], "--rewrite") == 0) {
        rewrite = 1;
        ++arg;
    }
    if (arg + 1 != argc) {
        fprintf(stderr, "usage: floor [--rewrite] DIR\n");
        return 2;
    }
    int top = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        perror(argv[arg]);
        return 1;
    }
    walk(top);
    printf("floor: %lu files looked at, %lu rewritten\n", looked, rewritten);
    return 0;
}
