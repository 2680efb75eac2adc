/* The machine's floor for listing a folder of one file per message: read the
 * directory, then open, read the first 4 KB and close every file, on one
 * thread. Prints the seconds taken.
 *   floor DIR */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    DIR* dir = opendir(argv[1]);
    if (!dir) {
        perror(argv[1]);
        return 1;
    }
    size_t count = 0, capacity = 1024;
    char** names = malloc(capacity * sizeof *names);
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        if (entry->d_name[0] == '.') continue;
        if (count == capacity) names = realloc(names, (capacity *= 2) * sizeof *names);
        names[count++] = strdup(entry->d_name);
    }
    closedir(dir);
    char path[4096], buffer[4096];
    size_t opened = 0;
    for (size_t i = 0; i < count; ++i) {
        snprintf(path, sizeof path, "%s/%s", argv[1], names[i]);
        int fd = open(path, O_RDONLY);
        if (fd < 0) continue;
        if (read(fd, buffer, sizeof buffer) >= 0) ++opened;
        close(fd);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.4f %zu\n", (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9, opened);
    return 0;
}
