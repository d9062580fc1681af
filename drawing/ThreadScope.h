#pragma once

#include <utility>

// A setting a program gives a drawing for as long as a scope lives on the
// thread, innermost first: what Draw's fixed arguments cannot carry.
template <class T>
class TThreadScope {
 public:
  explicit TThreadScope(T value) : value_(std::move(value)), outer_(current_) { current_ = this; }
  ~TThreadScope() { current_ = outer_; }
  TThreadScope(const TThreadScope&) = delete;
  TThreadScope& operator=(const TThreadScope&) = delete;

  // The innermost scope's value on this thread, or nullptr.
  static const T* Current() { return current_ ? &current_->value_ : nullptr; }

 private:
  T value_;
  TThreadScope* outer_;
  static inline thread_local TThreadScope* current_ = nullptr;
};
