#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A file name with one printf-style integer field, "warp-%03d.png": '%',
// optional flags '0' and '-', an optional width up to 64, then 'd', 'i' or
// 'u'; "%%" stands for '%'.
class TNamePattern {
 public:
  // The pattern, or nullopt with the reason in problem.
  static std::optional<TNamePattern> Parse(std::string_view text, std::string& problem);

  // The name with the field replaced by number.
  std::string Name(std::uint64_t number) const;

 private:
  std::string prefix_, suffix_;
  bool zeros_ = false;
  bool left_ = false;
  int width_ = 0;
};
