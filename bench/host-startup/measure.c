/* Starts one app on a private session bus of its own, with the bench probe preloaded, and times
 * it from the spawn to the page's "shell" mark (the frame after the app shell is in the
 * document, reported by the page itself). After `settle` ms it sums the memory of every process
 * the app caused: the app, its web and network processes and any daemon it woke on its bus
 * (the keyring, the accessibility bus), everything but the bus itself.
 * Prints: <mark ms> <PSS KiB> <USS KiB> <RSS KiB> <processes> <name=PSS KiB,...> <page asked ms>
 * Usage: measure <probe.so> <page script> <settle ms> <program> [args...] */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

#define MAX_PROCS 512

static double wall_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static pid_t parent_of(pid_t pid, char *name, size_t name_size) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE *f = fopen(path, "r");
  pid_t parent = 0;
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "Name:", 5) == 0 && name) {
      char *start = line + 5;
      while (*start == ' ' || *start == '\t') start++;
      start[strcspn(start, "\n")] = '\0';
      snprintf(name, name_size, "%.31s", start);
    }
    if (strncmp(line, "PPid:", 5) == 0) parent = (pid_t)atol(line + 5);
  }
  fclose(f);
  return parent;
}

/* Every descendant of `root` (not root itself). */
static int descendants(pid_t root, pid_t *out, char names[][32]) {
  int n = 0;
  for (int grew = 1; grew;) {
    grew = 0;
    DIR *proc = opendir("/proc");
    struct dirent *e;
    while (proc && (e = readdir(proc)) && n < MAX_PROCS) {
      pid_t pid = (pid_t)atol(e->d_name);
      if (pid <= 0 || pid == root) continue;
      int known = 0;
      for (int i = 0; i < n; i++) known |= out[i] == pid;
      if (known) continue;
      char name[32] = "";
      pid_t parent = parent_of(pid, name, sizeof name);
      int ours = parent == root;
      for (int i = 0; i < n && !ours; i++) ours = out[i] == parent;
      if (ours) {
        snprintf(names[n], 32, "%s", name);
        out[n++] = pid;
        grew = 1;
      }
    }
    if (proc) closedir(proc);
  }
  return n;
}

struct memory {
  long pss, uss, rss;
};

static struct memory memory_of(pid_t pid) {
  char path[64], line[256];
  struct memory m = {0, 0, 0};
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", pid);
  FILE *f = fopen(path, "r");
  if (!f) return m;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "Pss:", 4) == 0)
      m.pss = atol(line + 4);
    else if (strncmp(line, "Rss:", 4) == 0)
      m.rss = atol(line + 4);
    else if (strncmp(line, "Private_Clean:", 14) == 0)
      m.uss += atol(line + 14);
    else if (strncmp(line, "Private_Dirty:", 14) == 0)
      m.uss += atol(line + 14);
  }
  fclose(f);
  return m;
}

static pid_t spawn(char **argv, int group) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], NULL, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return failed ? 0 : pid;
}

/* A private session bus; its address goes into our environment for the app. */
static pid_t start_bus(void) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  char print[48];
  snprintf(print, sizeof print, "--print-address=%d", fds[1]);
  char *argv[] = {"dbus-daemon", "--session", "--nofork", print, NULL};
  pid_t pid = spawn(argv, 1);
  close(fds[1]);
  char address[512] = "";
  size_t used = 0;
  while (pid && used < sizeof address - 1) {
    ssize_t n = read(fds[0], address + used, sizeof address - 1 - used);
    if (n <= 0) break;
    used += (size_t)n;
    address[used] = '\0';
    if (strchr(address, '\n')) break;
  }
  close(fds[0]);
  address[strcspn(address, "\n")] = '\0';
  if (!pid || !*address) return 0;
  setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
  return pid;
}

static double load_mark = -1; /* the "load" line, when it came before the awaited one */

/* Waits for the line starting with `name ` on `fd`; returns its first number or -1. */
static double read_mark(int fd, const char *name, int limit_ms) {
  char buffer[4096];
  size_t used = 0;
  const double until = wall_ms() + limit_ms;
  for (;;) {
    int left = (int)(until - wall_ms());
    if (left <= 0) return -1;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(fd, buffer + used, sizeof buffer - 1 - used);
    if (n <= 0) return -1;
    used += (size_t)n;
    buffer[used] = '\0';
    char *end;
    while ((end = strchr(buffer, '\n'))) {
      *end = '\0';
      size_t length = strlen(name);
      if (strncmp(buffer, name, length) == 0 && buffer[length] == ' ') return atof(buffer + length + 1);
      if (strncmp(buffer, "load ", 5) == 0) load_mark = atof(buffer + 5);
      memmove(buffer, end + 1, used - (size_t)(end + 1 - buffer) + 1);
      used = strlen(buffer);
    }
    if (used >= sizeof buffer - 1) used = 0;
  }
}

static void end_all(pid_t app, pid_t bus) {
  kill(-app, SIGTERM);
  waitpid(app, NULL, 0);
  kill(-bus, SIGTERM);
  waitpid(bus, NULL, 0);
  /* Whatever is left (daemons the app woke) is ours as the subreaper. */
  pid_t left[MAX_PROCS];
  static char names[MAX_PROCS][32];
  for (int round = 0; round < 50; round++) {
    int n = descendants(getpid(), left, names);
    if (n == 0) break;
    for (int i = 0; i < n; i++) kill(left[i], round < 20 ? SIGTERM : SIGKILL);
    usleep(100000);
    while (waitpid(-1, NULL, WNOHANG) > 0) {
    }
  }
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: measure <probe.so> <page script> <settle ms> <program> [args...]\n");
    return 2;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
  /* The figures keep stdout; whatever the app and its daemons print goes to stderr. */
  FILE *figures = fdopen(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  if (!figures) return 1;
  const pid_t bus = start_bus();
  if (!bus) return fprintf(stderr, "measure: no session bus\n"), 1;

  int marks[2];
  if (pipe(marks) != 0) return 1;
  fcntl(marks[0], F_SETFD, FD_CLOEXEC);
  char fd[16];
  snprintf(fd, sizeof fd, "%d", marks[1]);
  setenv("VORLANE_BENCH_FD", fd, 1);
  setenv("VORLANE_BENCH_SCRIPT", argv[2], 1);
  setenv("LD_PRELOAD", argv[1], 1);

  const double start = wall_ms();
  const pid_t app = spawn(argv + 4, 1);
  close(marks[1]);
  unsetenv("LD_PRELOAD");
  if (!app) {
    end_all(0, bus);
    return fprintf(stderr, "measure: spawn %s\n", argv[4]), 1;
  }
  const double shown = read_mark(marks[0], "shell", 120000);
  if (shown < 0) {
    end_all(app, bus);
    return fprintf(stderr, "measure: no shell mark within 120 s\n"), 1;
  }
  usleep((useconds_t)atol(argv[3]) * 1000);

  static pid_t procs[MAX_PROCS];
  static char names[MAX_PROCS][32];
  const int n = descendants(getpid(), procs, names);
  struct memory total = {0, 0, 0};
  char detail[4096] = "";
  int counted = 0;
  for (int i = 0; i < n; i++) {
    if (procs[i] == bus) continue;
    struct memory m = memory_of(procs[i]);
    total.pss += m.pss;
    total.uss += m.uss;
    total.rss += m.rss;
    counted++;
    size_t used = strlen(detail);
    snprintf(detail + used, sizeof detail - used, "%s%.31s=%ld", used ? "," : "", names[i], m.pss);
  }
  end_all(app, bus);
  close(marks[0]);
  fprintf(figures, "%.1f %ld %ld %ld %d %s %.1f\n", shown - start, total.pss, total.uss, total.rss, counted,
          detail, load_mark < 0 ? -1.0 : load_mark - start);
  return 0;
}
