#pragma once
// Owning COM pointers, runtime-allocated strings and the small callback objects the runtime
// calls back through. AddRef and Release happen here and nowhere else.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace wv2 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference of our own (a borrowed pointer, such as an event's argument).
  static ComPtr retain(T* pointer) {
    if (pointer) pointer->AddRef();
    return ComPtr(pointer);
  }
  // Takes over a reference the caller already holds (an out parameter, a `new`).
  static ComPtr adopt(T* pointer) { return ComPtr(pointer); }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (auto* old = std::exchange(pointer_, nullptr)) old->Release();
  }
  // For an out parameter: releases what was held and hands out the slot.
  T** put() {
    reset();
    return &pointer_;
  }
  template <class U>
  ComPtr<U> query() const {
    U* out = nullptr;
    if (!pointer_ || FAILED(pointer_->QueryInterface(U::kIid, reinterpret_cast<void**>(&out)))) return {};
    return ComPtr<U>::adopt(out);
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  explicit ComPtr(T* pointer) : pointer_(pointer) {}
  T* pointer_ = nullptr;
};

// A string the runtime allocated with CoTaskMemAlloc.
class TaskString {
 public:
  TaskString() = default;
  TaskString(const TaskString&) = delete;
  TaskString& operator=(const TaskString&) = delete;
  ~TaskString() { CoTaskMemFree(text_); }
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  [[nodiscard]] std::wstring value() const { return text_ ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

// A copy of `text` the receiver frees with CoTaskMemFree, as the runtime's getters hand out.
inline HRESULT taskCopy(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  const auto bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// The reference counting and interface look-up every object we hand to the other side needs.
template <class Interface>
class Object : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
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

 protected:
  Object() = default;
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A callback object (completion or event handler) whose Invoke runs `function`.
template <class Interface, class... Args>
class Handler final : public Object<Interface> {
 public:
  static ComPtr<Interface> make(std::function<HRESULT(Args...)> function) {
    return ComPtr<Interface>::adopt(new Handler(std::move(function)));
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (...) {
      return E_FAIL;  // nothing may be thrown into the runtime
    }
  }

 private:
  explicit Handler(std::function<HRESULT(Args...)> function) : function_(std::move(function)) {}
  std::function<HRESULT(Args...)> function_;
};

}  // namespace wv2
