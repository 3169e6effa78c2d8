// JSON text in a buffer that is handed to the sink whenever it passes a chunk's size.
//
// SPDX-License-Identifier: MIT
#include "json_out.h"

#include "common/utf8.h"

#include <charconv>

namespace cexpr_lsp {

namespace {

// Appends JSON text to a buffer and passes it on in pieces, so that a long body need not be held
// here whole. The appending methods end in Spill, which empties the buffer once it holds 65536
// bytes or more; Flush sends the rest and has to follow the last write. BodyText and BodyDigest
// run a writer against a sink that keeps the text or only its fingerprint. Commas and nesting are
// left to the writer.
constexpr std::size_t kChunk = std::size_t{1} << 16;

} // namespace

// The size is tested after appending, so a piece can exceed the chunk: Raw with 100000 bytes
// reaches the sink in one Put.
void JsonOut::Spill() {
    if (m_Buffer.size() >= kChunk) {
        m_Sink.Put(m_Buffer);
        m_Buffer.clear();
    }
}

void JsonOut::Flush() {
    if (!m_Buffer.empty()) {
        m_Sink.Put(m_Buffer);
        m_Buffer.clear();
    }
}

JsonOut& JsonOut::Raw(std::string_view json) {
    m_Buffer.append(json.data(), json.size());
    Spill();
    return *this;
}

JsonOut& JsonOut::Raw(char c) {
    m_Buffer += c;
    Spill();
    return *this;
}

JsonOut& JsonOut::Key(std::string_view key) {
    m_Buffer += '"';
    m_Buffer.append(key.data(), key.size());
    m_Buffer += "\":";
    Spill();
    return *this;
}

JsonOut& JsonOut::Int(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code is not tested.
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    m_Buffer.append(digits, static_cast<std::size_t>(result.ptr - digits));
    Spill();
    return *this;
}

JsonOut& JsonOut::String(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    m_Buffer += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of bytes that go out as they are, a chunk at most, so that a long text is not
        // held whole.
        const std::size_t run = i;
        bool special = false;
        while (i < text.size() && i - run < kChunk) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Zero marks a byte that cannot go out as it is and ends the run.
            std::size_t length = 1;
            if (c >= 0x80) {
                length = cexpr_common::Utf8SequenceLength(text, i);
            } else if (c < 0x20 || c == '"' || c == '\\') {
                length = 0;
            }
            if (length == 0) {
                special = true;
                break;
            }
            // Steps over whole sequences, so a run may pass the limit by a few bytes but does not
            // split a character.
            i += length;
        }
        m_Buffer.append(text.data() + run, i - run);
        Spill();
        // The run ended at the limit or at the end of the text, where text[i] must not be read as
        // a byte to escape.
        if (!special) {
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        switch (c) {
        case '"':
            m_Buffer += "\\\"";
            break;
        case '\\':
            m_Buffer += "\\\\";
            break;
        case '\n':
            m_Buffer += "\\n";
            break;
        case '\r':
            m_Buffer += "\\r";
            break;
        case '\t':
            m_Buffer += "\\t";
            break;
        default:
            if (c >= 0x80) {
                m_Buffer += "\xEF\xBF\xBD";
            } else {
                m_Buffer += "\\u00";
                m_Buffer += kHex[c >> 4];
                m_Buffer += kHex[c & 0xF];
            }
            break;
        }
    }
    m_Buffer += '"';
    Spill();
    return *this;
}

void DigestSink::Put(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        m_Digest.fnv = (m_Digest.fnv ^ byte) * 0x100000001b3ull;
        // The added 1 makes a zero byte count even while mix is still 0. Both hashes go byte by
        // byte, so how the text is cut into Puts does not change them.
        m_Digest.mix = (m_Digest.mix + byte + 1) * 0x9e3779b97f4a7c15ull;
    }
    m_Digest.size += text.size();
}

DigestSink::Digest BodyDigest(const BodyWriter& write) {
    DigestSink sink;
    JsonOut out(sink);
    write(out);
    // Without this, a body shorter than a chunk would give the digest of an empty text.
    out.Flush();
    return sink.Value();
}

std::string BodyText(const BodyWriter& write) {
    StringSink sink;
    JsonOut out(sink);
    write(out);
    out.Flush();
    return std::move(sink.Text());
}

} // namespace cexpr_lsp
