// Plain text on the Windows clipboard, as UTF-16 (CF_UNICODETEXT).
#include <windows.h>

#include <cstring>

#include "clipboard.hpp"
#include "win.wide_text.hpp"

namespace vorlane::services {
namespace {

// Another program may hold the clipboard for a moment.
constexpr int kOpenTries = 10;

// Holds the clipboard open for a scope. Callers must ask `open()` first, because the constructor
// can give up after ten tries, having blocked its thread for roughly 100 ms.
class OpenClipboardScope {
 public:
  OpenClipboardScope() {
    for (int i = 0; i < kOpenTries && !open_; ++i) {
      open_ = OpenClipboard(nullptr) != 0;
      if (!open_) Sleep(10);
    }
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  [[nodiscard]] bool open() const { return open_; }

 private:
  bool open_ = false;
};

// Owned until the clipboard takes it.
class GlobalMemory {
 public:
  // SetClipboardData requires movable memory, which is why the text is written through GlobalLock.
  explicit GlobalMemory(std::size_t bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  ~GlobalMemory() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  [[nodiscard]] HGLOBAL get() const { return handle_; }
  void release() { handle_ = nullptr; }

 private:
  HGLOBAL handle_;
};

}  // namespace

// The text is converted and copied before the clipboard is opened, so invalid text or a failed
// allocation leaves the old contents in place.
Result<Unit> writeClipboardText(const std::string& text) {
  const auto wide = win::widen(text);
  if (!wide) return makeError(ErrorKind::invalid_argument, "not valid text");
  // Room for the terminating zero that CF_UNICODETEXT needs: "hi" takes (2 + 1) * 2 = 6 bytes.
  const std::size_t bytes = (wide->size() + 1) * sizeof(wchar_t);
  GlobalMemory memory(bytes);
  if (memory.get() == nullptr) return makeError(ErrorKind::platform, win::systemMessage(GetLastError()));
  void* target = GlobalLock(memory.get());
  if (target == nullptr) return makeError(ErrorKind::platform, win::systemMessage(GetLastError()));
  std::memcpy(target, wide->c_str(), bytes);
  GlobalUnlock(memory.get());

  // Declared after `memory`, so on a failed return the clipboard closes before the block is freed.
  const OpenClipboardScope clipboard;
  if (!clipboard.open()) return makeError(ErrorKind::platform, "the clipboard is in use by another program");
  if (!EmptyClipboard()) return makeError(ErrorKind::platform, win::systemMessage(GetLastError()));
  // On failure the block still belongs to `memory`, which frees it.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) {
    return makeError(ErrorKind::platform, win::systemMessage(GetLastError()));
  }
  memory.release();  // the system owns it now
  return Unit{};
}

}  // namespace vorlane::services
