// Fixed-width number formats of the result grids and formula boxes, the lenient numeric
// parse used for every box and cell, and the blank-separated field splitter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

// Formats x with a pattern made of literal blanks, a mantissa with one digit before the point and
// `decimals` digits after it, and, when `scientific`, an exponent "E" of at least two digits that
// carries a minus sign only when negative. A negative number gets its minus sign in front of the
// whole pattern. Throws CalcFault (common/calcfault.h) for a non-finite x: the formats are the
// engines' way of writing result cells, and a non-finite cell ends the calculation. Window code
// formats only finite numbers.
std::string formatPattern(double x, int decimals, bool scientific, std::string_view lead,
                          std::string_view trail);

// Right-aligns `text` in a field of `width` characters: shorter text is padded with blanks on the
// left, longer text keeps only its first `width` characters.
std::string fitWidth(const std::string &text, std::size_t width);

std::string fmtsci3(double x);         // "  0.000E-00 " in 12
std::string fmtsci12(int n, double x); // "  0.<n zeros>E-00 " in 12
std::string fmtfix8(int n, double x);  // "  0.<n zeros>" in 8
std::string fmtsci10(int n, double x); // "0.<n zeros>E-00 " in 10
std::string fmtfix6(int n, double x);  // "0.<n zeros>" in 6

// The general number format: at most 15 significant digits, no trailing zeros, an exponent
// ("1.5E-07", "6.0221E+23") only below 1E-4 and from 1E+15 on.
// Throws CalcFault for a non-finite x.
std::string fmtGeneral(double x);

// The longest leading part of `text` that forms a number (sign, digits, decimal point, exponent),
// blanks and tabs anywhere in it ignored; 0 when there is none. Magnitudes below the smallest
// double read as 0, magnitudes beyond the largest as an infinity of the right sign.
double Val(std::string_view text);

// True when the whole of `text` (blanks around it allowed) is one number.
bool IsNumber(std::string_view text);

// Splits a line into fields separated by runs of blanks or tabs, leading and trailing ones
// trimmed. Fields carry no separator characters.
std::vector<std::string> SplitFields(std::string_view line);

// Trims blanks, tabs, carriage returns and line feeds at both ends.
std::string Trim(std::string_view text);

} // namespace tarvena
