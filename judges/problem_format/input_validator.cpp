// The input format validator of sortprobe's problem package: reads one test case
// (case_format.hpp) on stdin and exits 42 when it is well formed, 43 with the reason on stderr
// when it is not.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "case_format.hpp"

int main()
{
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        std::fprintf(stderr, "cannot read the case\n");
        return 43;
    }
    const CaseReading reading = read_test_case(text);
    if (reading.test_case)
        return 42;
    std::fprintf(stderr, "%s\n", reading.error.c_str());
    return 43;
}
