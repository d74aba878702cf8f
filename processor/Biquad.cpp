#include "processor/Biquad.h"

// The section is header-only so that it inlines into the per-sample loops; this unit keeps the
// one-class-per-file-pair layout and checks that the header stands on its own.
