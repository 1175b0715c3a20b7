#pragma once
// The test runtime's side door: what the shell asked of it, and the page's side played on demand.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace vorlane::testing {

struct FakeResponse {
  bool answered = false;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
  std::string body;
};

// A resource request of the page's with a method, a body and an Origin header (none when empty).
struct FakeResourceRequest {
  std::wstring method = L"GET";
  std::string body;
  std::wstring origin;
  // The response's body is read up to this many bytes, then let go of (the page went away).
  std::size_t readUpTo = std::string::npos;
};

struct FakeRuntimeLog {
  std::wstring userDataFolder;
  std::wstring targetVersion;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> posted;
  std::map<std::string, BOOL> settings;
  bool visible = false;
  int focusMoves = 0;  // the shell handing the keyboard to the page
  RECT bounds{};
};

// What the shell answered to one page dialog or right-click. `completed` holds once the answer
// is final: when the handler returned without a deferral, or when it completed the deferral.
struct FakeDialogAnswer {
  bool completed = false;
  bool accepted = false;
  bool resultTextSet = false;
  std::wstring resultText;
};

struct FakeMenuAnswer {
  bool completed = false;
  bool handled = false;
  int selectedCommandId = -1;
};

// One item of the runtime's own right-click menu.
struct FakeMenuItem {
  std::wstring name;
  int commandId;
  bool enabled;
};

class FakeRuntimeControl {
 public:
  [[nodiscard]] virtual const FakeRuntimeLog& log() const = 0;
  // A request of the page's for `uri`, through the resource handlers whose filter matches it.
  virtual FakeResponse request(const std::wstring& uri) = 0;
  // The page's document at `source` posts `message` on the web message channel.
  virtual void postFromPage(const std::wstring& source, const std::wstring& message) = 0;
  // The same with `details`; an answer the shell defers is waited for.
  virtual FakeResponse requestWith(const std::wstring& uri, const FakeResourceRequest& details) = 0;
  // The page navigates to `uri`; false when the shell cancelled it.
  virtual bool navigate(const std::wstring& uri) = 0;
  // The page asks for a new window at `uri`; true when the shell handled it.
  virtual bool openWindow(const std::wstring& uri) = 0;
  // The page calls alert (0), confirm (1), prompt (2) or asks before leaving (3).
  virtual const FakeDialogAnswer* openScriptDialog(int kind, const std::wstring& message,
                                                   const std::wstring& defaultText) = 0;
  // A right-click at `location` in the view, where the runtime would show `items`.
  virtual const FakeMenuAnswer* openContextMenu(bool editable, bool hasSelection, POINT location,
                                                const std::vector<FakeMenuItem>& items) = 0;

 protected:
  ~FakeRuntimeControl() = default;
};

using FakeRuntimeEntry = FakeRuntimeControl* (*)();
inline constexpr char kFakeRuntimeEntry[] = "vorlaneFakeRuntime";

}  // namespace vorlane::testing
