/* The floor a whole classic run is measured against: the same bytes the
 * run leaves (its console text, the work file, the final file) written one
 * line per system call, with nothing computed.
 *
 * Usage: line_floor CONSOLE WORK FINAL
 * Each argument is a file holding those bytes as a real run wrote them.
 * The console text goes to standard output; the work file's bytes go to a
 * new "watch.km" and the final file's to a new "floor.kml" in the current
 * directory, and "watch.km" is removed at the end, as the run removes its
 * work file. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The whole of a file in memory; exits on failure. */
static char* slurp(const char* path, size_t* length) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(path);
    exit(1);
  }
  char* bytes = malloc((size_t)st.st_size + 1);
  size_t done = 0;
  while (bytes != NULL && done < (size_t)st.st_size) {
    ssize_t got = read(fd, bytes + done, (size_t)st.st_size - done);
    if (got <= 0) {
      perror(path);
      exit(1);
    }
    done += (size_t)got;
  }
  close(fd);
  *length = done;
  return bytes;
}

/* One write(2) for each line, its line feed included; what follows the
 * last line feed is one more. */
static void writeLines(int fd, const char* bytes, size_t length, const char* what) {
  size_t start = 0;
  while (start < length) {
    const char* feed = memchr(bytes + start, '\n', length - start);
    size_t end = feed != NULL ? (size_t)(feed - bytes) + 1 : length;
    size_t done = start;
    while (done < end) {
      ssize_t put = write(fd, bytes + done, end - done);
      if (put <= 0) {
        perror(what);
        exit(1);
      }
      done += (size_t)put;
    }
    start = end;
  }
}

static void writeNewFile(const char* name, const char* bytes, size_t length) {
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    perror(name);
    exit(1);
  }
  writeLines(fd, bytes, length, name);
  close(fd);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s CONSOLE WORK FINAL\n", argv[0]);
    return 2;
  }
  size_t consoleLength, workLength, finalLength;
  char* console = slurp(argv[1], &consoleLength);
  char* work = slurp(argv[2], &workLength);
  char* final = slurp(argv[3], &finalLength);
  writeLines(STDOUT_FILENO, console, consoleLength, "standard output");
  writeNewFile("watch.km", work, workLength);
  writeNewFile("floor.kml", final, finalLength);
  unlink("watch.km");
  free(console);
  free(work);
  free(final);
  return 0;
}
