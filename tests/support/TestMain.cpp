/*
 * Runs every test with a private home named tessaline-test-home.
 */
#include "tests/support/TestProgram.h"

int main (int argc, char** argv)
{
    return runTestProgram (argc, argv, "tessaline-test-home");
}
