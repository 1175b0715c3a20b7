/* Starts a program, times it to the first frame of page content in its window, then sums
 * the resident memory of it and its children (the web processes) once the page has settled.
 * Prints: <first paint ms> <resident KiB>.
 * Usage: measure <window title> <settle ms> <program> [args...] */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int has_title(Display *d, Window w, const char *title) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *raw = NULL;
  Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  int found = 0;
  if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &raw) == Success &&
      raw) {
    found = strlen(title) == count && memcmp(raw, title, count) == 0;
    XFree(raw);
  }
  return found;
}

static Window find_window(Display *d, const char *title, int *w, int *h) {
  Window root, parent, *children = NULL, match = 0;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !match; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
        has_title(d, children[i], title)) {
      match = children[i];
      *w = a.width;
      *h = a.height;
    }
  }
  if (children) XFree(children);
  return match;
}

/* Page content has drawn when the window shows many colours (text, images), not a plain fill. */
static int painted(Display *d, Window win, int w, int h) {
  XImage *image = XGetImage(d, win, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long seen[16];
  int distinct = 0;
  for (int y = 0; y < h && distinct < 16; y += 3) {
    for (int x = 0; x < w && distinct < 16; x += 3) {
      unsigned long p = XGetPixel(image, x, y);
      int known = 0;
      for (int i = 0; i < distinct; i++) known |= seen[i] == p;
      if (!known) seen[distinct++] = p;
    }
  }
  XDestroyImage(image);
  return distinct >= 16;
}

static long rss_kib(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE *f = fopen(path, "r");
  long kib = 0;
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "VmRSS:", 6) == 0) kib = atol(line + 6);
  }
  fclose(f);
  return kib;
}

static pid_t parent_of(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE *f = fopen(path, "r");
  pid_t parent = 0;
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "PPid:", 5) == 0) parent = (pid_t)atol(line + 5);
  }
  fclose(f);
  return parent;
}

/* Resident memory of `root` and all its descendants. */
static long tree_rss(pid_t root) {
  pid_t tree[512];
  int n = 1;
  tree[0] = root;
  for (int grew = 1; grew;) {
    grew = 0;
    DIR *proc = opendir("/proc");
    struct dirent *e;
    while (proc && (e = readdir(proc)) && n < 512) {
      pid_t pid = (pid_t)atol(e->d_name);
      if (pid <= 0) continue;
      int known = 0;
      for (int i = 0; i < n; i++) known |= tree[i] == pid;
      if (known) continue;
      pid_t parent = parent_of(pid);
      for (int i = 0; i < n; i++) {
        if (tree[i] == parent) {
          tree[n++] = pid;
          grew = 1;
          break;
        }
      }
    }
    if (proc) closedir(proc);
  }
  long total = 0;
  for (int i = 0; i < n; i++) total += rss_kib(tree[i]);
  return total;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: measure <title> <settle ms> <program> [args...]\n");
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) return fprintf(stderr, "measure: no display\n"), 1;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  const double start = now_ms();
  if (posix_spawn(&pid, argv[3], NULL, &attr, argv + 3, environ) != 0)
    return fprintf(stderr, "measure: spawn\n"), 1;

  double paint = -1;
  while (now_ms() - start < 120000) {
    int w = 0, h = 0;
    Window win = find_window(d, argv[1], &w, &h);
    if (win && painted(d, win, w, h)) {
      paint = now_ms() - start;
      break;
    }
    usleep(50000); /* light polling: the poller must not compete with the program it times */
  }
  if (paint >= 0) usleep((useconds_t)atol(argv[2]) * 1000);
  const long rss = paint >= 0 ? tree_rss(pid) : 0;
  kill(-pid, SIGTERM);
  waitpid(pid, NULL, 0);
  XCloseDisplay(d);
  if (paint < 0) return fprintf(stderr, "measure: no paint within 120 s\n"), 1;
  printf("%.0f %ld\n", paint, rss);
  return 0;
}
