// The report of an unexpected processor fault (a fatal signal).
#pragma once

#include "console/terminal.h"
#include "errors/value_store.h"
#include "files/channel_table.h"
#include "run/run_state.h"

namespace tilekml {

// Installs the handler for SIGSEGV, SIGBUS, SIGILL and SIGFPE on an
// alternate signal stack. The pointers must stay valid until
// removeFaultReport. The bytes waiting in the channels' buffers go into
// their files before the process dies.
void installFaultReport(const RunState* run, const StoreRoots* roots, Terminal* terminal,
                        ChannelTable* channels = nullptr);
void removeFaultReport();

// The alert names the run's module in the console's encoding, converted
// ahead of any fault: call this when the module's name has changed.
void refreshFaultAlert();

}  // namespace tilekml
