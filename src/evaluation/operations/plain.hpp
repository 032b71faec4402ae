// One plain operation for each core kind. Together they define what a query means.
//
// Each function links the node whose description is its last argument.
#pragma once

#include <vector>

#include "evaluation/linker.hpp"
#include "foundations/error.hpp"

namespace korvu::plain {

// values.cpp
operand link(linker& state, const cexpr_ptr& node, const CEmpty&);
operand link(linker& state, const cexpr_ptr& node, const CLiteral& literal);
operand link(linker& state, const cexpr_ptr& node, const CVar& variable);
operand link(linker& state, const cexpr_ptr& node, const CSequence&);
operand link(linker& state, const cexpr_ptr& node, const CUnordered& unordered);
operand link(linker& state, const cexpr_ptr& node, const CStep& step);
operand link(linker& state, const cexpr_ptr& node, const CKeyRef& reference);
operand link(linker& state, const cexpr_ptr& node, const CError& raised);
operand link_variable(linker& state, const uqname& name);
operand constant(sequence value);
// Throws the error each time that it is run.
operand failure(const error::query& raised);
// The text by which a key knows the value.
atomic_value key_value_of(const sequence& value);

// control.cpp
operand link(linker& state, const cexpr_ptr& node, const CFor& loop);
operand link(linker& state, const cexpr_ptr& node, const CLet& let);
operand link(linker& state, const cexpr_ptr& node, const CIf& choice);
operand link(linker& state, const cexpr_ptr& node, const CTypeswitch& typeswitch);
operand link(linker& state, const cexpr_ptr& node, const CSome& some);
operand link(linker& state, const cexpr_ptr& node, const CEvery& every);
// The loop or the quantifier, over the items that `input` gives in place of its own input.
operand link_over(linker& state, const cexpr_ptr& node, const CFor& loop, operand input);
operand link_over(linker& state, const cexpr_ptr& node, const CSome& some, operand input);
operand link_over(linker& state, const cexpr_ptr& node, const CEvery& every, operand input);

// calls.cpp
operand link(linker& state, const cexpr_ptr& node, const CCall& call);
// The call, on these operands in place of its own arguments.
operand link_call(linker& state, const CCall& call, const finfo& location,
                  std::vector<operand> arguments);

// types.cpp
operand link(linker& state, const cexpr_ptr& node, const CCast& conversion);
operand link(linker& state, const cexpr_ptr& node, const CTreat& treat);
operand link(linker& state, const cexpr_ptr& node, const CValidate&);
operand link(linker& state, const cexpr_ptr& node, const CAssertSubtype& test);
operand link(linker& state, const cexpr_ptr& node, const CAssertIntersect&);

// constructors.cpp
operand link(linker& state, const cexpr_ptr& node, const CDocument& document);
operand link(linker& state, const cexpr_ptr& node, const CElement& element);
operand link(linker& state, const cexpr_ptr& node, const CComputedElement& element);
operand link(linker& state, const cexpr_ptr& node, const CAttribute& attribute);
operand link(linker& state, const cexpr_ptr& node, const CComputedAttribute& attribute);
operand link(linker& state, const cexpr_ptr& node, const CText& text);
operand link(linker& state, const cexpr_ptr& node, const CTextLiteral& text);
operand link(linker& state, const cexpr_ptr& node, const CPI& instruction);
operand link(linker& state, const cexpr_ptr& node, const CComment& comment);

// tuples.cpp
operand link(linker& state, const cexpr_ptr& node, const CTuple& record);
operand link(linker& state, const cexpr_ptr& node, const CTupleField& access);
operand link(linker& state, const cexpr_ptr& node, const CForTuple& loop);
operand link(linker& state, const cexpr_ptr& node, const CSort& sort);

}  // namespace korvu::plain
