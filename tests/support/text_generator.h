// Generators of expression texts for the tests that run many texts: texts shaped by the language
// (most of them well formed and nested, some damaged in a few places), free sequences of pieces
// weighted towards well-formed tokens, and raw bytes over a small alphabet. Every generator draws
// from a fixed-seed random source, so a failing text comes back on every machine.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TESTS_TEXT_GENERATOR_H
#define CEXPR_TESTS_TEXT_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

namespace cexpr_test {

// xorshift64*: fixed arithmetic, so every machine produces the same texts.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t Next() {
        m_State ^= m_State >> 12;
        m_State ^= m_State << 25;
        m_State ^= m_State >> 27;
        return m_State * 2685821657736338717ULL;
    }
    // Uniform enough for test generation; the slight modulo bias does not matter.
    unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 32) % n); }
    bool Percent(unsigned p) { return Below(100) < p; }

private:
    std::uint64_t m_State;
};

// A text that follows the shape of the language (chains, comparisons, logical combinations, NOT,
// brackets, nested up to a few levels), a third of them with a few pieces replaced, dropped or
// inserted, some with pieces after a complete expression; blanks everywhere, nowhere, or mixed.
std::string ShapedText(Rng& rng);
// Up to eleven pieces of any kind, well-formed tokens or malformed ones, joined as ShapedText does.
std::string FreeText(Rng& rng);
// Up to twenty bytes over an alphabet of the scanner's corners: delimiters cut short or run
// together, digits, dots, blanks, NUL and a high byte.
std::string RawBytes(Rng& rng);

} // namespace cexpr_test

#endif
