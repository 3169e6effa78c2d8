// A growable run of bytes that the tool writes its output into. Unlike std::string it can hand
// out room that is not filled first (Reserve, then Commit), and its appends are inline, so that
// many small pieces cost little.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_COMMON_BYTE_BUFFER_H
#define CEXPR_COMMON_BYTE_BUFFER_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace cexpr_common {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { std::free(m_pData); }
    ByteBuffer(ByteBuffer&& other) noexcept
        : m_pData(std::exchange(other.m_pData, nullptr)), m_Size(std::exchange(other.m_Size, 0)),
          m_Capacity(std::exchange(other.m_Capacity, 0)) {}
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        std::swap(m_pData, other.m_pData);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const char* data() const { return m_pData; }
    char& operator[](std::size_t i) { return m_pData[i]; }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    void clear() { m_Size = 0; }
    std::string_view view() const { return {m_pData, m_Size}; }
    std::string str() const { return std::string(view()); }

    // Room for at least n more bytes, where they go; Commit says where the bytes written end.
    char* Reserve(std::size_t n) {
        if (n > m_Capacity - m_Size) {
            Grow(n);
        }
        return m_pData + m_Size;
    }
    void Commit(const char* end) { m_Size = static_cast<std::size_t>(end - m_pData); }

    void append(const char* bytes, std::size_t n) {
        if (n > 0) {
            std::memcpy(Reserve(n), bytes, n);
            m_Size += n;
        }
    }
    ByteBuffer& operator+=(std::string_view bytes) {
        append(bytes.data(), bytes.size());
        return *this;
    }
    ByteBuffer& operator+=(const char* text) { return *this += std::string_view(text); }
    ByteBuffer& operator+=(char c) {
        *Reserve(1) = c;
        ++m_Size;
        return *this;
    }

private:
    void Grow(std::size_t n) {
        std::size_t capacity = m_Capacity == 0 ? 256 : 2 * m_Capacity;
        if (capacity - m_Size < n) {
            capacity = m_Size + n;
        }
        void* grown = std::realloc(m_pData, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        m_pData = static_cast<char*>(grown);
        m_Capacity = capacity;
    }

    char* m_pData = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};

} // namespace cexpr_common

#endif
