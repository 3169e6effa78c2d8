// Writes JSON text directly, in pieces, to a sink: the server's answers that grow with the
// document (diagnostics, semantic tokens, symbols, completion, formatting) are written this way
// instead of being built as a tree of JSON values first. A message body is described by a
// BodyWriter, which may be run more than once and must write the same text each time: a large
// body is measured by one run and sent by the next, so that it is never held whole.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_JSON_OUT_H
#define CEXPR_LSP_JSON_OUT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cexpr_lsp {

// Where written text goes.
class TextSink {
public:
    virtual void Put(std::string_view text) = 0;

protected:
    ~TextSink() = default;
};

// Collects everything in one string.
class StringSink final : public TextSink {
public:
    void Put(std::string_view text) override { m_Text.append(text.data(), text.size()); }
    std::string& Text() { return m_Text; }

private:
    std::string m_Text;
};

class JsonOut {
public:
    explicit JsonOut(TextSink& sink) : m_Sink(sink) {}
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    // Text that is already JSON.
    JsonOut& Raw(std::string_view json);
    JsonOut& Raw(char c);
    // A string value: quotes, escapes, and U+FFFD for each byte that is not part of well-formed
    // UTF-8.
    JsonOut& String(std::string_view text);
    JsonOut& Int(std::int64_t value);
    // `"key":`, for keys that need no escaping.
    JsonOut& Key(std::string_view key);
    // Hands what is buffered to the sink; call once the body is written.
    void Flush();

private:
    void Spill();

    TextSink& m_Sink;
    std::string m_Buffer;
};

// Writes the comma before every element of a list but the first.
class Comma {
public:
    void operator()(JsonOut& out) {
        if (!m_First) {
            out.Raw(',');
        }
        m_First = false;
    }

private:
    bool m_First = true;
};

// Keeps two 64-bit hashes and the length of everything written: a fingerprint of a text that is
// never held (FNV-1a, and a multiplicative hash of its own; texts that differ share both only
// by chance, about once in 2^128).
class DigestSink final : public TextSink {
public:
    struct Digest {
        std::uint64_t fnv;
        std::uint64_t mix;
        std::size_t size;
        bool operator==(const Digest& other) const {
            return fnv == other.fnv && mix == other.mix && size == other.size;
        }
        bool operator!=(const Digest& other) const { return !(*this == other); }
    };
    void Put(std::string_view text) override;
    Digest Value() const { return m_Digest; }

private:
    Digest m_Digest{0xcbf29ce484222325ull, 0, 0};
};

using BodyWriter = std::function<void(JsonOut&)>;

// The whole text a writer writes, and its fingerprint.
std::string BodyText(const BodyWriter& write);
DigestSink::Digest BodyDigest(const BodyWriter& write);

} // namespace cexpr_lsp

#endif
