/*
 * Checks that the model library links and reports version 1.
 */
#include <gtest/gtest.h>
namespace vre { int model_library_version(); }
TEST(ModelLibrary, Links) { EXPECT_EQ(vre::model_library_version(), 1); }
