// Numbers typed with a decimal comma. The numeric parse reads the longest leading number, so
// "1,45E-03" would silently become 1 and "0,5" would become 0; every window that computes from
// its boxes and cells asks the user for a decimal point first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

// True when `text` holds a comma with a digit right before or right after it ("1,5", "1,45E-03",
// ",5", "12,"). A comma between words ("Smith, 1970") is not a decimal comma.
bool HasDecimalComma(std::string_view text);

// A box or cell as the user sees it: its name in the window ("S0(MeV.b)=", "Non-resonant data
// row 3, column 2") and its text.
struct NamedText {
  std::string name;
  std::string text;
};

// The message for the first entry holding a decimal comma, naming it, its text, and what it
// would be read as; nothing when every entry is free of them.
std::optional<std::string> DecimalCommaNotice(const std::vector<NamedText> &entries);

} // namespace tarvena
