// main() of a test program of a layer that uses Qt Core only: a
// QCoreApplication (no windows, no web engine) and a home of its own, then
// GoogleTest.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/PrivateHome.h"
#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const testsupport::PrivateHome home;
    dom::InitializeDomService();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
