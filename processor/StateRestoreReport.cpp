/*
 * Keeps a per-thread stack of open listeners, so a report reaches only the innermost one on its
 * thread.
 */
#include "processor/StateRestoreReport.h"

namespace
{
thread_local StateRestoreReport::Listener* innermostListener = nullptr;
} // namespace

StateRestoreReport::Listener::Listener() noexcept
    : outer (innermostListener)
{
    innermostListener = this;
}

StateRestoreReport::Listener::~Listener()
{
    jassert (innermostListener == this);
    // Reopens the enclosing listener, so listeners must close innermost first.
    innermostListener = outer;
}

void StateRestoreReport::report (bool restoredState) noexcept
{
    if (auto* listener = innermostListener)
    {
        listener->reported = true;
        listener->restored = restoredState;
    }
}
