#include "forwarder.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "../core/log.hpp"
#include "../core/scope.hpp"
#include "cookie_jar.hpp"
#include "curl_handles.hpp"
#include "forward_rules.hpp"

#ifndef VORLANE_HTTP_VERSION
#define VORLANE_HTTP_VERSION "0.0.0"
#endif

namespace vorlane::services {
namespace {

// Per exchange: once this much is waiting for the page, the transfer pauses. Large, so a
// big body crosses the bridge in few pieces while the next one is already arriving.
constexpr std::size_t kMaxBuffered = std::size_t{4} << 20;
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

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

Error cancelledError() { return makeError(ErrorKind::cancelled, std::string(kCancelled)); }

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

struct Exchange : std::enable_shared_from_this<Exchange> {
  enum class Stage { created, sending, streaming, ended };

  explicit Exchange(ForwardRequest r) : request(std::move(r)) {}

  ForwardRequest request;  // url and method change when a redirect is followed
  std::uint64_t rid = 0;

  // Worker thread only.
  CurlEasyPtr easy;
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
  bool begun = false;
  bool sendAsked = false;
  // What came before the page asked for it (started at create only).
  std::optional<ResponseHead> readyHead;
  std::optional<Error> sendFailure;
  bool cancelled = false;
  std::uint64_t bodyRid = 0;
  std::function<void(Result<ResponseHead>)> pendingSend;
  std::function<void(Result<BodyPiece>)> pendingRead;
  std::string buffer;
  bool paused = false;
  bool complete = false;
  std::optional<Error> failure;
};

struct Forwarder::Impl {
  explicit Impl(ForwarderOptions o) : options(std::move(o)), jar(options.cookieFile) {
    // Only the service origin is forwarded to, so a build with its own authority checks the
    // service against that alone: a few certificates instead of the whole system bundle, which
    // curl would parse again for every new connection given as a blob.
    if (!options.extraCaPem.empty()) caBundle = options.extraCaPem;
    multi.reset(curl_multi_init());
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      const std::lock_guard guard(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi.get());
    worker.join();
    for (auto& [easy, ex] : active) {
      curl_multi_remove_handle(multi.get(), easy);
      ex->easy.reset();
    }
    active.clear();
    std::vector<std::shared_ptr<Exchange>> left;
    {
      const std::lock_guard guard(mutex);
      for (auto& [rid, ex] : requests) left.push_back(ex);
      for (auto& [rid, ex] : bodies) left.push_back(ex);
      requests.clear();
      bodies.clear();
    }
    for (auto& ex : left) {
      std::function<void(Result<ResponseHead>)> sendDone;
      std::function<void(Result<BodyPiece>)> readDone;
      {
        const std::lock_guard guard(mutex);
        sendDone = take(ex->pendingSend);
        readDone = take(ex->pendingRead);
      }
      if (sendDone) sendDone(cancelledError());
      if (readDone) readDone(cancelledError());
      ex->easy.reset();
    }
  }

  void post(std::function<void()> task) {
    {
      const std::lock_guard guard(mutex);
      tasks.push_back(std::move(task));
    }
    curl_multi_wakeup(multi.get());
  }

  // Drops both handles of an exchange. Caller holds `mutex`.
  void release(Exchange& ex) {
    requests.erase(ex.rid);
    if (ex.bodyRid != 0) bodies.erase(ex.bodyRid);
    ex.stage = Exchange::Stage::ended;
  }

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
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        finished(easy, code);
      }
      answerHeads();
      curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
  }

  void start(const std::shared_ptr<Exchange>& ex) {
    {
      const std::lock_guard guard(mutex);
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
      ex.sendFailure = failure;
      ex.stage = Exchange::Stage::ended;
    }
    return done;
  }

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
    const bool sendsEmptyBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (ex.request.body || sendsEmptyBody) {
      static const char kEmpty[] = "";
      const char* data = ex.request.body ? ex.request.body->data() : kEmpty;
      const curl_off_t size = ex.request.body ? static_cast<curl_off_t>(ex.request.body->size()) : 0;
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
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
    if (!hasHeader(ex.request.headers, "Content-Type") && !appendLine(ex.headerLines, "Content-Type:"))
      return false;
    return true;
  }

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
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    if (!caBundle.empty()) {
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
      ex.replyHeaders.clear();
      ex.sawSetCookie = false;
      ex.location.reset();
      const auto space = line.find(' ');
      const auto rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      const auto reason = rest.find(' ');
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
    if (ex.sawSetCookie) jar.persist(ex.easy.get());
    if (isRedirect(ex.status) && ex.location && ex.redirects < kMaxRedirects) {
      auto target = resolveReference(ex.request.url, *ex.location);
      // A redirect off the service origin is not followed: the page gets the 3xx itself.
      if (target && urlInScope(options.serviceOrigin, *target)) {
        ex.redirectTo = std::move(target);
        return;
      }
    }
    ex.headDelivered = true;
    if (ex.status >= 500) {
      log::warning("forwarding: " + log::describeRequest(ex.request.method, ex.request.url) + " answered " +
                   std::to_string(ex.status));
    }
    // Like a browser's response URL: the request URL after redirects, without its fragment.
    std::string finalUrl = ex.request.url.substr(0, ex.request.url.find('#'));
    ResponseHead head{ex.status, ex.statusText, std::move(finalUrl), ex.replyHeaders, 0};
    std::function<void(Result<ResponseHead>)> done;
    {
      const std::lock_guard guard(mutex);
      if (ex.cancelled || ex.stage != Exchange::Stage::sending) return;
      ex.stage = Exchange::Stage::streaming;
      ex.bodyRid = nextHandle++;
      bodies[ex.bodyRid] = ex.shared_from_this();
      head.bodyRid = ex.bodyRid;
      done = take(ex.pendingSend);
      if (!done) {
        ex.readyHead = std::move(head);
        return;
      }
    }
    // Answered after this round of socket work, so the body that came with the head is
    // already here and the page's first reads are answered at once.
    headsAfterRound.emplace_back(std::move(done), std::move(head));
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
      if (!ex.pendingRead && ex.buffer.size() >= kMaxBuffered) {
        ex.paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      if (ex.buffer.size() + length > ex.buffer.capacity() && ex.buffer.size() >= kGrowAtOnce)
        ex.buffer.reserve(kMaxBuffered + kReceiveBufferSize);
      ex.buffer.append(data, length);
      waitedFor = static_cast<bool>(ex.pendingRead);
    }
    // Answered after this round of socket work, so one answer carries all that arrived.
    if (waitedFor) impl.flushAfterRound.push_back(ex.shared_from_this());
    return length;
  }

  void answerWaitingReads() {
    auto waiting = std::move(flushAfterRound);
    flushAfterRound.clear();
    for (const auto& ex : waiting) {
      std::function<void(Result<BodyPiece>)> done;
      BodyPiece piece;
      {
        const std::lock_guard guard(mutex);
        if (!ex->pendingRead || ex->buffer.empty()) continue;
        done = take(ex->pendingRead);
        piece.bytes.swap(ex->buffer);
      }
      done(std::move(piece));
    }
  }

  void followRedirect(const std::shared_ptr<Exchange>& ex) {
    redirectRequest(ex->request, ex->status, *ex->redirectTo);
    ++ex->redirects;
    start(ex);
  }

  void finished(CURL* easy, CURLcode code) {
    const auto it = active.find(easy);
    if (it == active.end()) return;
    const auto ex = it->second;
    curl_multi_remove_handle(multi.get(), easy);
    active.erase(it);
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
      if (code != CURLE_OK || ex->stage == Exchange::Stage::sending) {
        log::warning("forwarding: " + log::describeRequest(ex->request.method, ex->request.url) +
                     " failed: " + log::safeText(code == CURLE_OK ? "no reply from the server" : reason));
      }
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
        if (ex->pendingRead && !ex->buffer.empty()) {
          readDone = take(ex->pendingRead);
          lastPiece.emplace();
          lastPiece->bytes.swap(ex->buffer);
        } else if (ex->pendingRead) {
          readDone = take(ex->pendingRead);
          release(*ex);
        } else if (code == CURLE_OK && ex->buffer.empty() && isBodyless(ex->status) && ex->sendAsked) {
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

  std::shared_ptr<Exchange> find(const std::map<std::uint64_t, std::shared_ptr<Exchange>>& handles,
                                 std::uint64_t handle) {
    const auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second;
  }

  void cancelExchange(const std::shared_ptr<Exchange>& ex) {
    std::function<void(Result<ResponseHead>)> sendDone;
    std::function<void(Result<BodyPiece>)> readDone;
    {
      const std::lock_guard guard(mutex);
      ex->cancelled = true;
      release(*ex);
      sendDone = take(ex->pendingSend);
      readDone = take(ex->pendingRead);
      std::string().swap(ex->buffer);
    }
    post([this, ex] { stop(ex); });
    if (sendDone) sendDone(cancelledError());
    if (readDone) readDone(cancelledError());
  }

  ForwarderOptions options;
  std::string caBundle;
  std::string userAgent = Forwarder::userAgent();
  CookieJar jar;
  CurlMultiPtr multi;

  std::mutex mutex;  // guards the handle maps, `tasks`, `stopping` and every Exchange's shared part
  std::map<std::uint64_t, std::shared_ptr<Exchange>> requests;
  std::map<std::uint64_t, std::shared_ptr<Exchange>> bodies;
  std::uint64_t nextHandle = 1;
  std::vector<std::function<void()>> tasks;
  bool stopping = false;

  // Worker thread only.
  std::unordered_map<CURL*, std::shared_ptr<Exchange>> active;
  std::vector<std::shared_ptr<Exchange>> flushAfterRound;
  std::vector<std::pair<std::function<void(Result<ResponseHead>)>, ResponseHead>> headsAfterRound;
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
  if (auto allowed = checkForwardRequest(request, impl_->options.serviceOrigin); !allowed) {
    log::warning("forwarding: refused " + log::describeRequest(request.method, request.url) + ": " +
                 log::safeText(allowed.error().message));
    return allowed.error();
  }
  const bool early = startsAtCreate(request.method);
  auto ex = std::make_shared<Exchange>(std::move(request));
  std::uint64_t rid = 0;
  {
    const std::lock_guard guard(impl_->mutex);
    rid = ex->rid = impl_->nextHandle++;
    impl_->requests[rid] = ex;
    if (early) {
      ex->startedAtCreate = true;
      ex->stage = Exchange::Stage::sending;
    }
  }
  return rid;
}

void Forwarder::begin(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->find(impl_->requests, rid);
    if (!ex || !ex->startedAtCreate || ex->begun) return;
    ex->begun = true;
  }
  impl_->post([impl = impl_.get(), ex] { impl->start(ex); });
}

void Forwarder::send(std::uint64_t rid, std::function<void(Result<ResponseHead>)> done) {
  std::shared_ptr<Exchange> ex;
  std::optional<Result<ResponseHead>> answer;
  bool start = false;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->find(impl_->requests, rid);
    if (!ex) {
      answer = makeError(ErrorKind::not_found, "unknown request handle");
    } else if (ex->sendAsked) {
      answer = makeError(ErrorKind::invalid_argument, "request already sent");
    } else {
      ex->sendAsked = true;
      if (!ex->startedAtCreate) {
        ex->stage = Exchange::Stage::sending;
        ex->pendingSend = std::move(done);
        start = true;
      } else if (!ex->begun) {
        ex->begun = true;
        ex->pendingSend = std::move(done);
        start = true;
      } else if (ex->readyHead) {
        // A bodyless reply that has already ended needs its handles no longer.
        if (ex->complete && ex->buffer.empty() && isBodyless(ex->readyHead->status)) impl_->release(*ex);
        answer = std::move(*ex->readyHead);
        ex->readyHead.reset();
      } else if (ex->sendFailure) {
        answer = *ex->sendFailure;
        impl_->release(*ex);
      } else {
        ex->pendingSend = std::move(done);
      }
    }
  }
  if (start) impl_->post([impl = impl_.get(), ex] { impl->start(ex); });
  if (answer) done(std::move(*answer));
}

void Forwarder::readBody(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) {
  std::optional<Result<BodyPiece>> answer;
  bool unpause = false;
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->find(impl_->bodies, bodyRid);
    if (!ex) {
      answer = makeError(ErrorKind::not_found, "unknown body handle");
    } else if (ex->pendingRead) {
      answer = makeError(ErrorKind::invalid_argument, "a read of this body is already pending");
    } else if (!ex->buffer.empty()) {
      BodyPiece piece;
      piece.bytes.swap(ex->buffer);
      answer = std::move(piece);
      unpause = std::exchange(ex->paused, false);
    } else if (ex->failure) {
      answer = *ex->failure;
      impl_->release(*ex);
    } else if (ex->complete) {
      answer = BodyPiece{{}, true};
      impl_->release(*ex);
    } else {
      ex->pendingRead = std::move(done);
    }
  }
  if (unpause) {
    impl_->post([impl = impl_.get(), ex] {
      if (ex->easy && impl->active.count(ex->easy.get()) != 0)
        curl_easy_pause(ex->easy.get(), CURLPAUSE_CONT);
    });
  }
  if (answer) done(std::move(*answer));
}

void Forwarder::cancel(std::uint64_t rid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->find(impl_->requests, rid);
  }
  if (ex) impl_->cancelExchange(ex);
}

void Forwarder::cancelBody(std::uint64_t bodyRid) {
  std::shared_ptr<Exchange> ex;
  {
    const std::lock_guard guard(impl_->mutex);
    ex = impl_->find(impl_->bodies, bodyRid);
  }
  if (ex) impl_->cancelExchange(ex);
}

}  // namespace vorlane::services
