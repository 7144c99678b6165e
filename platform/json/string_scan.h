#pragma once

// Where a run of plain string content ends, looked for sixteen bytes at a time: the reader and
// the writer each spend most of their time on long strings (Base64 images, transcripts) here.
// SSE2 is part of every x86-64 processor.

#include <emmintrin.h>

namespace crl::platform::json_detail {

// The first quote or backslash at or after `p`, or `end`.
inline const char* FindQuoteOrBackslash(const char* p, const char* end) {
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i backslashes = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
  while (p != end && *p != '"' && *p != '\\')
    ++p;
  return p;
}

// The first byte the writer escapes (a control byte below 0x20, a quote or a backslash) in the
// whole 16-byte blocks from `p`; where they hold none, the start of the fewer than 16 bytes
// after them, which the writer looks through with its own table. Bytes from 0x7F up are plain,
// whatever UTF-8 they form.
inline const char* FindByteToEscapeInBlocks(const char* p, const char* end) {
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i backslashes = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte is at most 0x1F, compared without sign, when the smaller of it and 0x1F is itself.
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    const int hits = _mm_movemask_epi8(_mm_or_si128(
        controls, _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes))));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
  return p;
}

}  // namespace crl::platform::json_detail
