#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Where an encoder's bytes go, in order.
using TByteSink = std::function<void(std::span<const std::uint8_t>)>;
