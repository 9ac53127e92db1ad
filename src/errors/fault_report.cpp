// Placeholder until the fault report lands.
#include "errors/fault_report.h"

namespace tilekml {

void installFaultReport(const RunState*, const StoreRoots*, Terminal*) {}
void removeFaultReport() {}

}  // namespace tilekml
