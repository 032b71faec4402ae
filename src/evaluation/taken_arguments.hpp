// Which reads of a defined function's parameters may take the argument's value rather than share
// it, so that a call holds an argument no longer than it reads it, and a recursion that builds a
// new sequence from the old one does not keep every level's.
//
// A call owns its arguments. A read may take one when no other read of that parameter in the same
// call can come after it or still hold what it saw:
//  - it runs at most once per call: it lies under no child that repeats;
//  - every other read lies in the other branch of a conditional or in another case of a
//    typeswitch, or in the condition of a conditional that has this read in a branch, for a
//    condition is done with what it saw before a branch begins;
//  - a call of a function that reads the parameter as a hidden one reads it too, and never takes.
// Only appending the variable takes its value; a view of it still only looks.
//
// One walk meets the reads of each parameter in order, so that those below a node are one range
// of them, and notes each range of reads that meet another; a read takes if no noted range holds
// it.
#pragma once

#include <unordered_set>

#include "evaluation/survey.hpp"

namespace korvu {

std::unordered_set<const cexpr*> taking_reads(const survey& facts,
                                              const CDefinedFunction& function);

}  // namespace korvu
