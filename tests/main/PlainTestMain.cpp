// main() of a test program with no Qt at all: a home of its own and the DOM
// service, then GoogleTest.

#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const testsupport::PrivateHome home;
    dom::InitializeDomService();
    return RUN_ALL_TESTS();
}
