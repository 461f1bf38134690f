#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names the cases of a table whose rows carry a `name` text after its letters and digits, for
// INSTANTIATE_TEST_SUITE_P.
struct NamedCases
{
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        std::string name;
        for (const char *c = info.param.name; *c; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        }
        return name;
    }
};
