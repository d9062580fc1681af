#pragma once

#include <stdexcept>
#include <string>

// The failure path of the whole system: every failure is an Exception whose
// message is shown to the user as it stands (see ShownMessage).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  // The whole message; what() ends at a NUL byte that a quoted text may hold.
  std::string Message() const { return message_; }

 private:
  std::string message_;
};

// A text that is no number of the kind asked for.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be created.
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& fileName);
};

// A write that failed after the file was created.
class EWriteError : public Exception {
 public:
  EWriteError();
};

// The message as the error report shows it: a "." is appended to a non-empty
// message whose last character is not ASCII or is an ASCII character above ".".
std::string ShownMessage(const std::string& message);
