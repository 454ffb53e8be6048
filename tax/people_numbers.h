// The numbers of the people of the declaration (NRODEPEN of the dependants' table): the
// payments name their person by it (I6_6), so the numbers follow the people's order and the
// payments follow the numbers.
#pragma once

#include <cstdint>
#include <map>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// Numbers the people 1, 2, ... in record order; answers the old number -> new number of
// everyone who had a number.
std::map<int, int> renumber_people(Declaration& d);

// The payments of person `gone` deleted (none when 0); every other payment's person follows
// the new numbering `moved` (a number nobody had stays as it was).
void follow_people(Declaration& d, int gone, const std::map<int, int>& moved);

// The number of a person just added (record `added` of the dependants' table): one after the
// highest number of the others.
int next_person_number(Declaration& d, std::uint32_t added);

}  // namespace tarvo::tax
