/*
 * Checks that a freshly constructed processor reports its display name.
 */
#include "processor/TessalineProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, ReportsItsName)
{
    TessalineProcessor processor;
    EXPECT_EQ (processor.getName(), "Tessaline");
}
