#pragma once
// Holds one reference on a counted object for a scope. Adopt takes over a reference the caller
// already owns (the GenRef answers); Hold adds one (new objects of count 0, borrowed ones).
template <class T>
class Counted {
 public:
  Counted() = default;
  ~Counted() { Reset(); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  static Counted Adopt(T* p) {
    Counted c;
    c.p_ = p;
    return c;
  }
  static Counted Hold(T* p) {
    Counted c;
    if (p) p->AddRef();
    c.p_ = p;
    return c;
  }
  Counted(Counted&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Counted& operator=(Counted&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives the reference to the caller.
  T* Release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};
