#pragma once

// Property lists nested or shared beyond what a reader should take, for the tests of
// Info.plist reading.

#include <string>

namespace testsupport {

// XML: a dictionary naming principal as its NSPrincipalClass and holding arrays nested so that
// `levels` containers, the dictionary included, stand inside each other.
std::string nestedXmlPlist(int levels, const std::string& principal = "TelvaView");

// Binary: the same dictionary, its arrays each holding `refs` references to the next one.
// With two references the innermost array is reached 2^(levels-1) times.
std::string nestedBinaryPlist(int levels, int refs = 1);

// Binary: an array that holds itself.
std::string selfHoldingBinaryPlist();

}  // namespace testsupport
