// Links and files through the Windows shell.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "../core/win.ui_thread.hpp"
#include "opener.hpp"
#include "win.wide_text.hpp"

namespace vorlane::services {
namespace {

// While this is empty, addresses go to the shell; once set, they are written to the file instead.
std::optional<std::filesystem::path>& recordFile() {
  static std::optional<std::filesystem::path> file;
  return file;
}

// The shell may take its time (it can start a browser), so it is called on a thread of its
// own with COM set up as the shell wants it; the answer comes back on the UI thread.
void onShellThread(std::function<Result<Unit>()> work, OpenDone done) {
  // Copied into the thread and kept here as well, so the failure path below can still answer when
  // no thread starts.
  auto answer = [done = std::move(done)](Result<Unit> result) {
    vorlane::win::postToUiThread([done, result = std::move(result)] { done(result); });
  };
  try {
    std::thread([work = std::move(work), answer] {
      // Shell calls may hand work to extensions that need a single-threaded apartment.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      auto result = work();
      // Each successful CoInitializeEx needs its counterpart, and a failed one must have none.
      if (SUCCEEDED(com)) CoUninitialize();
      answer(std::move(result));
    }).detach();
  } catch (const std::exception&) {
    // Reached when the thread could not be created; this answer is posted to the UI thread as
    // well.
    answer(makeError(ErrorKind::platform, "cannot reach the system shell"));
  }
}

struct IdListFree {
  void operator()(ITEMIDLIST* list) const { ILFree(list); }
};

}  // namespace

void recordOpenedUrlsTo(std::filesystem::path file) { recordFile() = std::move(file); }

void launchDefaultHandler(const std::string& uri, OpenDone done) {
  // In this mode `done` runs before the function returns, not later on the UI thread.
  if (const auto& file = recordFile()) {
    std::ofstream out(*file, std::ios::app);
    out << uri << '\n';
    if (!out.flush()) return done(makeError(ErrorKind::platform, "cannot record the opened address"));
    return done(Unit{});
  }
  auto wide = win::widen(uri);
  if (!wide) return done(makeError(ErrorKind::invalid_argument, "the address is not valid text"));
  onShellThread(
      [wide = std::move(*wide)]() -> Result<Unit> {
        // ShellExecuteW returns a number dressed as a handle, so it is compared as an integer.
        const auto started = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // Values up to 32 are the shell's error codes.
        if (started <= 32) return makeError(ErrorKind::platform, win::systemMessage(GetLastError()));
        return Unit{};
      },
      std::move(done));
}

void revealInFileManager(const std::string& path, OpenDone done) {
  auto wide = win::widen(path);
  std::error_code error;
  // Checked before a thread is started: a relative path would depend on the current folder. The
  // error code overload keeps a failed lookup from throwing and counts it as missing.
  if (!wide || !std::filesystem::path(*wide).is_absolute() || !std::filesystem::exists(*wide, error)) {
    return done(makeError(ErrorKind::not_found, "no such file or folder"));
  }
  onShellThread(
      [wide = std::move(*wide)]() -> Result<Unit> {
        // The list is freed when the lambda returns, which is before COM is shut down on this
        // thread.
        const std::unique_ptr<ITEMIDLIST, IdListFree> item(ILCreateFromPathW(wide.c_str()));
        if (!item) return makeError(ErrorKind::not_found, "no such file or folder");
        // With no child items given, the list names the item itself: its parent folder opens with
        // the item selected.
        const HRESULT shown = SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
        if (FAILED(shown))
          return makeError(ErrorKind::platform, win::systemMessage(static_cast<DWORD>(shown)));
        return Unit{};
      },
      std::move(done));
}

}  // namespace vorlane::services
