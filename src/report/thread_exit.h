// Objects that a thread keeps between calls (the parse report's syntaxer, the evaluator's compile
// workspace) and that are freed when the thread ends. Elsewhere a thread_local pointer and a
// thread_local owner whose destructor frees the object do it. Not on Windows: MinGW's g++
// emulates thread_local storage, and its POSIX threads free that storage before libstdc++ runs
// the destructors of thread_local objects, which then read and free memory already freed. There
// the object is kept in a fiber-local slot, whose callback is given the object itself and reads
// no thread_local storage.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_REPORT_THREAD_EXIT_H
#define CEXPR_REPORT_THREAD_EXIT_H

namespace cexpr_thread_exit {

// What a slot holds: an object that says how it is freed.
struct Owned {
    void (*free)(Owned* self) noexcept;
};

#if defined(_WIN32)
// One pointer for each thread; what a thread leaves in it is freed when the thread ends. Once an
// object is kept, the module stays loaded until the process ends, so that no callback outlives
// its code. A slot is never given back: a thread may end after the static objects are destroyed.
class Slot {
public:
    // Without a slot left in the system every Set fails, and nothing is kept.
    Slot() noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The calling thread's object, or null.
    Owned* Get() const noexcept;
    // Replaces the calling thread's object (null empties the slot) without freeing the one it
    // held; false when the slot cannot hold it, which then stays the caller's.
    bool Set(Owned* owned) const noexcept;

private:
    unsigned long m_Index;
};
#endif

} // namespace cexpr_thread_exit

#endif
