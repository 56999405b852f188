// Case tables of the ART date exports, DARTTOUNITS and DUNITSTOART, shared by the
// GoogleTest suite (tests/dates) and the Windows test host (windows/).
#ifndef TALLYCAL_TESTS_CASES_ART_DATE_CASES_H
#define TALLYCAL_TESTS_CASES_ART_DATE_CASES_H

#include <cstdint>
#include <string>

namespace tallycal::cases {

// DARTTOUNITS; the host's variable is pre-filled with kArtSentinel.
inline constexpr int32_t kArtSentinel = 0x5EED;

struct ArtReadCase {
  std::string text;
  int32_t result;
  int32_t units;
};

inline const ArtReadCase kArtReadCases[] = {
    {"15-Jan-91", 1, 485},      {"5-Jan-91", 1, 475},
    {"05-Jan-91", 1, 475},      {" 5-Jan-91", 1, 475},
    {"15-jan-91", 1, 485},      {"15-JAN-91", 1, 485},
    {"15-jAN-91", 1, 485},      {"15-Jan-1991", 1, 485},
    {"5-Jan-1991", 1, 475},     {" 5-Jan-1991", 1, 475},
    {"17-Sep-89", 1, 0},        {"01-Jan-00", 1, 3758},
    {"15-Jan-39", 1, 18017},    {"15-Jan-40", 1, -18143},
    {"15-Jan-2091", 1, 37010},  {"29-Feb-92", 1, 895},
    {"29-Feb-00", 1, 3817},     {"29-Feb-2000", 1, 3817},
    {"15-Jan-1800", 1, -32752}, {"15-Jan-  00", 1, -32752},
    {"31-Dec-99", 1, 3757},     {"29-Feb-91", 0, 0},
    {"31-Feb-91", 0, 0},        {"00-Jan-91", 0, 0},
    {"29-Feb-1900", 0, 0},      {"15-Xyz-91", 0, 0},
    {"15-anF-91", 0, 0},        {"15-Jan-9", 0, 0},
    {"15-Jan-91 ", 0, 0},       {" 15-Jan-91", 0, 0},
    {"15/Jan/91", 0, 0},        {"", 0, 0},
    {"+5-Jan-91", 0, 0},        {"5 -Jan-91", 0, 0},
    {"15-Jan- 1", 0, 0},        {"15-Jan-9a", 0, 0},
    {"15-Jan-1891", 0, 0},      {"15-Jan-$5B", 0, 0},
    {"1-Jan-00", 1, 3758},      {"15-Jan-91" + std::string(30, ' '), 0, 0},
};

// DUNITSTOART: always 1.
struct ArtWriteCase {
  int32_t units;
  const char* text;
};

inline constexpr ArtWriteCase kArtWriteCases[] = {
    {0, "17-Sep-89"},
    {-32766, " 1-Jan-00"},
    {485, "15-Jan-91"},
    {18367, "31-Dec-39"},
    {18368, " 1-Jan-40"},
    {2958000, "10-Apr-088"},
    {11241769, "31-Dec-767"},
    // Outside the model: never more than 10 characters.
    {-32767, " 0--00"},
    {INT32_MIN, " 0--00"},
    {-132766, " 0--00"},
    {11241770, "31-Dec-767"},
    {INT32_MAX, "31-Dec-767"},
};

}  // namespace tallycal::cases

#endif  // TALLYCAL_TESTS_CASES_ART_DATE_CASES_H
