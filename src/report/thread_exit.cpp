// The fiber-local slots of thread_exit.h, on Windows; elsewhere this file compiles to nothing.
//
// SPDX-License-Identifier: MIT
#include "report/thread_exit.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

namespace cexpr_thread_exit {

namespace {

// Called for the value a thread leaves in a slot when it ends.
void WINAPI FreeOwned(void* value) {
    if (value != nullptr) {
        Owned* const owned = static_cast<Owned*>(value);
        owned->free(owned);
    }
}

// An address inside this module.
const char g_InModule = 0;

// Keeps the module that holds FreeOwned loaded for good, once: a callback of a module unloaded
// while a thread still held an object would run code that is gone.
void PinModule() noexcept {
    static std::atomic<bool> pinned{false};
    if (!pinned.exchange(true, std::memory_order_relaxed)) {
        HMODULE module = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           &g_InModule, &module);
    }
}

} // namespace

Slot::Slot() noexcept : m_Index(FlsAlloc(&FreeOwned)) {}

Owned* Slot::Get() const noexcept {
    return m_Index == FLS_OUT_OF_INDEXES ? nullptr : static_cast<Owned*>(FlsGetValue(m_Index));
}

bool Slot::Set(Owned* owned) const noexcept {
    if (m_Index == FLS_OUT_OF_INDEXES) {
        return false;
    }
    if (owned != nullptr) {
        PinModule();
    }
    return FlsSetValue(m_Index, owned) != FALSE;
}

} // namespace cexpr_thread_exit
#endif
