/*
 * Carries the page's HTTPS requests to the service through one curl multi handle, driven by a
 * single worker thread. Callers look up an exchange by number under one mutex, change its shared
 * state and post work to the worker, whose curl callbacks fill in the reply head and body. A
 * request is created, then begun or sent, and its body is read in pieces until the end, a failure
 * or a cancel drops its handles. Completions are moved out under the mutex and run after it is
 * released, on the worker or the calling thread, so calling the forwarder from one does not
 * deadlock.
 */
#include "forwarder.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "../core/scope.hpp"
#include "cookie_jar.hpp"
#include "curl_handles.hpp"
#include "forward_rules.hpp"
#include "handle_table.hpp"

#ifndef VORLANE_HTTP_VERSION
#define VORLANE_HTTP_VERSION "0.0.0"
#endif

namespace vorlane::services {
namespace {

// Per exchange: once this much is waiting for the page, the transfer pauses. Large, so a
// big body crosses the bridge in few pieces while the next one is already arriving.
constexpr std::size_t kMaxBuffered = std::size_t{4} << 20;
// Per streamed upload: the page's writer waits once this much is waiting for the network.
constexpr std::size_t kMaxUploadBuffered = std::size_t{4} << 20;
constexpr long kReceiveBufferSize = 256 * 1024;
// A buffer past this size is given its full room at once instead of growing step by step.
constexpr std::size_t kGrowAtOnce = std::size_t{64} << 10;
// Like a browser's per-host limit; HTTP/2 shares one connection anyway.
constexpr long kMaxHostConnections = 6;

bool hasHeader(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return sameHeaderName(h.first, name); });
}

// Started at once when the page creates them: nothing the service does for these changes
// anything, so a request cancelled before its send may already have been seen.
bool startsAtCreate(std::string_view method) { return method == "GET" || method == "HEAD"; }

// Line ends are trimmed at the back too, so the bare CR LF that closes a reply head becomes an
// empty line, which onHeader takes as the end of the headers.
std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

Error cancelledError() { return makeError(ErrorKind::cancelled, std::string(kCancelled)); }
Error unknownRequest() { return makeError(ErrorKind::not_found, "unknown request handle"); }

using SendDone = std::function<void(Result<ResponseHead>)>;
using ReadDone = std::function<void(Result<BodyPiece>)>;
using Accepted = std::function<void(Result<Unit>)>;

// Empties the slot by hand because a moved-from std::function is left in an unspecified state.
// Later code tests the slot for null, so a completion taken here can't be run a second time by
// another path.
template <class F>
F take(F& slot) {
  F out = std::move(slot);
  slot = nullptr;
  return out;
}

}  // namespace

void ensureCurlGlobalInit() {
  static const CURLcode kInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kInit;
}

// One request from create to its end, moving from created through sending and streaming to ended;
// a GET or HEAD without a streamed body enters sending at create. Its fields fall into two main
// groups: those of the worker thread, used without a lock, and those under the mutex, which
// callers and curl callbacks share. It is held by shared_ptr, so a posted task or a running
// transfer keeps it alive after its handles are gone.
struct Exchange : std::enable_shared_from_this<Exchange> {
  enum class Stage { created, sending, streaming, ended };

  explicit Exchange(ForwardRequest r) : request(std::move(r)) {}

  ForwardRequest request;   // url and method change when a redirect is followed
  ExchangeHandles handles;  // guarded by Forwarder::Impl::mutex

  // Worker thread only.
  CurlEasyPtr easy;
  // curl keeps a pointer to this list and does not copy it, so it has to live as long as the
  // transfer.
  CurlSlistPtr headerLines;
  char errorText[CURL_ERROR_SIZE] = {};
  long status = 0;
  std::string statusText;
  HeaderList replyHeaders;
  bool sawSetCookie = false;
  std::optional<std::string> location;
  bool headDelivered = false;
  int redirects = 0;
  std::optional<std::string> redirectTo;

  // Guarded by Forwarder::Impl::mutex.
  Stage stage = Stage::created;
  bool startedAtCreate = false;
  // For a request started at create, whichever of begin and send comes first sets this and posts
  // the start, so the transfer is not started twice.
  bool begun = false;
  bool sendAsked = false;
  // What came before the page asked for it (started at create only).
  std::optional<ResponseHead> readyHead;
  std::optional<Error> sendFailure;
  // A cancel returns before the worker has removed the transfer, so start, finished and the body
  // callbacks test this flag in the meantime.
  bool cancelled = false;
  SendDone pendingSend;
  std::size_t inlineLimit = 0;  // of the pending send
  ReadDone pendingRead;
  bool readKeepsFailure = false;  // the pending read came through a body path
  std::string buffer;
  bool paused = false;
  bool complete = false;
  std::optional<Error> failure;
  // A streamed request body: what the page has written and the network not yet taken.
  std::string upload;
  std::size_t uploadOffset = 0;
  std::uint64_t uploadReceived = 0;
  bool uploadEnded = false;
  bool uploadPaused = false;
  // Completion of a write that left 4 MiB or more waiting. Holding it back is what slows the
  // writer, and a second write is refused until onRead has taken it.
  Accepted pendingAccept;
};

// While the worker runs, the multi handle, the easy handles and the transfers in active belong to
// it. Other threads reach them through post, and the one curl call they make on the multi handle
// is curl_multi_wakeup, which curl allows from another thread.
struct Forwarder::Impl {
  explicit Impl(ForwarderOptions o) : options(std::move(o)), jar(options.cookieFile) {
    // Only the service origin is forwarded to, so a build with its own authority checks the
    // service against that alone: a few certificates instead of the whole system bundle, which
    // curl would parse again for every new connection given as a blob.
    if (!options.extraCaPem.empty()) caBundle = options.extraCaPem;
    multi.reset(curl_multi_init());
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    // Last step of the constructor: the worker uses the other members from its first round on, so
    // they have to be ready.
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      const std::lock_guard guard(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi.get());
    worker.join();
    // The worker has ended, so its handles may be touched here. curl wants an easy handle removed
    // from the multi handle before it is cleaned up, and the handles that use the jar's share have
    // to be gone before the jar is.
    for (auto& [easy, ex] : active) {
      curl_multi_remove_handle(multi.get(), easy);
      ex->easy.reset();
    }
    active.clear();
    std::vector<std::shared_ptr<Exchange>> left;
    {
      const std::lock_guard guard(mutex);
      left = table.drain();
    }
    for (auto& ex : left) {
      SendDone sendDone;
      ReadDone readDone;
      Accepted accepted;
      {
        const std::lock_guard guard(mutex);
        ex->cancelled = true;
        sendDone = take(ex->pendingSend);
        readDone = take(ex->pendingRead);
        accepted = take(ex->pendingAccept);
      }
      if (sendDone) sendDone(cancelledError());
      if (readDone) readDone(cancelledError());
      if (accepted) accepted(cancelledError());
      ex->easy.reset();
    }
  }

  void post(std::function<void()> task) {
    {
      const std::lock_guard guard(mutex);
      tasks.push_back(std::move(task));
    }
    // curl remembers a wakeup sent while nobody polls and lets the next poll return at once, so a
    // task posted in the middle of a round doesn't wait for the timeout.
    curl_multi_wakeup(multi.get());
  }

  // Drops both handles of an exchange. Caller holds `mutex`.
  void release(Exchange& ex) {
    table.release(ex);
    ex.stage = Exchange::Stage::ended;
  }

  // The answer to a send whose head is here, when it can be given now: at once, or for a send
  // that takes a small body along, once the body has ended or outgrown the limit. Caller holds
  // `mutex`.
  std::optional<std::pair<SendDone, ResponseHead>> headAnswer(Exchange& ex) {
    if (!ex.pendingSend || !ex.readyHead) return std::nullopt;
    const bool bodyless = isBodyless(ex.readyHead->status);
    const bool over = ex.buffer.size() > ex.inlineLimit;
    // Keep the send waiting while the body is still growing within the limit. With a limit of
    // 1000, 300 bytes wait until the transfer ends and then travel inside the head; 1001 bytes let
    // the head go alone and leave the body to be read.
    if (ex.inlineLimit > 0 && !bodyless && !over && !ex.complete && !ex.failure) return std::nullopt;
    // From here the head is given out, even when the transfer has failed since: the failure is
    // kept in the exchange and meets the page when it reads the body.
    ResponseHead head = std::move(*ex.readyHead);
    ex.readyHead.reset();
    if (ex.inlineLimit > 0 && !bodyless && !over && ex.complete && !ex.failure) {
      head.inlineBody.emplace().swap(ex.buffer);
      release(ex);
    } else if (bodyless && ex.complete && ex.buffer.empty()) {
      release(ex);  // nothing left that the page would read
    } else if (!bodyless && bodyPaths) {
      head.bodyToken = table.addToken(ex.shared_from_this(), TokenKind::reply);
    }
    return std::make_pair(take(ex.pendingSend), std::move(head));
  }

  // Sends that wait for their small body: answered once it has ended or outgrown the limit.
  void answerInlineWaits() {
    std::vector<std::pair<SendDone, ResponseHead>> answers;
    {
      const std::lock_guard guard(mutex);
      std::erase_if(inlineWaits, [&](const std::shared_ptr<Exchange>& ex) {
        if (!ex->pendingSend) return true;
        auto answer = headAnswer(*ex);
        if (!answer) return false;
        answers.push_back(std::move(*answer));
        return true;
      });
    }
    for (auto& [done, head] : answers) done(std::move(head));
  }

  // One round runs the posted tasks, lets curl do its socket work, and then answers waiting reads,
  // ended transfers and heads. This order lets an answer carry what arrived in the round. Stopping
  // is seen at the top of a round, when the deferred reads and heads of the last one have been
  // worked off.
  void run() {
    for (;;) {
      std::vector<std::function<void()>> todo;
      {
        const std::lock_guard guard(mutex);
        if (stopping) return;
        todo.swap(tasks);
      }
      for (auto& task : todo) task();
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      answerWaitingReads();
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Copied out first because the message is no longer valid once finished removes the handle
        // from the multi handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        finished(easy, code);
      }
      answerInlineWaits();
      answerHeads();
      curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
  }

  void start(const std::shared_ptr<Exchange>& ex) {
    {
      const std::lock_guard guard(mutex);
      // The cancel may have come after the start was posted, or between two hops of a redirect.
      if (ex->cancelled) return;
    }
    if (configure(*ex) && curl_multi_add_handle(multi.get(), ex->easy.get()) == CURLM_OK) {
      active[ex->easy.get()] = ex;
      return;
    }
    ex->easy.reset();
    std::function<void(Result<ResponseHead>)> done;
    const Error failure = makeError(ErrorKind::platform, "could not set up the HTTP request");
    {
      const std::lock_guard guard(mutex);
      done = failSend(*ex, failure);
    }
    if (done) done(failure);
  }

  // The send's failure: its completion when the page has asked, else kept for the send to
  // collect. Caller holds `mutex`.
  std::function<void(Result<ResponseHead>)> failSend(Exchange& ex, const Error& failure) {
    auto done = take(ex.pendingSend);
    if (done || ex.sendAsked) {
      release(ex);
    } else {
      // The handles stay in the table here, so that a later send finds the exchange and collects
      // the error; that send then releases it.
      ex.sendFailure = failure;
      ex.stage = Exchange::Stage::ended;
    }
    return done;
  }

  // Runs as a posted task on the worker, since a transfer can't be removed from the multi handle
  // while another thread drives it. The easy handle may be gone already if the transfer ended
  // before the task came up.
  void stop(const std::shared_ptr<Exchange>& ex) {
    if (!ex->easy) return;
    const auto it = active.find(ex->easy.get());
    if (it != active.end()) {
      curl_multi_remove_handle(multi.get(), ex->easy.get());
      active.erase(it);
    }
    ex->easy.reset();
  }

  void applyMethod(Exchange& ex) {
    CURL* easy = ex.easy.get();
    const auto& method = ex.request.method;
    if (ex.request.streamedBodySize) {
      // A PUT or PATCH goes out as a POST with its method name replaced, so curl sends the given
      // size and pulls the bytes through onRead.
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(*ex.request.streamedBodySize));
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::onRead);
      curl_easy_setopt(easy, CURLOPT_READDATA, &ex);
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
      return;
    }
    const bool sendsEmptyBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (ex.request.body || sendsEmptyBody) {
      static const char kEmpty[] = "";
      const char* data = ex.request.body ? ex.request.body->data() : kEmpty;
      const curl_off_t size = ex.request.body ? static_cast<curl_off_t>(ex.request.body->size()) : 0;
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
      // curl does not copy these bytes: request.body has to stay unchanged until the transfer is
      // over.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
  }

  bool buildHeaderLines(Exchange& ex) {
    ex.headerLines.reset();
    for (const auto& [name, value] : ex.request.headers) {
      // "Name;" is curl's way of sending a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      if (!appendLine(ex.headerLines, line.c_str())) return false;
    }
    // Keep curl from adding headers the page did not ask for.
    if (!hasHeader(ex.request.headers, "Expect") && !appendLine(ex.headerLines, "Expect:")) return false;
    // With a body set, curl would otherwise name a form type of its own.
    if (!hasHeader(ex.request.headers, "Content-Type") && !appendLine(ex.headerLines, "Content-Type:"))
      return false;
    return true;
  }

  // Builds a fresh easy handle for one hop; after a redirect it runs again, replaces the old
  // handle and clears the reply state of the last hop. curl isn't told to follow redirects, so a
  // 3xx comes back to headersDone, which checks the target's scope.
  bool configure(Exchange& ex) {
    ex.easy.reset(curl_easy_init());
    CURL* easy = ex.easy.get();
    if (easy == nullptr || !buildHeaderLines(ex)) return false;
    ex.errorText[0] = '\0';
    ex.status = 0;
    ex.statusText.clear();
    ex.replyHeaders.clear();
    ex.redirectTo.reset();
    curl_easy_setopt(easy, CURLOPT_URL, ex.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, jar.share());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ex.errorText);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ex.headerLines.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
    // Lets the static callbacks find their Impl again through owner.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    if (!caBundle.empty()) {
      // With NOCOPY curl reads caBundle in place, which works because it is set once in the
      // constructor and outlives the transfers.
      curl_blob blob{caBundle.data(), caBundle.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    applyMethod(ex);
    return true;
  }

  static Impl& owner(Exchange& ex) {
    void* impl = nullptr;
    curl_easy_getinfo(ex.easy.get(), CURLINFO_PRIVATE, &impl);
    return *static_cast<Impl*>(impl);
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    if (ex.headDelivered) return length;  // trailers
    const std::string_view line = trimSpace(std::string_view(data, length));
    if (line.substr(0, 5) == "HTTP/") {
      // A status line opens a new head, so what an interim reply such as 103 left behind is
      // dropped.
      ex.replyHeaders.clear();
      ex.sawSetCookie = false;
      ex.location.reset();
      const auto space = line.find(' ');
      const auto rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      const auto reason = rest.find(' ');
      // HTTP/1.1 404 Not Found gives 404 and Not Found; HTTP/2 200 has no second space, so its
      // text stays empty.
      ex.status = std::atol(std::string(rest.substr(0, reason)).c_str());
      ex.statusText = reason == std::string_view::npos ? std::string() : std::string(rest.substr(reason + 1));
    } else if (line.empty()) {
      owner(ex).headersDone(ex);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      const auto name = line.substr(0, colon);
      const auto value = trimSpace(line.substr(colon + 1));
      if (sameHeaderName(name, "set-cookie")) ex.sawSetCookie = true;
      if (sameHeaderName(name, "location") && !ex.location) ex.location = std::string(value);
      ex.replyHeaders.emplace_back(std::string(name), std::string(value));
    }
    return length;
  }

  void headersDone(Exchange& ex) {
    if (ex.status >= 100 && ex.status < 200) return;  // interim reply, the real one follows
    // Comes before the redirect is looked at, so the cookies of a 3xx reply get to the jar as
    // well.
    if (ex.sawSetCookie) jar.persist(ex.easy.get());
    // A streamed body cannot be sent twice: a redirect that keeps it goes to the page.
    const bool keepsBody = ex.status == 307 || ex.status == 308;
    if (isRedirect(ex.status) && ex.location && ex.redirects < kMaxRedirects &&
        !(ex.request.streamedBodySize && keepsBody)) {
      auto target = resolveReference(ex.request.url, *ex.location);
      // A redirect off the service origin is not followed: the page gets the 3xx itself.
      if (target && urlInScope(options.serviceOrigin, *target)) {
        // The head stays undelivered and the exchange stays in sending, so the page sees nothing
        // of this hop.
        ex.redirectTo = std::move(target);
        return;
      }
    }
    ex.headDelivered = true;
    // Like a browser's response URL: the request URL after redirects, without its fragment.
    std::string finalUrl = ex.request.url.substr(0, ex.request.url.find('#'));
    ResponseHead head{ex.status, ex.statusText, std::move(finalUrl), ex.replyHeaders, 0, {}, {}};
    {
      const std::lock_guard guard(mutex);
      if (ex.cancelled || ex.stage != Exchange::Stage::sending) return;
      ex.stage = Exchange::Stage::streaming;
      head.bodyRid = table.addBody(ex.shared_from_this());
      ex.readyHead = std::move(head);
      if (!ex.pendingSend) return;  // the send collects it
      // Answered after this round of socket work, so the body that came with the head is
      // already here and the page's first reads are answered at once.
      if (auto answer = headAnswer(ex)) {
        headsAfterRound.push_back(std::move(*answer));
      } else {
        // headAnswer wants more of the body; answerInlineWaits asks again after each round.
        inlineWaits.push_back(ex.shared_from_this());
      }
    }
  }

  void answerHeads() {
    auto heads = std::move(headsAfterRound);
    headsAfterRound.clear();
    for (auto& [done, head] : heads) done(std::move(head));
  }

  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    if (ex.redirectTo) return length;  // body of a redirect we follow
    auto& impl = owner(ex);
    bool waitedFor = false;
    {
      const std::lock_guard guard(impl.mutex);
      if (ex.cancelled) return 0;
      // On a pause curl keeps this chunk and delivers it again after the resume, so nothing is
      // lost. With a read pending the limit doesn't apply, since the buffer is emptied at the end
      // of the round.
      if (!ex.pendingRead && ex.buffer.size() >= kMaxBuffered) {
        ex.paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      // Without a pending read the buffer passes the limit by one chunk at most, which this room
      // covers.
      if (ex.buffer.size() + length > ex.buffer.capacity() && ex.buffer.size() >= kGrowAtOnce)
        ex.buffer.reserve(kMaxBuffered + kReceiveBufferSize);
      ex.buffer.append(data, length);
      waitedFor = static_cast<bool>(ex.pendingRead);
    }
    // Answered after this round of socket work, so one answer carries all that arrived.
    if (waitedFor) impl.flushAfterRound.push_back(ex.shared_from_this());
    return length;
  }

  static std::size_t onRead(char* out, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    auto& impl = owner(ex);
    Accepted accepted;
    std::size_t length = 0;
    {
      const std::lock_guard guard(impl.mutex);
      if (ex.cancelled) return CURL_READFUNC_ABORT;
      const std::size_t available = ex.upload.size() - ex.uploadOffset;
      // No bytes can mean two things: once finishUpload has been called, 0 ends the body;
      // otherwise the transfer pauses until writeUpload or finishUpload resumes it.
      if (available == 0) {
        if (ex.uploadEnded) return 0;
        ex.uploadPaused = true;
        return CURL_READFUNC_PAUSE;
      }
      length = std::min(available, size * count);
      std::memcpy(out, ex.upload.data() + ex.uploadOffset, length);
      ex.uploadOffset += length;
      if (ex.uploadOffset == ex.upload.size()) {
        ex.upload.clear();
        ex.uploadOffset = 0;
      }
      // The backlog is below the limit again, so the held-back writer may go on. Its completion
      // runs after the lock is released, as it may write the next piece at once.
      if (ex.pendingAccept && ex.upload.size() - ex.uploadOffset < kMaxUploadBuffered)
        accepted = take(ex.pendingAccept);
    }
    if (accepted) accepted(Unit{});
    return length;
  }

  // Pausing and resuming belong to the worker like the rest of the easy handle. By the time the
  // task runs the transfer may have ended, hence the look into active.
  void resume(const std::shared_ptr<Exchange>& ex) {
    post([this, ex] {
      if (ex->easy && active.count(ex->easy.get()) != 0) curl_easy_pause(ex->easy.get(), CURLPAUSE_CONT);
    });
  }

  void answerWaitingReads() {
    auto waiting = std::move(flushAfterRound);
    flushAfterRound.clear();
    for (const auto& ex : waiting) {
      std::function<void(Result<BodyPiece>)> done;
      BodyPiece piece;
      {
        const std::lock_guard guard(mutex);
        // The read may have been answered or cancelled since onWrite listed it, and an exchange is
        // listed once per chunk, so later entries can find nothing to do.
        if (!ex->pendingRead || ex->buffer.empty()) continue;
        done = take(ex->pendingRead);
        piece.bytes.swap(ex->buffer);
      }
      done(std::move(piece));
    }
  }

  void followRedirect(const std::shared_ptr<Exchange>& ex) {
    redirectRequest(ex->request, ex->status, *ex->redirectTo);
    // Counted here, so headersDone stops following after 20 hops and the page gets the next 3xx
    // itself.
    ++ex->redirects;
    start(ex);
  }

  void finished(CURL* easy, CURLcode code) {
    const auto it = active.find(easy);
    if (it == active.end()) return;
    const auto ex = it->second;
    curl_multi_remove_handle(multi.get(), easy);
    active.erase(it);
    // A redirect whose body broke off is not followed; its error goes to the send, as the stage is
    // still sending.
    if (code == CURLE_OK && ex->redirectTo) return followRedirect(ex);

    const std::string reason = ex->errorText[0] != '\0' ? ex->errorText : curl_easy_strerror(code);
    ex->easy.reset();  // its connection goes back to the pool
    std::function<void(Result<ResponseHead>)> sendDone;
    std::function<void(Result<BodyPiece>)> readDone;
    std::optional<BodyPiece> lastPiece;
    Error failure = makeError(ErrorKind::platform, "network error: " + reason);
    {
      const std::lock_guard guard(mutex);
      if (ex->cancelled) return;
      if (ex->stage == Exchange::Stage::sending) {
        if (code == CURLE_OK)
          failure = makeError(ErrorKind::platform, "network error: no reply from the server");
        sendDone = failSend(*ex, failure);
      } else if (ex->stage == Exchange::Stage::streaming) {
        if (code == CURLE_OK) {
          ex->complete = true;
        } else {
          ex->failure = failure;
        }
        // The last bytes go out alone; the end or the failure is left for the next read.
        if (ex->pendingRead && !ex->buffer.empty()) {
          readDone = take(ex->pendingRead);
          lastPiece.emplace();
          lastPiece->bytes.swap(ex->buffer);
        } else if (ex->pendingRead) {
          readDone = take(ex->pendingRead);
          // For a read through a body path a failed exchange stays, so that the page can still
          // learn of the failure through the bridge.
          if (code == CURLE_OK || !ex->readKeepsFailure) release(*ex);
        } else if (code == CURLE_OK && ex->buffer.empty() && isBodyless(ex->status) && ex->sendAsked &&
                   !ex->readyHead) {
          // A reply without body whose head was already given to the send: no read will come to
          // drop the handles.
          release(*ex);
        }
      }
    }
    if (sendDone) sendDone(failure);
    if (readDone) {
      if (lastPiece) {
        readDone(std::move(*lastPiece));
      } else if (code == CURLE_OK) {
        readDone(BodyPiece{{}, true});
      } else {
        readDone(failure);
      }
    }
  }

  // Flag, handles and completions change under one lock, so a callback on the worker sees either
  // the whole cancel or nothing of it. The swaps free the memory at once, though the exchange
  // lives on until the worker has dropped it.
  void cancelExchange(const std::shared_ptr<Exchange>& ex) {
    SendDone sendDone;
    ReadDone readDone;
    Accepted accepted;
    {
      const std::lock_guard guard(mutex);
      ex->cancelled = true;
      release(*ex);
      sendDone = take(ex->pendingSend);
      readDone = take(ex->pendingRead);
      accepted = take(ex->pendingAccept);
      std::string().swap(ex->buffer);
      std::string().swap(ex->upload);
    }
    post([this, ex] { stop(ex); });
    if (sendDone) sendDone(cancelledError());
    if (readDone) readDone(cancelledError());
    if (accepted) accepted(cancelledError());
  }

  // A read of the body, through the bridge or a body path (which keeps a failure for the bridge).
  void read(std::uint64_t bodyRid, bool keepFailure, ReadDone done) {
    std::optional<Result<BodyPiece>> answer;
    bool unpause = false;
    std::shared_ptr<Exchange> ex;
    {
      const std::lock_guard guard(mutex);
      ex = table.body(bodyRid);
      if (!ex) {
        answer = makeError(ErrorKind::not_found, "unknown body handle");
      } else if (ex->pendingRead) {
        answer = makeError(ErrorKind::invalid_argument, "a read of this body is already pending");
      } else if (!ex->buffer.empty()) {
        // Buffered bytes come before a failure or the end, so what arrived earlier is not lost. A
        // read takes the whole buffer, whatever its size.
        BodyPiece piece;
        piece.bytes.swap(ex->buffer);
        answer = std::move(piece);
        unpause = std::exchange(ex->paused, false);
      } else if (ex->failure) {
        answer = *ex->failure;
        if (!keepFailure) release(*ex);
      } else if (ex->complete) {
        // The end is a piece of its own, without bytes and with the mark set; after it the body
        // handle is unknown.
        answer = BodyPiece{{}, true};
        release(*ex);
      } else {
        ex->pendingRead = std::move(done);
        ex->readKeepsFailure = keepFailure;
      }
    }
    if (unpause) resume(ex);
    if (answer) done(std::move(*answer));
  }

  // The order of these members matters: options comes before jar, which is built from it, and
  // userAgent comes before jar and multi, since its initialiser runs curl's global init.
  ForwarderOptions options;
  std::string caBundle;
  std::string userAgent = Forwarder::userAgent();
  CookieJar jar;
  CurlMultiPtr multi;

  std::mutex mutex;  // guards the table, `inlineWaits`, `tasks`, `stopping` and every Exchange's shared part
  HandleTable<Exchange> table;
  std::atomic<bool> bodyPaths = false;  // the shell serves them: give out their tokens
  std::vector<std::shared_ptr<Exchange>> inlineWaits;
  std::vector<std::function<void()>> tasks;
  bool stopping = false;

  // Worker thread only.
  std::unordered_map<CURL*, std::shared_ptr<Exchange>> active;
  std::vector<std::shared_ptr<Exchange>> flushAfterRound;
  std::vector<std::pair<SendDone, ResponseHead>> headsAfterRound;
  std::thread worker;
};

Forwarder::Forwarder(ForwarderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Forwarder::~Forwarder() = default;

std::string Forwarder::userAgent() {
  ensureCurlGlobalInit();
  return std::string("vorlane-http/") + VORLANE_HTTP_VERSION + " libcurl/" +
         curl_version_info(CURLVERSION_NOW)->version;
}

Result<std::uint64_t> Forwarder::create(ForwardRequest request) {
  if (auto allowed = checkForwardRequest(request, impl_->options.serviceOrigin); !allowed)
    return allowed.error();
  if (request.streamedBodySize && !impl_->bodyPaths.load())
    return makeError(ErrorKind::invalid_argument, "bodies are not taken through paths here");
  // Worked out before the request is moved into the exchange. A streamed body has yet to be
  // written, so such a request waits for its send.
  const bool early = startsAtCreate(request.method) && !request.streamedBodySize;
  const bool streamed = request.streamedBodySize.has_value();
  auto ex = std::make_shared<Exchange>(std::move(request));
  const std::lock_guard guard(impl_->mutex);
  const auto rid = impl_->table.addRequest(ex);
  if (streamed) impl_->table.addToken(ex, TokenKind::upload);
  if (early) {
    ex->startedAtCreate = true;
    ex->stage = Exchange::Stage::sending;
  }
  return rid;
}

std::string Forwarder::uploadToken(std::uint64_t rid) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.request(rid);
  return ex ? ex->handles.uploadToken : std::string();
}

void Forwarder::begin(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (!ex || !ex->startedAtCreate || ex->begun) return;
    ex->begun = true;
  }
  impl_->post([impl = impl_.get(), ex] { impl->start(ex); });
}

void Forwarder::send(std::uint64_t rid, SendOptions options, std::function<void(Result<ResponseHead>)> done) {
  std::shared_ptr<Exchange> ex;
  std::optional<Result<ResponseHead>> answer;
  bool start = false;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (!ex) {
      answer = unknownRequest();
    } else if (ex->sendAsked) {
      answer = makeError(ErrorKind::invalid_argument, "request already sent");
    } else {
      // From here the request is not started yet, or its head or failure is already waiting, or
      // the transfer is still running; the branches below tell these apart. sendAsked also tells
      // failSend and finished that no later send will come to collect a result.
      ex->sendAsked = true;
      ex->inlineLimit = options.inlineLimit;
      if (!ex->startedAtCreate) {
        ex->stage = Exchange::Stage::sending;
        ex->pendingSend = std::move(done);
        start = true;
      } else if (!ex->begun) {
        ex->begun = true;
        ex->pendingSend = std::move(done);
        start = true;
      } else if (ex->readyHead) {
        ex->pendingSend = std::move(done);
        if (auto ready = impl_->headAnswer(*ex)) {
          done = std::move(ready->first);
          answer = std::move(ready->second);
        } else {
          impl_->inlineWaits.push_back(ex);
        }
      } else if (ex->sendFailure) {
        answer = *ex->sendFailure;
        impl_->release(*ex);
      } else {
        // The transfer is under way without a head; headersDone or failSend will use the
        // completion.
        ex->pendingSend = std::move(done);
      }
    }
  }
  if (start) impl_->post([impl = impl_.get(), ex] { impl->start(ex); });
  if (answer) done(std::move(*answer));
}

void Forwarder::readBody(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) {
  impl_->read(bodyRid, false, std::move(done));
}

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

// Until this is called, create refuses streamed bodies and heads carry no reply token.
void Forwarder::startServing() { impl_->bodyPaths = true; }

Result<std::uint64_t> Forwarder::takeUpload(std::string_view token) {
  const std::lock_guard guard(impl_->mutex);
  const auto ex = impl_->table.takeToken(token, TokenKind::upload);
  if (!ex || ex->cancelled) return makeError(ErrorKind::not_found, "unknown body path");
  return ex->handles.rid;
}

void Forwarder::writeUpload(std::uint64_t rid, std::string bytes,
                            std::function<void(Result<Unit>)> accepted) {
  std::shared_ptr<Exchange> ex;
  std::optional<Result<Unit>> answer;
  bool unpause = false;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (!ex || !ex->request.streamedBodySize) {
      answer = unknownRequest();
    } else if (ex->pendingAccept) {
      answer = makeError(ErrorKind::invalid_argument, "a write of this body is already pending");
    } else if (ex->uploadEnded || ex->uploadReceived + bytes.size() > *ex->request.streamedBodySize) {
      // With a declared size of 10 and 8 bytes received, a write of 3 is refused and its bytes are
      // dropped; the exchange itself goes on.
      answer = makeError(ErrorKind::invalid_argument, "the body is longer than its size");
    } else {
      if (ex->uploadOffset > 0) {
        ex->upload.erase(0, ex->uploadOffset);
        ex->uploadOffset = 0;
      }
      ex->uploadReceived += bytes.size();
      if (ex->upload.empty()) {
        ex->upload.swap(bytes);
      } else {
        ex->upload.append(bytes);
      }
      // Cleared under the lock so that one caller posts the resume. The resume itself has to wait
      // until the lock is released, as post takes the same mutex.
      unpause = std::exchange(ex->uploadPaused, false);
      if (ex->upload.size() < kMaxUploadBuffered) {
        answer = Unit{};
      } else {
        ex->pendingAccept = std::move(accepted);
      }
    }
  }
  if (unpause) impl_->resume(ex);
  if (answer) accepted(std::move(*answer));
}

Result<Unit> Forwarder::finishUpload(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.request(rid);
    if (!ex || !ex->request.streamedBodySize) return unknownRequest();
    // A short body leaves the upload open; the caller may write the rest or drop it.
    if (ex->uploadReceived != *ex->request.streamedBodySize)
      return makeError(ErrorKind::invalid_argument, "the body is shorter than its size");
    ex->uploadEnded = true;
    // If onRead is not paused it will find uploadEnded by itself; a paused one has to be woken so
    // that it can return 0.
    if (!std::exchange(ex->uploadPaused, false)) return Unit{};
  }
  impl_->resume(ex);
  return Unit{};
}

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
  if (!ex || ex->cancelled) return makeError(ErrorKind::not_found, "unknown body path");
  return ex->handles.bodyRid;
}

void Forwarder::readReply(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) {
  // Passing true keeps a failure in the exchange, so a later readBody returns it too.
  impl_->read(bodyRid, true, std::move(done));
}

void Forwarder::dropReply(std::uint64_t bodyRid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->table.body(bodyRid);
    if (ex && ex->failure) return;  // kept for the page to read through the bridge
  }
  // After a read has returned the end, the handle is unknown and this does nothing.
  if (ex) impl_->cancelExchange(ex);
}

}  // namespace vorlane::services
