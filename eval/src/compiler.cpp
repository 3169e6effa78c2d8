// Compile: one run of the core's parse report, with declarations the check of its variables, then
// the code (in one pass over the tokens, or through the tree for the texts that pass leaves to
// it) and the block. The report,
// the tree and the code are working storage, kept by each thread for its next compile, so that a
// compile allocates little beyond the program's own block once the thread has compiled a text of
// that size before. How a thread keeps it differs on Windows (report/thread_exit.h).
//
// SPDX-License-Identifier: MIT
#include "code_writer.h"
#include "declared.h"
#include "direct_writer.h"
#include "expression_tree.h"
#include "program_block.h"
#include "reader.h"
#include "variable_uses.h"

#include <cexpr_eval.h>

#include "report/names.h"
#include "report/parse_report.h"
#include "report/thread_exit.h"

#include <memory>
#include <optional>
#include <utility>

namespace cexpr_eval {

namespace {

Error SyntaxError(const C_Expr_ParseReport& report) {
    Error error;
    error.failure = Failure::Syntax;
    error.code = report.code;
    error.position = report.position;
    error.message = cexpr_names::ReportMessage(report);
    const bool atToken = (report.code == C_Expr_Error::ERR_CBRA_EXPECTED ||
                          report.code == C_Expr_Error::ERR_TYPE_MISMATCH ||
                          report.code == C_Expr_Error::ERR_UNEXPECTED_TOKEN) &&
                         !report.errorAtEnd;
    error.token = atToken ? static_cast<int>(report.tokenCount) - 1 : -1;
    error.span = {report.offending.start, report.offending.end};
    return error;
}

struct Workspace {
    C_Expr_ParseReport report;
    VariableUses uses;
    DirectStacks direct;
    Tree tree;
    Code code;
    // Past this many tokens the workspace is given up after its compile rather than kept, so
    // that what a thread holds between compiles stays small.
    static constexpr std::size_t kKeptTokens = 4096;
    bool Large() const { return report.tokens.capacity() > kKeptTokens; }
};

#if defined(_WIN32)
// On Windows the thread's workspace is kept in a fiber-local slot, which frees it when the thread
// ends (report/thread_exit.h).
struct KeptWorkspace : cexpr_thread_exit::Owned {
    KeptWorkspace() : Owned{&Free} {}
    static void Free(Owned* self) noexcept { delete static_cast<KeptWorkspace*>(self); }
    Workspace workspace;
};

const cexpr_thread_exit::Slot& KeptSlot() {
    static const cexpr_thread_exit::Slot slot;
    return slot;
}

// The workspace of one compile: the thread's kept one, taken out of the slot (a compile started
// meanwhile on the thread, by a replaced operator new, makes its own), or a new one; kept again
// afterwards.
class Lease {
public:
    Lease() : m_Kept(Take()) {
        if (m_Kept == nullptr) {
            m_Kept = std::make_unique<KeptWorkspace>();
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        const cexpr_thread_exit::Slot& slot = KeptSlot();
        if (!m_Kept->workspace.Large() && slot.Get() == nullptr && slot.Set(m_Kept.get())) {
            m_Kept.release();
        }
    }
    Workspace& operator*() { return m_Kept->workspace; }

private:
    static std::unique_ptr<KeptWorkspace> Take() {
        const cexpr_thread_exit::Slot& slot = KeptSlot();
        auto* const kept = static_cast<KeptWorkspace*>(slot.Get());
        if (kept == nullptr || !slot.Set(nullptr)) {
            return nullptr;
        }
        return std::unique_ptr<KeptWorkspace>(kept);
    }

    std::unique_ptr<KeptWorkspace> m_Kept;
};
#else
// The thread's kept workspace, in one trivially destructible object (one lookup of the thread's
// storage per compile), so that it can still be read while the thread's storage is torn down; the
// owner below frees the workspace then.
struct Kept {
    Workspace* workspace;
    bool ended;
    bool owned;
};
thread_local Kept t_Kept{nullptr, false, false};

struct KeptOwner {
    KeptOwner() = default;
    KeptOwner(const KeptOwner&) = delete;
    KeptOwner& operator=(const KeptOwner&) = delete;
    ~KeptOwner() {
        delete t_Kept.workspace;
        t_Kept.workspace = nullptr;
        t_Kept.ended = true;
    }
};

// The workspace of one compile: the thread's kept one, or a new one; kept again afterwards.
class Lease {
public:
    Lease() : m_Kept(t_Kept), m_Workspace(std::exchange(m_Kept.workspace, nullptr)) {
        if (m_Workspace == nullptr) {
            m_Workspace = std::make_unique<Workspace>();
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        if (m_Kept.ended || m_Kept.workspace != nullptr || m_Workspace->Large()) {
            return;
        }
        if (!m_Kept.owned) {
            // Made on the thread's first kept workspace: frees it when the thread ends.
            static thread_local KeptOwner owner;
            (void)owner;
            m_Kept.owned = true;
        }
        m_Kept.workspace = m_Workspace.release();
    }
    Workspace& operator*() { return *m_Workspace; }

private:
    Kept& m_Kept;
    std::unique_ptr<Workspace> m_Workspace;
};
#endif

// Both forms of Compile: `declared` is null when there are no declarations to check.
Result<Program> CompileText(std::string_view text, const Declarations* declared) {
    Lease lease;
    Workspace& w = *lease;
    // Every use of a variable is kept: indexing them here gives each token its variable as well
    // as the report's own list of first uses would.
    C_Expr_ReportCheck(text, w.report, C_Expr_ReportTokens::KeepEveryUse);
    if (!w.report.Ok()) {
        return SyntaxError(w.report);
    }
    IndexVariableUses(w.report.variables, text, w.uses);
    if (declared != nullptr) {
        if (std::optional<Error> undeclared = UndeclaredVariable(w.report, text, *declared)) {
            return std::move(*undeclared);
        }
    }
    if (WriteDirect(w.report, text, w.uses.index.data(), w.code, w.direct)) {
        const PackedFailure failure{w.direct.failure, w.direct.message};
        return detail::Reader::MakeProgram(PackProgram(
            w.code, w.direct.pool, w.direct.failed ? &failure : nullptr, w.report, text));
    }
    BuildTree(w.report, text, w.tree);
    WriteCode(w.tree, w.code);
    const PackedFailure failure{w.tree.failure, w.tree.message};
    return detail::Reader::MakeProgram(
        PackProgram(w.code, w.tree.pool, w.tree.failed ? &failure : nullptr, w.report, text));
}

} // namespace

Result<Program> Compile(std::string_view text) {
    return CompileText(text, nullptr);
}

Result<Program> Compile(std::string_view text, const Declarations& declared) {
    return CompileText(text, &declared);
}

} // namespace cexpr_eval
