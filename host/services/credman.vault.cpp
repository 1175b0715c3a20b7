// The session entry as a generic credential of the Windows Credential Manager.
// clang-format off
#include <windows.h>  // before wincred.h, which needs its types
#include <wincred.h>
// clang-format on

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "../core/win.ui_thread.hpp"
#include "credential_store.hpp"
#include "win.wide_text.hpp"

namespace vorlane::services {
namespace {

// The system's limit of a credential's secret is 5 × 512 bytes; mingw's headers carry an older
// value and wine enforces none, so it is checked here before the store is reached.
constexpr std::size_t kMaxBlobBytes = 5 * 512;

// CredReadW hands out a block that must go back through CredFree, not delete.
struct CredFreeDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};
using CredentialPtr = std::unique_ptr<CREDENTIALW, CredFreeDeleter>;

// Takes the code as an argument so that callers fetch GetLastError right after the failing call,
// before another call can overwrite it.
Error storeError(DWORD code) { return makeError(ErrorKind::platform, win::systemMessage(code)); }

// One call on a thread of its own, answered on the UI thread by the store or by the time
// limit, whichever comes first; a late answer is dropped.
template <class T>
void runStoreCall(std::chrono::milliseconds limit, std::function<Result<T>()> work,
                  CredentialEntry::Done<T> done) {
  // Shared by the timer and the worker's answer, and freed when the last of them lets go.
  struct Pending {
    CredentialEntry::Done<T> done;
    std::atomic_bool answered{false};
    void answer(Result<T> result) {
      // exchange returns the earlier value, so only the first caller sees false and runs `done`.
      if (!answered.exchange(true)) done(std::move(result));
    }
  };
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  // Set before the thread starts, so a call that hangs is still answered. With a limit of 5000 ms
  // and a store that takes 7000, the error goes out at about 5000 and the later result finds
  // `answered` set.
  vorlane::win::postToUiThreadAfter(limit, [pending] {
    pending->answer(makeError(ErrorKind::platform, "the Credential Manager did not answer in time"));
  });
  try {
    // Detached because a blocked store call cannot be interrupted, and joining it would block the
    // caller. The closure owns all it uses, so the entry may be destroyed while the call runs.
    std::thread([pending, work = std::move(work)] {
      auto result = work();
      vorlane::win::postToUiThread(
          [pending, result = std::move(result)]() mutable { pending->answer(std::move(result)); });
    }).detach();
  } catch (const std::exception&) {
    // std::thread throws when the system cannot start one, and then `work` never runs. The error
    // is posted rather than given directly, so `done` does not run inside the caller's own call.
    vorlane::win::postToUiThread([pending] {
      pending->answer(makeError(ErrorKind::platform, "cannot start a Credential Manager call"));
    });
  }
}

class CredManEntry final : public CredentialEntry {
 public:
  CredManEntry(std::wstring target, std::wstring user, std::chrono::milliseconds limit)
      : target_(std::move(target)), user_(std::move(user)), limit_(limit) {}

  void save(std::string secret, Done<Unit> done) override {
    auto blob = win::widen(secret);
    if (!blob) {
      return answerLater<Unit>(std::move(done), makeError(ErrorKind::invalid_argument, "not valid text"));
    }
    // wchar_t has 2 bytes on Windows, so 1280 units (2560 bytes) pass and 1281 are refused. A
    // character outside the basic plane takes two units.
    if (blob->size() * sizeof(wchar_t) > kMaxBlobBytes) {
      return answerLater<Unit>(std::move(done),
                               makeError(ErrorKind::invalid_argument,
                                         "the session text is larger than the Credential Manager takes (" +
                                             std::to_string(kMaxBlobBytes) + " bytes of UTF-16)"));
    }
    // The lambda takes copies instead of `this`, and is mutable because CREDENTIALW wants
    // non-const pointers into them.
    runStoreCall<Unit>(
        limit_,
        [target = target_, user = user_, blob = std::move(*blob)]() mutable -> Result<Unit> {
          CREDENTIALW credential{};
          credential.Type = CRED_TYPE_GENERIC;
          credential.TargetName = target.data();
          credential.UserName = user.data();
          // This persistence keeps the credential beyond the current logon session.
          credential.Persist = CRED_PERSIST_ENTERPRISE;
          // Counted in bytes and without a terminator, so load has to take the text's length from
          // the size alone.
          credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
          credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
          // Overwrites a credential of the same target and type, which is how save replaces an
          // earlier secret.
          if (!CredWriteW(&credential, 0)) return storeError(GetLastError());
          return Unit{};
        },
        std::move(done));
  }

  void load(Done<std::optional<std::string>> done) override {
    runStoreCall<std::optional<std::string>>(
        limit_,
        [target = target_]() -> Result<std::optional<std::string>> {
          CREDENTIALW* raw = nullptr;
          if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
            const DWORD code = GetLastError();
            // A missing entry is a successful answer with an empty optional, so callers can tell
            // it from a failing store.
            if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
            return storeError(code);
          }
          // Owned from here on, so each return below frees the block.
          const CredentialPtr credential(raw);
          const auto size = credential->CredentialBlobSize;
          // An odd count such as 7 bytes cannot be whole UTF-16 units; the division below would
          // silently drop the last byte.
          if (size % sizeof(wchar_t) != 0) {
            return makeError(ErrorKind::platform, "the stored secret is not UTF-16 text");
          }
          std::wstring units(size / sizeof(wchar_t), L'\0');
          // Copied bytewise, as the blob is a BYTE pointer with no promise of wchar_t alignment.
          // An empty blob is skipped because its pointer may be null.
          if (size != 0) std::memcpy(units.data(), credential->CredentialBlob, size);
          auto text = win::narrow(units);
          if (!text) return makeError(ErrorKind::platform, "the stored secret is not UTF-16 text");
          return std::optional<std::string>(std::move(*text));
        },
        std::move(done));
  }

  void clear(Done<Unit> done) override {
    runStoreCall<Unit>(
        limit_,
        [target = target_]() -> Result<Unit> {
          if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return Unit{};
          const DWORD code = GetLastError();
          // Deleting what is not there counts as done, so clear can be repeated.
          if (code == ERROR_NOT_FOUND) return Unit{};
          return storeError(code);
        },
        std::move(done));
  }

 private:
  // Refusals are answered like the store's own answers: later, on the UI thread.
  template <class T>
  static void answerLater(Done<T> done, Error error) {
    vorlane::win::postToUiThread([done = std::move(done), error = std::move(error)] { done(error); });
  }

  // The key of all three calls; user_ is only written along with the secret by save.
  std::wstring target_;
  std::wstring user_;
  std::chrono::milliseconds limit_;
};

}  // namespace

Result<std::unique_ptr<CredentialEntry>> openCredentialEntry(std::string_view service,
                                                             std::string_view account,
                                                             std::chrono::milliseconds timeLimit) {
  // Checked before joining, since an empty part would still give a usable-looking target such as
  // ".service".
  if (service.empty() || account.empty()) {
    return makeError(ErrorKind::invalid_argument, "credential service and account must not be empty");
  }
  // Target "<account>.<service>", user name the account.
  auto target = win::widen(std::string(account) + "." + std::string(service));
  auto user = win::widen(account);
  if (!target || !user) return makeError(ErrorKind::invalid_argument, "credential names must be text");
  // The store is not contacted here, so an unavailable store shows up only in the answer to save,
  // load or clear.
  return std::unique_ptr<CredentialEntry>(
      std::make_unique<CredManEntry>(std::move(*target), std::move(*user), timeLimit));
}

}  // namespace vorlane::services
