// vorlane-x11-key TITLE KEYSYM: gives the shown top-level window named TITLE the focus and presses
// the key KEYSYM ("Return", "Escape") there, as from a keyboard. Exit 0 when pressed, 1 when no
// such window is shown or the key cannot be sent.
#include <cstdio>

#include "x11_windows.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorlane-x11-key TITLE KEYSYM\n");
    return 2;
  }
  if (vorlane::testing::pressKey(argv[1], argv[2])) return 0;
  std::fprintf(stderr, "vorlane-x11-key: could not press %s in \"%s\"\n", argv[2], argv[1]);
  return 1;
}
