// The tests' main: GoogleTest's, run in the C locale, so that the program's
// texts are the source texts whatever the locale of whoever runs the tests.
// A test of another language sets its own (the children inherit this one).

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
#ifndef _WIN32
    ::setenv("LC_ALL", "C.UTF-8", 1);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
