#include "app/render/TracingEngine.h"

std::int32_t TracingEngine::Random(std::int32_t n) {
  const std::int32_t value = inner_.Random(n);
  values_.push_back(value);
  return value;
}
