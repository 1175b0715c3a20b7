// Test programs run on the UI thread, whose message loop the tests pump while they wait.
#include <gtest/gtest.h>

#include "core/win.ui_thread.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (auto attached = vorlane::win::attachUiThread(); !attached) {
    std::fprintf(stderr, "%s\n", attached.error().message.c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
