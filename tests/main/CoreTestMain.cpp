// main() of a test program of a layer that uses Qt Core only: a
// QCoreApplication (no windows, no web engine), then GoogleTest.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dom::InitializeDomService();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
