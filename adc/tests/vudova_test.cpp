#include <gtest/gtest.h>
TEST(Adc, Placeholder) {}
