/*
 * Carries request and reply bodies between the web view and BodyPaths in pieces. serveBodyPath()
 * turns the path's token into a reply id or an upload id. A GET is answered at once with a
 * ReplyStream, whose Read() blocks until readReply() delivers the next piece. A POST starts an
 * Upload, which reads a piece, passes it to writeUpload() and goes on from the UI thread once it
 * was accepted. Both stay alive while a callback is pending: the stream through a COM reference,
 * the upload through a shared_ptr.
 */
#include "win.body_paths.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/win.ui_thread.hpp"
#include "win.text.hpp"
#include "wv2.com.hpp"

namespace vorlane::shell {
namespace {

using wv2::ComPtr;

// The most that one step of an upload reads, in bytes. With full reads, a body of 600,000 bytes
// goes over as 262,144, 262,144 and 75,712; a fourth read then gets nothing and ends the upload.
constexpr ULONG kUploadPiece = 256 * 1024;

void answer(wv2::ICoreWebView2Environment* environment, wv2::ICoreWebView2WebResourceRequestedEventArgs* args,
            int status, const wchar_t* reason, IStream* content = nullptr, const wchar_t* headers = L"") {
  ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
  environment->CreateWebResourceResponse(content, status, reason, headers, response.put());
  if (response) args->put_Response(response.get());
}

// A reply body as the stream the runtime reads: each read waits for the forwarder's next piece.
// The runtime may read it on a thread of its own; everything here is behind one lock.
class ReplyStream final : public IStream {
 public:
  ReplyStream(std::shared_ptr<BodyPaths> bodies, std::uint64_t bodyRid)
      : bodies_(std::move(bodies)), bodyRid_(bodyRid) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) ||
        IsEqualIID(iid, IID_IStream)) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Blocks until there are bytes, the end or a failure. It returns what is left of the current
  // piece rather than filling the buffer: a 100-byte piece read 64 bytes at a time gives 64, then
  // 36, and the next call asks for a new piece. Zero bytes with S_FALSE mark the end.
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    std::unique_lock lock(mutex_);
    // The conditions are checked again after each wait, so an early wake or an empty piece just
    // leads to another round.
    while (offset_ == piece_.size() && !ended_ && !failed_) {
      if (!asking_) {
        // Set before the lock is dropped, so a second reader waits instead of asking for the same
        // piece. The lock must be free during ask(), because the callback takes it and could run
        // before ask() returns.
        asking_ = true;
        lock.unlock();
        ask();
        lock.lock();
      } else {
        arrived_.wait(lock);
      }
    }
    if (failed_) return STG_E_READFAULT;
    const auto length = static_cast<ULONG>(std::min<std::size_t>(size, piece_.size() - offset_));
    if (length > 0) std::memcpy(out, piece_.data() + offset_, length);
    offset_ += length;
    position_ += length;
    if (read) *read = length;
    return length == 0 ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  // Only "where am I" and a rewind that changes nothing: the body is read once, in order.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    const std::lock_guard guard(mutex_);
    // After 10 bytes, a move of 0 from the current place reports 10, while a rewind to the start
    // is refused.
    const bool stay =
        move.QuadPart == 0 && (origin == STREAM_SEEK_CUR || (origin == STREAM_SEEK_SET && position_ == 0));
    if (!stay) return STG_E_INVALIDFUNCTION;
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;  // no size: it is not known before the end
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // Let go before the end: the body is not read further and is freed.
  ~ReplyStream() {
    if (!ended_ && !failed_) bodies_->dropReply(bodyRid_);
  }

  void ask() {
    AddRef();  // the answer may come after the runtime has let go
    bodies_->readReply(bodyRid_, [this](Result<BodyPiece> piece) {
      {
        const std::lock_guard guard(mutex_);
        asking_ = false;
        if (!piece) {
          failed_ = true;
        } else if (piece.value().end) {
          ended_ = true;
        } else {
          // Asked for only when the previous piece was used up, so replacing it loses no bytes.
          piece_ = std::move(piece.value().bytes);
          offset_ = 0;
        }
      }
      arrived_.notify_all();
      // This may delete the stream, so it comes last, after the guard has unlocked the mutex and
      // the readers were woken.
      Release();
    });
  }

  // Starts at one for the creator; ComPtr's adopt() in serveBodyPath() takes that reference over.
  std::atomic<ULONG> references_{1};
  std::shared_ptr<BodyPaths> bodies_;
  std::uint64_t bodyRid_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string piece_;
  std::size_t offset_ = 0;
  std::uint64_t position_ = 0;
  bool asking_ = false;
  bool ended_ = false;
  bool failed_ = false;
};

// A request body handed to the forwarder a piece at a time, each read once the one before was
// taken; the response (and the deferral) once all is in.
struct Upload : std::enable_shared_from_this<Upload> {
  ComPtr<wv2::ICoreWebView2Environment> environment;
  ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  ComPtr<IStream> content;
  std::shared_ptr<BodyPaths> bodies;
  std::uint64_t rid = 0;

  // One step of the upload: it either finishes or hands on one piece, whose callback starts the
  // next step. A request without content counts as an empty body and finishes at once.
  void next() {
    std::string piece(kUploadPiece, '\0');
    ULONG got = 0;
    const HRESULT read = content ? content->Read(piece.data(), kUploadPiece, &got) : S_FALSE;
    if (FAILED(read)) return finish(false);
    // The end is judged by the byte count, not by S_FALSE, since a stream may return that together
    // with its last bytes.
    if (got == 0) return finish(bodies->finishUpload(rid).ok());
    piece.resize(got);
    bodies->writeUpload(rid, std::move(piece), [self = shared_from_this()](Result<Unit> accepted) {
      const bool ok = accepted.ok();
      // The next read and the response use WebView2 objects, which belong to the UI thread, so the
      // callback only passes the result over. `self` keeps the upload alive on the way.
      win::postToUiThread([self, ok] { ok ? self->next() : self->finish(false); });
    });
  }

  // The response has to be set before the deferral completes, because completing it lets the
  // runtime go on with whatever is there. A failed finishUpload() comes through here as well and
  // drops the upload.
  void finish(bool ok) {
    if (!ok) bodies->dropUpload(rid);
    answer(environment.get(), args.get(), ok ? 200 : 500, ok ? L"OK" : L"Internal Server Error");
    if (deferral) deferral->Complete();
  }
};

}  // namespace

void serveBodyPath(wv2::ICoreWebView2Environment* environment,
                   wv2::ICoreWebView2WebResourceRequestedEventArgs* args,
                   wv2::ICoreWebView2WebResourceRequest* request, const std::string& path,
                   const std::string& appOrigin, const std::shared_ptr<BodyPaths>& bodies) {
  const auto notFound = [&] { answer(environment, args, 404, L"Not Found"); };
  const auto token = bodyPathToken(path);
  if (!bodies || !token) return notFound();
  // Fetches of our own page carry our origin or none; anything else gets nothing.
  ComPtr<wv2::ICoreWebView2HttpRequestHeaders> headers;
  wv2::TaskString origin;
  if (SUCCEEDED(request->get_Headers(headers.put())) && headers &&
      SUCCEEDED(headers->GetHeader(L"Origin", origin.put())) && !origin.value().empty() &&
      toUtf8(origin.value()) != appOrigin) {
    return notFound();
  }
  wv2::TaskString method;
  if (FAILED(request->get_Method(method.put()))) return notFound();
  // Origin and method are examined before a token is taken, so a request refused for either leaves
  // the token unused.
  if (method.value() == L"GET") {
    const auto bodyRid = bodies->takeReply(*token);
    if (!bodyRid) return notFound();
    const auto stream = ComPtr<IStream>::adopt(new ReplyStream(bodies, bodyRid.value()));
    return answer(environment, args, 200, L"OK", stream.get(),
                  L"Content-Type: application/octet-stream\r\nCache-Control: no-store\r\n"
                  L"X-Content-Type-Options: nosniff");
  }
  if (method.value() != L"POST") return notFound();
  const auto rid = bodies->takeUpload(*token);
  if (!rid) return notFound();
  // next() calls shared_from_this(), so the upload must be owned by a shared_ptr. After this
  // function returns, the pending callbacks are its owners.
  auto upload = std::make_shared<Upload>();
  // The pointers passed in are borrowed for this call, but the upload goes on after it, so it
  // takes references of its own.
  upload->environment = ComPtr<wv2::ICoreWebView2Environment>::retain(environment);
  upload->args = ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  upload->bodies = bodies;
  upload->rid = rid.value();
  request->get_Content(upload->content.put());
  if (FAILED(args->GetDeferral(upload->deferral.put()))) upload->deferral.reset();
  upload->next();
}

}  // namespace vorlane::shell
