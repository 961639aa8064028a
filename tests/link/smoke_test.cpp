/*
 * Checks that the library links and reports version 1.
 */
#include <gtest/gtest.h>
namespace vre { int link_library_version(); }
TEST(LinkLibrary, Links) { EXPECT_EQ(vre::link_library_version(), 1); }
