// Whether the memos below evaluation may answer from what they worked out before.
//
// Typing, the data model and the projecting loader keep answers that the linker cannot see: the
// runs of a block that passed a type test, the elements that give others their xml:lang, xml:base
// or namespaces, a constructed node's string value, simplified types, subtype answers, and the
// decisions of the projection matcher with its shortcut for whole subtrees. Subtyping also answers
// a long type from its letters, or from the values that it surely has, before it compares the
// whole. Each would give the same answer if it worked it out again, which is what the plain engine
// does: it turns this off, as it does every fast path, so that the agreement tests compare the
// memos and shortcuts with a run that has none.
#pragma once

#include "foundations/scoped_flag.hpp"

namespace korvu {

inline bool& memos_may_answer() {
  static bool allowed = true;
  return allowed;
}

// Sets the rule for the life of this object.
using memo_answers = scoped_flag<memos_may_answer>;

}  // namespace korvu
