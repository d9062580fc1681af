#include "platform/Exceptions.h"

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception("ファイル " + fileName + " を作成できません") {}

EWriteError::EWriteError() : Exception("ストリームへの書き込みエラー") {}

std::string ShownMessage(const std::string& message) {
  if (message.empty()) return message;
  // Any non-ASCII character's lead byte in the double-byte code page lies
  // above '.', so only a trailing ASCII character needs comparing.
  const auto last = static_cast<unsigned char>(message.back());
  if (last >= 0x80 || last > '.') return message + ".";
  return message;
}
