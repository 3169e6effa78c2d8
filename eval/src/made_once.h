// A part of a program made on its first use (its list of variables, its explanation plan), for
// any number of threads at once, without std::call_once. An exception from a call_once callable
// is not safe everywhere: with MinGW's POSIX threads call_once is pthread_once, which keeps the
// flag's lock held when its routine throws, so that the next call_once on any flag at that
// address (the next program's, once the block is reused) waits for good. Here the part is made
// outside of any lock and published with one compare-and-swap: a make that throws leaves nothing
// behind, and the next call makes it again. Two threads that both ask first may both make it; one
// keeps its own, the other's is freed.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_MADE_ONCE_H
#define CEXPR_EVAL_MADE_ONCE_H

#include <atomic>
#include <memory>

namespace cexpr_eval {

// `Deleter` frees a made part; it lets T stay an incomplete type where only the owner is
// destroyed.
template <class T, class Deleter = std::default_delete<const T>>
class MadeOnce {
public:
    MadeOnce() = default;
    MadeOnce(const MadeOnce&) = delete;
    MadeOnce& operator=(const MadeOnce&) = delete;
    ~MadeOnce() {
        if (const T* const made = m_Made.load(std::memory_order_acquire)) {
            Deleter()(made);
        }
    }

    // The part, made by `make` (returning a pointer from new, or throwing) if no call has made
    // it yet.
    template <class Make>
    const T& Get(Make make) const {
        if (const T* const made = m_Made.load(std::memory_order_acquire)) {
            return *made;
        }
        std::unique_ptr<const T, Deleter> fresh(make());
        const T* expected = nullptr;
        if (m_Made.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
            return *fresh.release();
        }
        return *expected;
    }

private:
    mutable std::atomic<const T*> m_Made{nullptr};
};

} // namespace cexpr_eval

#endif
