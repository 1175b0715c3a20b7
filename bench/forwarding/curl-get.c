/* The plain libcurl baseline of the page-timed forwarding bench: one reused handle, HTTP/2 over
 * TLS as the host asks for, trusting the dev authority. Reads commands from stdin and answers
 * each with one line:
 *   small <n>  ->  small <ms> <ms> ...    n GETs of <small url>, each timed to its whole body
 *   big <n>    ->  big <MiB/s> ...        n GETs of <big url>
 *   upload <n> <bytes>  ->  upload <MiB/s> ...  n POSTs of <bytes> to <upload url>
 * Usage: curl-get <authority PEM> <small url> <big url> [<upload url>] */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct body {
  char *data;
  size_t size, room;
};

static size_t collect(char *data, size_t size, size_t count, void *out) {
  struct body *b = out;
  size_t n = size * count;
  if (b->size + n > b->room) {
    b->room = (b->size + n) * 2;
    b->data = realloc(b->data, b->room);
  }
  memcpy(b->data + b->size, data, n);
  b->size += n;
  return n;
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5)
    return fprintf(stderr, "usage: curl-get <authority PEM> <small url> <big url> [<upload url>]\n"), 2;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL *easy = curl_easy_init();
  struct body body = {NULL, 0, 0};
  curl_easy_setopt(easy, CURLOPT_CAINFO, argv[1]);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    int n = atoi(line + strcspn(line, " "));
    if (strncmp(line, "upload", 6) == 0 && argc == 5) {
      char *rest = line + strcspn(line, " ") + 1;
      size_t size = strtoul(rest + strcspn(rest, " "), NULL, 10);
      char *data = malloc(size);
      for (size_t i = 0; i < size; i++) data[i] = (char)((i * 2654435761u) >> 24);
      curl_easy_setopt(easy, CURLOPT_URL, argv[4]);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)size);
      printf("upload");
      for (int i = 0; i < n; i++) {
        body.size = 0;
        double start = now_ms();
        if (curl_easy_perform(easy) != CURLE_OK) return fprintf(stderr, "curl-get: POST failed\n"), 1;
        printf(" %.1f", size / 1048576.0 / ((now_ms() - start) / 1000.0));
      }
      printf("\n");
      fflush(stdout);
      // Back to GETs for the next command.
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      free(data);
      continue;
    }
    int big = strncmp(line, "big", 3) == 0;
    curl_easy_setopt(easy, CURLOPT_URL, big ? argv[3] : argv[2]);
    printf(big ? "big" : "small");
    for (int i = 0; i < n; i++) {
      body.size = 0;
      double start = now_ms();
      if (curl_easy_perform(easy) != CURLE_OK) return fprintf(stderr, "curl-get: GET failed\n"), 1;
      double ms = now_ms() - start;
      if (big)
        printf(" %.1f", body.size / 1048576.0 / (ms / 1000.0));
      else
        printf(" %.4f", ms);
    }
    printf("\n");
    fflush(stdout);
  }
  curl_easy_cleanup(easy);
  free(body.data);
  return 0;
}
