// main() of a test program with no Qt at all: the DOM service, then GoogleTest.

#include <gtest/gtest.h>

#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dom::InitializeDomService();
    return RUN_ALL_TESTS();
}
