#include "types/typing/certainty.hpp"

#include <algorithm>
#include <concepts>

#include "types/algebra/schemautil.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/typing/builtin_rules.hpp"
#include "types/typing/call_typing.hpp"
#include "types/typing/commontype.hpp"
#include "types/typing/step_typing.hpp"

namespace korvu::typing {
namespace {

bool all_certain(std::span<const static_type> types) {
  return std::all_of(types.begin(), types.end(),
                     [](const static_type& type) { return type.is_certain; });
}

// An uncertain number of turns does no harm to a type that allows any number of items.
// `type` is the body's type repeated, as a loop's rule gives it.
bool repetition_is_certain(const schema& types, const model_ptr& type, const static_type& input,
                           const static_type& body) {
  if (!body.is_certain || input.is_certain) return body.is_certain;
  const model_ptr any_turns = fmkmodel(Occurrence{body.type, 0, occurrence::unbounded}, type->loc);
  return commontype::includes(types, type, any_turns);
}

// How sure the declared result of a call is: as sure as the declaration, once evaluation is sure
// to choose the variant that typing chose, or all the variants promise as much.
bool declaration_is_certain(const typing_env& env, const rqname& name,
                            std::span<const static_type> arguments, const static_type& declared) {
  if (!declared.is_certain || choice_is_certain(env, name, arguments)) return declared.is_certain;
  const auto candidates = env.get_allfctn(name, arguments.size());
  return std::all_of(candidates.begin(), candidates.end(), [&](const function_binding& candidate) {
    return typeutil::is_subtype_of(env.schemaenv(), candidate.types.result.type, declared.type);
  });
}

bool is_without_items(const schema& types, const model_ptr& type) {
  return typeutil::is_empty_sequence(types, type) || typeutil::is_empty_choice(types, type);
}

// Whether fn:data reads the content of a node, which is never certain.
bool reads_content(const schema& types, const model_ptr& argument) {
  const factored_units factored = typeutil::factor_with_units(types, argument);
  return std::any_of(factored.units.begin(), factored.units.end(), schemautil::is_complex_node);
}

static_type builtin_call_certainty(const schema& types, builtin_certainty rule,
                                   std::span<const static_type> arguments,
                                   const static_type& declared, const model_ptr& type) {
  const static_type& first = arguments.front();
  switch (rule) {
    case builtin_certainty::of_argument: return first;
    case builtin_certainty::of_items: return {type, first.is_certain};
    case builtin_certainty::of_values:
      if (is_without_items(types, first.type)) return {type, first.is_certain};
      return {type, (first.is_certain && !reads_content(types, first.type)) ||
                        commontype::includes(types, type, declared.type)};
    case builtin_certainty::of_arithmetic: {
      bool all_numeric = true;
      for (const static_type& operand : arguments) {
        if (typeutil::is_empty_sequence(types, operand.type)) return {type, operand.is_certain};
        all_numeric &= typeutil::is_anynumeric(types, operand.type);
      }
      // Otherwise the type is the declared one, as it was promised.
      return {type, declared.is_certain && (!all_numeric || all_certain(arguments))};
    }
    case builtin_certainty::of_sign:
      if (typeutil::is_empty_sequence(types, first.type)) return {type, first.is_certain};
      if (!typeutil::is_anynumeric(types, first.type)) return {type, declared.is_certain};
      // A variant for a wider type promotes its operand, and returns that type.
      return {type, first.is_certain &&
                        commontype::includes(types, first.type,
                                             typeutil::factor(types, declared.type).prime)};
    case builtin_certainty::of_average:
      return {type, declared.is_certain && first.is_certain &&
                        typeutil::factor(types, first.type).min > 0};
  }
  return {type, false};
}

static_type call_certainty(const typing_env& env, const rqname& name,
                           const function_binding& chosen, std::span<const static_type> arguments,
                           const model_ptr& type) {
  const datatype& result = chosen.types.result.declared;
  const static_type promised = bound::checked(env.schemaenv(), result, type_of_declaration(result));
  const static_type declared{promised.type, declaration_is_certain(env, name, arguments, promised)};
  const builtin_type_rule* rule = lookup_bltin_fctn_type_rule(chosen.name, arguments.size());
  if (!rule) return {type, declared.is_certain};
  return builtin_call_certainty(env.schemaenv(), rule->certainty, arguments, declared, type);
}

// The certainty of each kind of core expression. `type_` is what its rule gave.
class sureness {
 public:
  sureness(const typing_env& env, const cexpr& node, const model_ptr& type,
           const typing_trace& trace)
      : env_(env), types_(env.schemaenv()), node_(node), type_(type), trace_(trace) {}

  // Types that are made, not read from the values, are sure by construction. Evaluation checks
  // what a treat, a validate or an assertion says, and an error has no value to fit.
  template <typename Kind>
  requires(std::same_as<Kind, CEmpty> || std::same_as<Kind, CLiteral> ||
           std::same_as<Kind, CDocument> || std::same_as<Kind, CElement> ||
           std::same_as<Kind, CComputedElement> || std::same_as<Kind, CAttribute> ||
           std::same_as<Kind, CComputedAttribute> || std::same_as<Kind, CText> ||
           std::same_as<Kind, CError> || std::same_as<Kind, CTreat> ||
           std::same_as<Kind, CValidate> || std::same_as<Kind, CAssertSubtype> ||
           std::same_as<Kind, CAssertIntersect>) static_type
  operator()(const Kind&) const {
    return sure(true);
  }

  // No type stands for comments, processing instructions or empty text, and a key may as well
  // hold attributes or atomic values.
  static_type operator()(const CPI&) const { return sure(false); }
  static_type operator()(const CComment&) const { return sure(false); }
  static_type operator()(const CKeyRef&) const { return sure(false); }
  static_type operator()(const CTextLiteral& literal) const { return sure(!literal.text.empty()); }

  static_type operator()(const CVar& variable) const {
    return env_.getvar(node_.loc, variable.name);
  }
  static_type operator()(const CLet& let) const { return of(let.body); }
  static_type operator()(const CSequence&) const { return sure(all_certain(trace_.types)); }
  static_type operator()(const CIf& choice) const {
    return sure(of(choice.then_branch).is_certain && of(choice.else_branch).is_certain);
  }

  static_type operator()(const CFor& loop) const { return repeated(loop.input, loop.body); }
  static_type operator()(const CForTuple& loop) const { return repeated(loop.input, loop.body); }
  // These give the input's own items.
  static_type operator()(const CSort& sort) const { return sure(of(sort.input).is_certain); }
  static_type operator()(const CUnordered& unordered) const {
    return sure(of(unordered.operand).is_certain);
  }

  // Over an empty input, the type is the input's, and a quantifier's value is not what it says.
  static_type operator()(const CSome&) const { return sure(type_->is<AtomicModel>()); }
  static_type operator()(const CEvery&) const { return sure(type_->is<AtomicModel>()); }

  static_type operator()(const CTypeswitch& typeswitch) const {
    if (trace_.clauses.empty()) return of(typeswitch.operand);  // the operand is none
    const auto& clauses = trace_.clauses;
    const bool taken_are_certain = std::all_of(
        clauses.begin(), clauses.end(),
        [](const clause_trace& clause) { return !clause.is_taken || clause.body.is_certain; });
    // A clause that was skipped may be taken after all; its type must then fit.
    const auto skipped_fits = [&](const clause_trace& clause) {
      return clause.is_taken || clause.is_certainly_skipped ||
             (clause.body.is_certain && commontype::includes(types_, type_, clause.body.type));
    };
    return sure(taken_are_certain && std::all_of(clauses.begin(), clauses.end(), skipped_fits));
  }

  static_type operator()(const CCall& call) const {
    return call_certainty(env_, call.name, *trace_.chosen, trace_.types, type_);
  }

  // A step's type comes from the content of the context's type, which is never certain.
  static_type operator()(const CStep& step) const {
    return sure(tpath::allows_every_match(types_, step.test, type_));
  }

  // The cast of nothing is nothing, whatever the target.
  static_type operator()(const CCast& cast) const {
    const static_type& operand = of(cast.operand);
    const bool has_operand = operand.is_one_atomic_value ||
                             (operand.is_certain && typeutil::is_anyatomic(types_, operand.type));
    return sure(has_operand || typeutil::factor(types_, cast.type).min == 0);
  }

  // An empty tuple is dropped from its stream.
  static_type operator()(const CTuple& tuple) const {
    return sure(!tuple.fields.empty() && all_certain(trace_.types));
  }
  static_type operator()(const CTupleField& access) const {
    return sure(of(access.tuple).is_certain);
  }

 private:
  static_type repeated(const cexpr_ptr& input, const cexpr_ptr& body) const {
    // A loop that turns gives its body's type repeated; one that never turns, its input's.
    if (!type_->is<Occurrence>()) return sure(of(input).is_certain);
    return sure(repetition_is_certain(types_, type_, of(input), of(body)));
  }

  static_type sure(bool is_certain) const { return {type_, is_certain}; }
  const static_type& of(const cexpr_ptr& operand) const { return trace_.of(operand); }

  const typing_env& env_;
  const schema& types_;
  const cexpr& node_;
  const model_ptr& type_;
  const typing_trace& trace_;
};

}  // namespace

const static_type& typing_trace::add(const cexpr_ptr& operand, static_type type) {
  if (operands.empty()) {  // most kinds have up to three operands
    operands.reserve(3);
    types.reserve(3);
  }
  operands.push_back(operand.get());
  return types.emplace_back(std::move(type));
}

const static_type& typing_trace::of(const cexpr_ptr& operand) const {
  const auto found = std::find(operands.begin(), operands.end(), operand.get());
  if (found == operands.end()) {
    throw error::query(error::Internal_Error, "Typing: certainty of an operand never typed");
  }
  return types[found - operands.begin()];
}

static_type certainty_of(const typing_env& env, const cexpr& node, const model_ptr& type,
                         const typing_trace& trace) {
  return std::visit(sureness(env, node, type, trace), node.desc);
}

namespace bound {

static_type declared(const schema& types, const std::optional<datatype>& declaration,
                     const model_ptr& declared_type, const static_type& value) {
  if (!declaration) return value;
  static_type result = checked(types, *declaration, declared_type);
  result.is_certain |= value.is_certain;
  result.is_one_atomic_value = value.is_certain && value.type->is<AtomicModel>();
  return result;
}

// Evaluation tests every declaration, except one that names a type.
static_type checked(const schema& types, const datatype& declaration, const model_ptr& type) {
  if (!std::holds_alternative<TypeRef>(declaration.kind)) return {type, true};
  const model_ptr anything =
      fmkmodel(Occurrence{typeutil::anyitem_type(), 0, occurrence::unbounded});
  return {type, commontype::includes(types, type, anything)};
}

static_type part_of(const model_ptr& type, const static_type& value) {
  return {type, value.is_certain};
}

static_type doubtful(const model_ptr& type) { return {type, false}; }

static_type position() { return {typeutil::integer_type(), true}; }

// Evaluation takes the case only for values that pass its test, so a part that the test holds
// whole is sure even where the operand's type is not.
static_type case_part(const schema& types, const model_ptr& part, const model_ptr& tested,
                      const static_type& operand) {
  return {part, operand.is_certain || commontype::includes(types, part, tested)};
}

}  // namespace bound

bool case_is_certainly_skipped(const static_type& operand) { return operand.is_certain; }

// The type of any node also stands for comments and processing instructions, which the cases for
// the other kinds of node leave over.
bool default_is_certainly_skipped(const schema& types, std::span<const datatype> cases,
                                  const model_ptr& input, const static_type& operand) {
  return operand.is_certain && commontype::certainly_covers(types, cases, input);
}

static_type unmatched_call(std::span<const function_binding> candidates) {
  return {candidates.front().types.result.type, candidates.size() == 1};
}

}  // namespace korvu::typing
