#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ByteSink.h"

// A zlib stream (RFC 1950) of a byte sequence, compressed in blocks of
// kDeflateBlockBytes on up to threads threads. Each block is deflated by
// itself at the default level with the 32 KiB before it as its dictionary and
// ends on a byte boundary (a sync flush; the last one ends the stream); the
// blocks follow each other in order and the Adler-32 of the whole is combined
// from theirs. The blocks do not depend on the number of threads, so neither
// do the bytes.
//
// source(offset, length, to) writes bytes offset .. offset + length - 1 of the
// sequence to to; it is called from several threads at once, for ranges
// that may overlap (a block and its dictionary). The sink gets the stream in
// order, on the calling thread only. What source or the sink raises comes
// through (the first block's failure in the sequence's order); the work on
// the other threads is stopped and waited for first.
using TDeflateSource =
    std::function<void(std::size_t offset, std::size_t length, std::uint8_t* to)>;
void DeflateInBlocks(std::size_t size, const TDeflateSource& source, int threads,
                     const TByteSink& sink);

// Bytes of the sequence a block takes, and of the dictionary before it.
constexpr std::size_t kDeflateBlockBytes = 128 * 1024;
constexpr std::size_t kDeflateDictionaryBytes = 32 * 1024;
