// HTTP forwarding on WinHTTP: one thread per exchange making blocking calls, our own cookie
// jar (WinHTTP's is off), redirects followed here so every hop is checked against the scope
// and carries the jar's cookies.
// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "../core/scope.hpp"
#include "cookie_store.hpp"
#include "forward_rules.hpp"
#include "forwarder.hpp"
#include "handle_table.hpp"
#include "win.trust.hpp"
#include "win.wide_text.hpp"

#ifndef VORLANE_HTTP_VERSION
#define VORLANE_HTTP_VERSION "0.0.0"
#endif

namespace vorlane::services {
namespace {

// Per exchange: once this much waits for the page, reading from the network pauses.
constexpr std::size_t kMaxBuffered = std::size_t{4} << 20;
// The most bytes handed to one WinHTTP read or write.
constexpr DWORD kReadSize = 256 * 1024;
// Per streamed upload: the page's writer waits once this much is waiting for the network.
constexpr std::size_t kMaxUploadBuffered = std::size_t{4} << 20;

Error cancelledError() { return makeError(ErrorKind::cancelled, std::string(kCancelled)); }
Error unknownRequest() { return makeError(ErrorKind::not_found, "unknown request handle"); }
Error unknownPath() { return makeError(ErrorKind::not_found, "unknown body path"); }
Error networkError(DWORD code) {
  return makeError(ErrorKind::platform, "network error: " + win::systemMessage(code));
}

// Header bytes as WinHTTP's wide text, one unit per byte, so they go out as the page gave them.
std::wstring latin1(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // Through unsigned char first: byte 0xE9 must become U+00E9, where a signed char would be
  // widened to 0xFFE9.
  for (const char byte : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  return out;
}

std::string fromLatin1(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // The reverse of `latin1`: one byte for each unit.
  for (const wchar_t unit : text) out.push_back(static_cast<char>(unit & 0xff));
  return out;
}

struct InternetHandle {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetPtr = std::unique_ptr<void, InternetHandle>;

}  // namespace

// One request and its reply, shared between the forwarder's callers and the thread that runs it.
// Callers leave callbacks and upload bytes here, the thread leaves reply bytes here, and the two
// condition variables wake the thread when it waits for room or for more to send.
struct Exchange {
  // `send` is accepted only in `created`. `streaming` begins once the reply's head has been read,
  // and `ended` means both handles have been dropped.
  enum class Stage { created, sending, streaming, ended };

  explicit Exchange(ForwardRequest r) : request(std::move(r)) {}

  ForwardRequest request;   // url and method change when a redirect is followed
  ExchangeHandles handles;  // guarded by Forwarder::Impl::mutex

  // Guarded by Forwarder::Impl::mutex.
  Stage stage = Stage::created;
  // Set once and not cleared. Whoever sets it also answers the waiting callbacks, so the thread
  // just stops when it sees it.
  bool cancelled = false;
  long status = 0;
  // Callbacks are taken out with std::exchange under the mutex, so each is answered at most once,
  // by whichever side gets there first.
  std::function<void(Result<ResponseHead>)> pendingSend;
  std::size_t inlineLimit = 0;           // of the pending send
  std::optional<ResponseHead> heldHead;  // until the small body it takes along has ended
  std::function<void(Result<BodyPiece>)> pendingRead;
  bool readKeepsFailure = false;  // the pending read came through a body path
  // Reply bytes not yet handed over. A pending read and a filled buffer do not last together: the
  // thread gives new bytes straight to the waiting read.
  std::string buffer;
  bool complete = false;
  std::optional<Error> failure;
  HINTERNET handle = nullptr;  // the hop's request, closed by whoever comes first
  std::condition_variable roomForMore;
  // A streamed request body: what the page has written and the network not yet taken.
  std::string upload;
  // Counts all bytes accepted so far, not just those still waiting in `upload`; it is held against
  // the declared size.
  std::uint64_t uploadReceived = 0;
  bool uploadEnded = false;
  std::function<void(Result<Unit>)> pendingAccept;
  std::condition_variable uploadChanged;
};

// Holds the state behind the forwarder and the code its threads run. Shared state changes under
// `mutex`, but callbacks are called after it is let go, so one may call back into the forwarder
// without a deadlock.
struct Forwarder::Impl {
  explicit Impl(ForwarderOptions o)
      : options(std::move(o)),
        jar(options.cookieFile),
        trust(win::ServiceTrust::fromPem(options.extraCaPem)) {
    const auto agent = latin1(Forwarder::userAgent());
    session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
    // Systems that refuse automatic proxy detection get a second try with the default proxy
    // setting. If that fails too, the session stays empty and `create` reports it.
    if (!session) {
      session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (session) {
      // HTTP/2 where the system has it; older systems (and wine) refuse the option and speak 1.1.
      DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
      http2 = WinHttpSetOption(session.get(), WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols,
                               sizeof protocols) != 0;
    }
  }

  // Drops both handles of an exchange. Caller holds `mutex`.
  void release(Exchange& ex) {
    table.release(ex);
    ex.stage = Exchange::Stage::ended;
    // The thread may be asleep on either condition, so both are woken to look at the state again.
    ex.roomForMore.notify_all();
    ex.uploadChanged.notify_all();
  }

  // The page's body as it comes, written to the request after its head. Runs on the exchange's
  // thread; waits for each piece.
  Result<Unit> writeStreamedBody(Exchange& ex, HINTERNET handle) {
    for (;;) {
      std::string piece;
      std::function<void(Result<Unit>)> accepted;
      {
        std::unique_lock lock(mutex);
        // Sleeps until there is something to send, the body has ended or the exchange is
        // cancelled.
        ex.uploadChanged.wait(lock, [&] { return ex.cancelled || !ex.upload.empty() || ex.uploadEnded; });
        if (ex.cancelled) return cancelledError();
        // Only an ended body gets here with nothing left. Bytes that were waiting when it ended
        // are sent first, and a body of size 0 still waits for its end.
        if (ex.upload.empty()) return Unit{};
        piece.swap(ex.upload);
        accepted = std::exchange(ex.pendingAccept, nullptr);
      }
      // Answered before the network has taken the piece, so the page can prepare the next one
      // while this one goes out.
      if (accepted) accepted(Unit{});
      for (std::size_t offset = 0; offset < piece.size();) {
        DWORD written = 0;
        // A piece of 600 KiB goes out as 256, 256 and 88 KiB; the offset moves by what was really
        // written.
        const auto length = static_cast<DWORD>(std::min<std::size_t>(piece.size() - offset, kReadSize));
        if (!WinHttpWriteData(handle, piece.data() + offset, length, &written)) {
          const DWORD code = GetLastError();
          const std::lock_guard guard(mutex);
          // Cancelling closes the handle under this call, which then fails; that is told as a
          // cancellation, not as a network error.
          return ex.cancelled ? cancelledError() : networkError(code);
        }
        offset += written;
      }
    }
  }

  // A read of the body, through the bridge or a body path (which keeps a failure for the bridge).
  void read(std::uint64_t bodyRid, bool keepFailure, std::function<void(Result<BodyPiece>)> done) {
    // Buffered bytes are handed out before a failure or the end is told, so nothing that arrived
    // is lost. With nothing to tell yet, the callback is parked for the thread.
    std::optional<Result<BodyPiece>> answer;
    {
      const std::lock_guard guard(mutex);
      const auto ex = table.body(bodyRid);
      if (!ex) {
        answer = makeError(ErrorKind::not_found, "unknown body handle");
      } else if (ex->pendingRead) {
        answer = makeError(ErrorKind::invalid_argument, "a read of this body is already pending");
      } else if (!ex->buffer.empty()) {
        BodyPiece piece;
        piece.bytes.swap(ex->buffer);
        answer = std::move(piece);
        // The buffer is empty again, so a thread paused at the limit may go on reading.
        ex->roomForMore.notify_all();
      } else if (ex->failure) {
        answer = *ex->failure;
        // A read through a body path leaves the handle in place, so the bridge can still ask for
        // the failure.
        if (!keepFailure) release(*ex);
      } else if (ex->complete) {
        answer = BodyPiece{{}, true};
        release(*ex);
      } else {
        // `done` is moved away only when no answer was set, so the call at the end does not use an
        // emptied function.
        ex->pendingRead = std::move(done);
        ex->readKeepsFailure = keepFailure;
      }
    }
    if (answer) done(std::move(*answer));
  }

  // The hop's request handle, taken so that exactly one caller closes it; closing it also ends
  // a blocking call on it in another thread. Taken under `mutex`, closed outside it.
  static InternetPtr takeHandle(Exchange& ex) { return InternetPtr(std::exchange(ex.handle, nullptr)); }

  void failSend(const std::shared_ptr<Exchange>& ex, Error failure) {
    std::function<void(Result<ResponseHead>)> done;
    {
      const std::lock_guard guard(mutex);
      // `cancelExchange` has already released the handles and answered the callback.
      if (ex->cancelled) return;
      done = std::exchange(ex->pendingSend, nullptr);
      release(*ex);
    }
    if (done) done(std::move(failure));
  }

  // One hop: the request as it stands, its reply's head read. Fails with the system's error.
  struct Reply {
    // Kept with the reply so the connection stays open while `run` reads the body.
    InternetPtr connection;
    long status = 0;
    std::string statusText;
    HeaderList headers;
  };

  Result<Reply> exchangeHop(const std::shared_ptr<Exchange>& ex) {
    const auto& request = ex->request;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 asks for pointers into the URL instead of copies, so `wideUrl` must live
    // until host and target have been built.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    // A fragment is not sent to a server. Without a '#', find gives npos and the whole URL is
    // kept.
    const auto wideUrl = latin1(request.url.substr(0, request.url.find('#')));
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return networkError(GetLastError());
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) target = L"/";

    Reply reply;
    reply.connection.reset(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!reply.connection) return networkError(GetLastError());
    // Escaping is switched off so that path and query go out just as the page wrote them.
    HINTERNET handle = WinHttpOpenRequest(
        reply.connection.get(), latin1(request.method).c_str(), target.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES,
        WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY);
    if (handle == nullptr) return networkError(GetLastError());
    {
      const std::lock_guard guard(mutex);
      // A cancel that came before the handle was stored had nothing to close. Testing the flag and
      // storing the handle under one lock leaves no gap between them.
      if (ex->cancelled) {
        WinHttpCloseHandle(handle);
        return cancelledError();
      }
      ex->handle = handle;
    }
    // The jar is ours, and so is every redirect.
    DWORD off = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    // Must come before the send, because the TLS handshake happens inside it.
    if (trust) trust->prepare(handle);

    std::wstring headers;
    for (const auto& [name, value] : request.headers)
      headers += latin1(name) + L": " + latin1(value) + L"\r\n";
    // Looked up anew for each hop, since the cookies depend on the URL being asked.
    if (const auto cookies = jar.headerFor(request.url); !cookies.empty())
      headers += L"Cookie: " + latin1(cookies) + L"\r\n";
    const bool streamed = request.streamedBodySize.has_value();
    const bool sendsBody = request.body || streamed || request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH";
    const DWORD bodySize = request.body ? static_cast<DWORD>(request.body->size()) : 0;
    void* body = request.body && !request.body->empty() ? const_cast<char*>(request.body->data()) : nullptr;
    // `create` refuses streamed sizes above 0xffffffff, so this cast keeps the value. The server
    // is told the full length now, and the bytes follow later.
    const DWORD totalSize = streamed ? static_cast<DWORD>(*request.streamedBodySize) : bodySize;
    const bool sent =
        WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                           headers.empty() ? 0 : static_cast<DWORD>(-1L), sendsBody ? body : nullptr,
                           sendsBody ? bodySize : 0, sendsBody ? totalSize : 0, 0) != 0;
    // Saved at once, because the calls made by the check below would overwrite the thread's last
    // error.
    const DWORD sendError = sent ? 0 : GetLastError();
    if (trust) {
      if (auto trusted = trust->check(handle, host); !trusted) return trusted.error();
    }
    // Only to a server that passed the check does the page's body go.
    if (sent && streamed) {
      // A failed or cancelled upload ends the hop here, without waiting for a reply.
      if (auto written = writeStreamedBody(*ex, handle); !written) return written.error();
    }
    if (!sent || !WinHttpReceiveResponse(handle, nullptr)) {
      const DWORD code = sent ? GetLastError() : sendError;
      const std::lock_guard guard(mutex);
      // A cancel closes the handle to end the blocking call, so the flag decides which error is
      // reported.
      if (ex->cancelled) return cancelledError();
      return networkError(code);
    }

    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    reply.status = static_cast<long>(status);
    reply.statusText = fromLatin1(queryText(handle, WINHTTP_QUERY_STATUS_TEXT));
    const std::string raw = fromLatin1(queryText(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    std::vector<std::string> setCookies;
    // `start` sits on the line break before the next line. In "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" it
    // begins at 15 and yields "A: b", then an empty line without a colon, and stops at the end.
    std::size_t start = raw.find("\r\n");  // after the status line
    while (start != std::string::npos && start + 2 < raw.size()) {
      const auto end = raw.find("\r\n", start + 2);
      const std::string_view line(raw.data() + start + 2,
                                  (end == std::string::npos ? raw.size() : end) - start - 2);
      // Moved on before the colon test, so a skipped line cannot hold the loop in place.
      start = end;
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      auto value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
      // Gathered one by one, because a reply may set several cookies, each in its own header.
      if (sameHeaderName(line.substr(0, colon), "set-cookie")) setCookies.emplace_back(value);
    }
    // Stored before returning, so a cookie set by a redirect is already in the jar when the next
    // hop asks for its cookies.
    jar.receive(request.url, setCookies);
    return reply;
  }

  static std::wstring queryText(HINTERNET handle, DWORD what) {
    DWORD bytes = 0;
    // Asks only for the size, in bytes and with the terminator. The expected outcome is failure
    // with "insufficient buffer"; anything else counts as no text.
    WinHttpQueryHeaders(handle, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(handle, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
      return {};
    // The second call reports the size without the terminator, so this trims it off.
    text.resize(bytes / sizeof(wchar_t));
    return text;
  }

  // The exchange's thread: hops until a reply that is not followed, then its body.
  void run(const std::shared_ptr<Exchange>& ex) {
    std::optional<Reply> reply;
    // Counts the redirects already followed: once kMaxRedirects have been, the next 3xx reply goes
    // to the page as it is.
    for (int redirects = 0;; ++redirects) {
      auto hop = exchangeHop(ex);
      if (!hop) {
        // The handle is taken out and closed before the failure is reported.
        closeRequest(*ex);
        return failSend(ex, hop.error());
      }
      reply = std::move(hop.value());
      const auto location = std::find_if(reply->headers.begin(), reply->headers.end(),
                                         [](const auto& h) { return sameHeaderName(h.first, "location"); });
      if (!isRedirect(reply->status) || location == reply->headers.end() || redirects >= kMaxRedirects) break;
      // A streamed body cannot be sent twice: a redirect that keeps it goes to the page.
      if (ex->request.streamedBodySize && (reply->status == 307 || reply->status == 308)) break;
      // A Location may be relative, so it is resolved against the URL of this hop, not the first
      // one.
      auto target = resolveReference(ex->request.url, location->second);
      // A redirect off the service origin is not followed: the page gets the 3xx itself.
      if (!target || !urlInScope(options.serviceOrigin, *target)) break;
      // `handle` has room for one request, so this hop's is closed before the next hop stores its
      // own.
      closeRequest(*ex);
      redirectRequest(ex->request, reply->status, std::move(*target));
    }

    // Like a browser's response URL: the request URL after redirects, without its fragment.
    ResponseHead head{reply->status, reply->statusText, ex->request.url.substr(0, ex->request.url.find('#')),
                      reply->headers, 0, {}, {}};
    std::function<void(Result<ResponseHead>)> done;
    {
      const std::lock_guard guard(mutex);
      if (ex->cancelled) return closeRequest(*ex);
      ex->stage = Exchange::Stage::streaming;
      ex->status = reply->status;
      // From here on the body has a handle of its own, which the head carries to the page.
      head.bodyRid = table.addBody(ex);
      // A small body can travel with its head, so the answer is held back until `readBody` knows
      // whether it fits.
      if (ex->inlineLimit > 0 && !isBodyless(ex->status)) {
        ex->heldHead = std::move(head);  // answered with its body, or once that outgrows the limit
      } else {
        // A token is given out only when body paths are served and the reply can have a body.
        if (!isBodyless(ex->status) && bodyPaths) head.bodyToken = table.addToken(ex, TokenKind::reply);
        done = std::exchange(ex->pendingSend, nullptr);
      }
    }
    // The head is answered before the first read, so the page hears of the body before any of it
    // is delivered.
    if (done) done(std::move(head));
    readBody(ex);
    closeRequest(*ex);
  }

  // The held head's answer once its body has ended or outgrown the limit. Caller holds `mutex`.
  std::function<void()> heldAnswer(const std::shared_ptr<Exchange>& shared) {
    Exchange& ex = *shared;
    // Nothing to do when no head was held, or when it has been answered already.
    if (!ex.heldHead || !ex.pendingSend) return nullptr;
    // Still undecided: with a limit of 1000, 400 bytes of an unfinished body keep waiting, while
    // 1200 bytes send the head off at once.
    if (ex.buffer.size() <= ex.inlineLimit && !ex.complete && !ex.failure) return nullptr;
    ResponseHead head = std::move(*ex.heldHead);
    ex.heldHead.reset();
    if (ex.buffer.size() <= ex.inlineLimit && ex.complete && !ex.failure) {
      // The whole body leaves with the head, so there is nothing left to read and both handles can
      // go. In the other case the bytes stay buffered for later reads.
      head.inlineBody.emplace().swap(ex.buffer);
      release(ex);
    } else if (bodyPaths) {
      head.bodyToken = table.addToken(shared, TokenKind::reply);
    }
    // Returned instead of called, because the caller still holds the mutex.
    return [done = std::exchange(ex.pendingSend, nullptr), head = std::move(head)]() mutable {
      done(std::move(head));
    };
  }

  void closeRequest(Exchange& ex) {
    // Declared before the guard, so it is destroyed after it: the handle is closed once the mutex
    // is free.
    InternetPtr handle;
    const std::lock_guard guard(mutex);
    handle = takeHandle(ex);
  }

  // Reads until the body ends, fails or is cancelled. Each round waits for room, reads without the
  // lock, then files the outcome and picks which callbacks to answer.
  void readBody(const std::shared_ptr<Exchange>& ex) {
    std::string chunk(kReadSize, '\0');
    for (;;) {
      HINTERNET handle = nullptr;
      {
        std::unique_lock lock(mutex);
        // Stopping here leaves the data with the network, which slows the server down. The check
        // comes before a read, so the buffer can pass the limit by less than one read of 256 KiB.
        ex->roomForMore.wait(lock, [&] { return ex->cancelled || ex->buffer.size() < kMaxBuffered; });
        if (ex->cancelled || ex->handle == nullptr) return;
        // The read blocks outside the mutex on this copy, so a cancel can take the lock and close
        // the handle to end it.
        handle = ex->handle;
      }
      DWORD got = 0;
      const bool read = WinHttpReadData(handle, chunk.data(), kReadSize, &got) != 0;
      const DWORD code = read ? 0 : GetLastError();
      std::function<void(Result<BodyPiece>)> done;
      std::function<void()> headDone;
      Result<BodyPiece> answer = BodyPiece{};
      {
        const std::lock_guard guard(mutex);
        if (ex->cancelled) return;
        if (!read) {
          ex->failure = networkError(code);
        } else if (got == 0) {
          ex->complete = true;
        } else {
          ex->buffer.append(chunk.data(), got);
        }
        // Runs before the pending read is looked at, since it may take the whole buffer along as
        // the inline body.
        headDone = heldAnswer(ex);
        if (ex->pendingRead) {
          done = std::exchange(ex->pendingRead, nullptr);
          // Same order as in `read`: bytes first, then a failure, then the end.
          if (!ex->buffer.empty()) {
            BodyPiece piece;
            piece.bytes.swap(ex->buffer);
            answer = std::move(piece);
          } else if (ex->failure) {
            answer = *ex->failure;
            if (!ex->readKeepsFailure) release(*ex);
          } else {
            answer = BodyPiece{{}, true};
            release(*ex);
          }
        }
        // A bodyless reply (the page reads none) needs its handles no longer once it has ended.
        if (ex->complete && ex->buffer.empty() && !done && isBodyless(ex->status)) release(*ex);
      }
      // The head goes first, so a body piece cannot reach the page ahead of it.
      if (headDone) headDone();
      if (done) done(std::move(answer));
      // End and failure are both final. `run` closes the request after this.
      if (!read || got == 0) return;
    }
  }

  // Stops an exchange at any stage. The flag is set and all callbacks are taken in one locked
  // step, so the thread, which checks the flag under the same lock, cannot answer them as well.
  void cancelExchange(const std::shared_ptr<Exchange>& ex) {
    std::function<void(Result<ResponseHead>)> sendDone;
    std::function<void(Result<BodyPiece>)> readDone;
    std::function<void(Result<Unit>)> accepted;
    InternetPtr handle;
    {
      const std::lock_guard guard(mutex);
      ex->cancelled = true;
      release(*ex);
      // Closing this handle, when the method returns, ends a WinHTTP call the thread may be
      // blocked in.
      handle = takeHandle(*ex);
      sendDone = std::exchange(ex->pendingSend, nullptr);
      readDone = std::exchange(ex->pendingRead, nullptr);
      accepted = std::exchange(ex->pendingAccept, nullptr);
      // Swapping with a temporary gives the memory back, which clear() need not do.
      std::string().swap(ex->buffer);
      std::string().swap(ex->upload);
    }
    if (sendDone) sendDone(cancelledError());
    if (readDone) readDone(cancelledError());
    if (accepted) accepted(cancelledError());
  }

  // Declared ahead of `jar` and `trust`, because members are built in this order and both read it.
  ForwarderOptions options;
  CookieStore jar;
  std::optional<win::ServiceTrust> trust;
  InternetPtr session;
  bool http2 = false;

  std::mutex mutex;  // guards the table and every Exchange's shared part
  HandleTable<Exchange> table;
  std::atomic<bool> bodyPaths = false;  // the shell serves them: give out their tokens
};

Forwarder::Forwarder(ForwarderOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}

// Cancels what is still open, so waiting callbacks hear of it. The threads are not joined: each
// holds its own reference to the shared part.
Forwarder::~Forwarder() {
  std::vector<std::shared_ptr<Exchange>> left;
  {
    const std::lock_guard guard(impl_->mutex);
    // Emptied under the lock and cancelled after it, because `cancelExchange` takes the same
    // mutex, which cannot be locked twice.
    left = impl_->table.drain();
  }
  for (auto& ex : left) impl_->cancelExchange(ex);
}

std::string Forwarder::userAgent() {
  return std::string("vorlane-http/") + VORLANE_HTTP_VERSION + " WinHTTP";
}

// Checks and registers a request without touching the network; `send` starts it. A streamed body
// is accepted only after `startServing`, since it arrives through a path.
Result<std::uint64_t> Forwarder::create(ForwardRequest request) {
  if (auto allowed = checkForwardRequest(request, impl_->options.serviceOrigin); !allowed)
    return allowed.error();
  if (!impl_->session) return makeError(ErrorKind::platform, "the system's HTTP client is not available");
  if (request.streamedBodySize && !impl_->bodyPaths.load())
    return makeError(ErrorKind::invalid_argument, "bodies are not taken through paths here");
  // WinHTTP takes the total length as 32 bits, so 4 GiB - 1 is the largest size it can announce.
  if (request.streamedBodySize && *request.streamedBodySize > 0xffffffffu)
    return makeError(ErrorKind::invalid_argument, "the body is too large");
  // Read now, because the next line moves the request away.
  const bool streamed = request.streamedBodySize.has_value();
  auto ex = std::make_shared<Exchange>(std::move(request));
  const std::lock_guard guard(impl_->mutex);
  const auto rid = impl_->table.addRequest(ex);
  if (streamed) impl_->table.addToken(ex, TokenKind::upload);
  return rid;
}

// Empty when the handle is unknown.
std::string Forwarder::uploadToken(std::uint64_t rid) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.request(rid);
  return ex ? ex->handles.uploadToken : std::string();
}

// Nothing to do here: `send` starts the exchange.
void Forwarder::begin(std::uint64_t) {}

// Accepts each request once. A refusal is answered before this returns; a later result normally
// comes on the exchange's thread.
void Forwarder::send(std::uint64_t rid, SendOptions options, std::function<void(Result<ResponseHead>)> done) {
  std::shared_ptr<Exchange> ex;
  std::optional<Error> refusal;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (!ex) {
      refusal = makeError(ErrorKind::not_found, "unknown request handle");
    } else if (ex->stage != Exchange::Stage::created) {
      refusal = makeError(ErrorKind::invalid_argument, "request already sent");
    } else {
      // Changed under the lock, so of two sends for one handle only the first gets through.
      ex->stage = Exchange::Stage::sending;
      ex->inlineLimit = options.inlineLimit;
      ex->pendingSend = std::move(done);
    }
  }
  if (refusal) return done(*refusal);
  try {
    // The thread keeps what it uses alive, also past the forwarder.
    std::thread([impl = impl_, ex] { impl->run(ex); }).detach();
  } catch (const std::exception&) {
    // Also releases the handles, so a request whose thread did not start leaves nothing in the
    // table.
    impl_->failSend(ex, makeError(ErrorKind::platform, "could not start the HTTP request"));
  }
}

void Forwarder::readBody(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) {
  impl_->read(bodyRid, false, std::move(done));
}

// The table is searched under the lock, but the cancel runs after it, as it locks for itself. An
// unknown or ended handle is ignored.
void Forwarder::cancel(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
  }
  if (ex) impl_->cancelExchange(ex);
}

void Forwarder::cancelBody(std::uint64_t bodyRid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.body(bodyRid);
  }
  if (ex) impl_->cancelExchange(ex);
}

// From now on `create` takes streamed bodies and replies get a token for their body path.
void Forwarder::startServing() { impl_->bodyPaths = true; }

Result<std::uint64_t> Forwarder::takeUpload(std::string_view token) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.takeToken(token, TokenKind::upload);
  // A cancelled exchange is answered like an unknown path.
  if (!ex || ex->cancelled) return unknownPath();
  return ex->handles.rid;
}

void Forwarder::writeUpload(std::uint64_t rid, std::string bytes,
                            std::function<void(Result<Unit>)> accepted) {
  // Takes one piece of the body at a time. The answer paces the writer: at once while little is
  // waiting, otherwise when the thread has picked the bytes up.
  std::optional<Result<Unit>> answer;
  {
    const std::lock_guard guard(impl_->mutex);
    const auto ex = impl_->table.request(rid);
    if (!ex || !ex->request.streamedBodySize) {
      answer = unknownRequest();
    } else if (ex->pendingAccept) {
      answer = makeError(ErrorKind::invalid_argument, "a write of this body is already pending");
    } else if (ex->uploadEnded || ex->uploadReceived + bytes.size() > *ex->request.streamedBodySize) {
      // With a declared size of 10 and 8 bytes in, a piece of 5 would make 13 and is refused
      // whole, without changing the count.
      answer = makeError(ErrorKind::invalid_argument, "the body is longer than its size");
    } else {
      ex->uploadReceived += bytes.size();
      // With nothing waiting, the piece is taken over without copying it.
      if (ex->upload.empty()) {
        ex->upload.swap(bytes);
      } else {
        ex->upload.append(bytes);
      }
      ex->uploadChanged.notify_all();
      if (ex->upload.size() < kMaxUploadBuffered) {
        answer = Unit{};
      } else {
        // `writeStreamedBody` answers this when it takes the buffer, or `cancelExchange` when the
        // exchange is stopped first.
        ex->pendingAccept = std::move(accepted);
      }
    }
  }
  if (answer) accepted(std::move(*answer));
}

Result<Unit> Forwarder::finishUpload(std::uint64_t rid) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.request(rid);
  if (!ex || !ex->request.streamedBodySize) return unknownRequest();
  // The size has already been announced to the server, so the body may only end on exactly that
  // many bytes.
  if (ex->uploadReceived != *ex->request.streamedBodySize)
    return makeError(ErrorKind::invalid_argument, "the body is shorter than its size");
  ex->uploadEnded = true;
  // Wakes the thread, which sends what is left and then reads the reply.
  ex->uploadChanged.notify_all();
  return Unit{};
}

// For a writer that goes away: an unfinished body cannot be completed, so the exchange is
// cancelled.
void Forwarder::dropUpload(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (ex && ex->uploadEnded) return;  // all of it is in: the exchange goes on
  }
  if (ex) impl_->cancelExchange(ex);
}

Result<std::uint64_t> Forwarder::takeReply(std::string_view token) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.takeToken(token, TokenKind::reply);
  if (!ex || ex->cancelled) return unknownPath();
  return ex->handles.bodyRid;
}

// Differs from `readBody` only in keeping a failure, which stays readable through the bridge.
void Forwarder::readReply(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) {
  impl_->read(bodyRid, true, std::move(done));
}

// A reader that leaves early cancels the exchange, which also stops the download and frees the
// buffer.
void Forwarder::dropReply(std::uint64_t bodyRid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.body(bodyRid);
    if (ex && ex->failure) return;  // kept for the page to read through the bridge
  }
  if (ex) impl_->cancelExchange(ex);
}

}  // namespace vorlane::services
