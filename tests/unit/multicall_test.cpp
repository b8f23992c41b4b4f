// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "multicall/rxtools.hpp"

#include <gtest/gtest.h>

// Started with no arguments at all, not even a name (old kernels allow it;
// new ones give an empty name): its usage, status 2.
TEST(Rxtools, WithoutEvenANameItSaysItsUsage)
{
    char* none[] = {nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(rxtools_main(0, none), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "usage: rxtools runbar command | rxtools splash | rxtools verdump\n"
              "  or a link named runbar, splash or verdump to it\n");
}
