// The working room of a Program's evaluations: bindings of the program, and the value objects
// whose texts they view. A program keeps the frames of finished evaluations and hands them to the
// next ones, so an evaluation allocates nothing once the program has as many frames as evaluations
// run at once. Frames are taken and given back with the GIL held, which guards the list.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_EVAL_FRAMES_H
#define CEXPR_PY_EVAL_FRAMES_H

#include <Python.h>

#include "cexpr_eval.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace cexpr_py {

struct EvalFrame {
    EvalFrame(const cexpr_eval::Program& program, std::size_t count)
        : bindings(program), kept(new PyObject*[count == 0 ? 1 : count]) {}

    cexpr_eval::Bindings bindings;
    // The references taken to the values the bindings view, `keptCount` of them.
    std::unique_ptr<PyObject*[]> kept;
    std::size_t keptCount = 0;
    EvalFrame* next = nullptr;
};

class EvalFramePool {
public:
    EvalFramePool() = default;
    EvalFramePool(EvalFramePool&& other) noexcept : m_Head(std::exchange(other.m_Head, nullptr)) {}
    EvalFramePool& operator=(EvalFramePool&& other) noexcept {
        std::swap(m_Head, other.m_Head);
        return *this;
    }
    EvalFramePool(const EvalFramePool&) = delete;
    EvalFramePool& operator=(const EvalFramePool&) = delete;
    ~EvalFramePool() {
        while (m_Head != nullptr) {
            delete std::exchange(m_Head, m_Head->next);
        }
    }

    // A frame for the program, kept or new (std::bad_alloc).
    EvalFrame* Take(const cexpr_eval::Program& program, std::size_t count) {
        if (m_Head == nullptr) {
            return new EvalFrame(program, count);
        }
        return std::exchange(m_Head, m_Head->next);
    }
    // Takes back a frame that holds no reference.
    void Give(EvalFrame* frame) noexcept { frame->next = std::exchange(m_Head, frame); }

private:
    EvalFrame* m_Head = nullptr;
};

} // namespace cexpr_py

#endif
