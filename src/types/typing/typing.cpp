/*
 * Infers the static type of core expressions from the bottom up and writes it on the expressions
 * as annotations. infer is the recursive entry: it runs the judgement rule for the node, which
 * calls infer again for the operands and notes their types in a trace, and then finished works out
 * the certainty, simplifies the type and rejects none. Environments are passed down and extended,
 * so a binding holds just for the scope it is handed to. type_toplevel types the globals in order
 * before it checks function bodies against their declared results.
 */
#include "types/typing/typing.hpp"
#include "types/automata/work_budget.hpp"

#include <unordered_set>

#include "foundations/conf.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_core.hpp"
#include "foundations/syntax/print_surface.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/typing/call_typing.hpp"
#include "types/typing/certainty.hpp"
#include "types/typing/commontype.hpp"
#include "types/typing/step_typing.hpp"
#include "types/typing/typeswitch_typing.hpp"

namespace korvu::typing {
namespace {

std::string text_of(const model_ptr& type) { return bprintf(print::print_model, type); }

[[noreturn]] void fail_at(const finfo& location, std::string message) {
  throw error::query(error::Static_Type_Error, location, std::move(message));
}

model_ptr get_tuple_component(const uqname& field, const model_ptr& type, const finfo& location) {
  check_stack();
  // A choice is searched on both sides and rebuilt: field a of (tuple with a integer | tuple with
  // a string) has type integer | string. If either side lacks the field, the whole access fails.
  if (const auto* choice = type->as<ChoiceModel>()) {
    return fmkmodel(ChoiceModel{get_tuple_component(field, choice->left, location),
                                get_tuple_component(field, choice->right, location)},
                    location);
  }
  const auto* tuple = type->as<TupleModel>();
  if (!tuple) fail_at(location, "Accessing tuple component over a type which is not a tuple");
  // A tuple type without fields answers any name with the empty sequence instead of failing.
  if (tuple->fields.empty()) return typeutil::empty_sequence_type();
  for (const tuple_field_model& candidate : tuple->fields) {
    if (candidate.name == field) return candidate.type;
  }
  fail_at(location,
          "Tuple component " + namespaces::string_of_uqname(field) + " not found in tuple");
}

// The rules. Each gives the type of `node`, not yet simplified, and notes in the trace what it saw
// of its operands; certainty.hpp decides from that how sure the type is.
class judgement {
 public:
  judgement(const typing_env& env, const cexpr& node, typing_trace& trace)
      : env_(env), types_(env.schemaenv()), node_(node), trace_(trace) {}

  model_ptr operator()(const CEmpty&) const { return made(EmptyModel{}); }
  model_ptr operator()(const CVar& variable) const {
    return env_.getvar(node_.loc, variable.name).type;
  }
  model_ptr operator()(const CLiteral& literal) const {
    return made(AtomicModel{literal.value.type()});
  }

  model_ptr operator()(const CSequence& sequence) const {
    // The trace receives operands in the order in which they are typed, here the second and then
    // the first. certainty_of is handed that trace, so changing the order changes what it reads.
    const model_ptr second = type_of(sequence.second);
    return made(SequenceModel{type_of(sequence.first), second});
  }

  model_ptr operator()(const CIf& choice) const {
    if (!schemautil::is_bool_type(type_of(choice.condition))) {
      fail("Predicate in 'if' expression is not a boolean");
    }
    // Typed after the condition and before the then branch, which is also their order in the
    // trace. With integer and string branches the result is integer | string.
    const model_ptr otherwise = type_of(choice.else_branch);
    return made(ChoiceModel{type_of(choice.then_branch), otherwise});
  }

  model_ptr operator()(const CLet& let) const {
    // The value is typed and checked against its declaration before the variable enters the scope,
    // so the value cannot see the variable. The result is the type of the body alone.
    return type_of(env_.addvar(let.variable, declared(let.type, typed(let.value))), let.body);
  }

  model_ptr operator()(const CTypeswitch&) const { return typeswitch_type(env_, node_, trace_); }

  model_ptr operator()(const CFor& loop) const {
    const typing_env counted =
        loop.position ? env_.addvar(*loop.position, bound::position()) : env_;
    const auto scope = [&](const static_type& item) {
      // When both variables share a name, the item is not added and the position stays visible to
      // the body. Otherwise the item is bound on top of the position.
      return loop.position == loop.variable ? counted : counted.addvar(loop.variable, item);
    };
    const iteration over = iterate(loop.input);
    // An idle loop is handled before the declared type is looked at, so a declaration is not
    // checked against an item that never comes.
    if (over.is_idle) return skip(over, scope(over.item), loop.body);
    // The body is typed once, for an item of the factored type, and then repeated: turns of 1 to 3
    // and a string body give string, 1 to 3 times.
    return repeated(type_of(scope(declared(loop.type, over.item)), loop.body), over);
  }

  model_ptr operator()(const CForTuple& loop) const {
    const iteration over = iterate(loop.input);
    const typing_env scope = env_.addvar(loop.variable, over.item);
    return over.is_idle ? skip(over, scope, loop.body) : repeated(type_of(scope, loop.body), over);
  }

  model_ptr operator()(const CSort& sort) const {
    iteration over = iterate(sort.input);
    // The item type is simplified before it is bound, as it serves both as the type of the
    // variable in the key and as the type of the result.
    over.item.type = simplification::rec_simplify_ty(types_, over.item.type);
    const typing_env scope = env_.addvar(sort.variable, over.item);
    if (over.is_idle) return skip(over, scope, sort.key);
    if (!typeutil::is_sorttype(types_, type_of(scope, sort.key))) {
      fail("'sortby' ordering expression should be an optional item");
    }
    // Sorting may move items, so what is known of each position is lost. What remains is the
    // common item type and the number of items.
    return repeated(over.item.type, over);
  }

  model_ptr operator()(const CUnordered& unordered) const {
    const iteration over = iterate(unordered.operand);
    // As with sorting, the order of the input's types is given up and the count is kept.
    return over.is_idle ? over.input : repeated(over.item.type, over);
  }

  model_ptr operator()(const CSome& some) const { return quantified(some); }
  model_ptr operator()(const CEvery& every) const { return quantified(every); }

  model_ptr operator()(const CCall& call) const {
    // Nothing else has been added to the trace of this call, so trace_.types is exactly the list
    // of argument types, in order, that the signature is matched against.
    for (const cexpr_ptr& argument : call.arguments) typed(argument);
    // The trace keeps the address of the chosen signature, so that certainty_of can look at it
    // after the rule has returned.
    trace_.chosen = &match_function_signature(env_, node_.loc, call.name, trace_.types);
    return eval_type_fctn_appl(env_, node_.loc, *trace_.chosen, trace_.types);
  }

  model_ptr operator()(const CStep& step) const {
    // The context item is bound like a variable, under the name kvu_dot(), so a step sees whatever
    // the enclosing scope last gave that name.
    const model_ptr& context = env_.getvar(node_.loc, kvu_dot()).type;
    const model_ptr reached = tpath::eval_axis_type(env_, step.direction, context);
    return tpath::eval_node_test_type(env_, step.direction, step.test, reached);
  }

  model_ptr operator()(const CDocument& document) const {
    return made(DocumentModel{type_of(document.content)});
  }
  model_ptr operator()(const CElement& element) const {
    return element_constructor_type(element.name, element.content);
  }
  model_ptr operator()(const CComputedElement& element) const {
    require_string(element.name, "Computed element constructor name of type ");
    // The name is computed at run time, so the type can only say that there is an element of some
    // name. The content is typed as for a constructor with a fixed name.
    return element_constructor_type(wildcard_relem_symbol, element.content);
  }
  model_ptr operator()(const CAttribute& attribute) const {
    return attribute_constructor_type(attribute.name, attribute.content);
  }
  model_ptr operator()(const CComputedAttribute& attribute) const {
    require_string(attribute.name, "Computed attribute constructor name of type ");
    return attribute_constructor_type(wildcard_rattr_symbol, attribute.content);
  }
  model_ptr operator()(const CText& text) const {
    require_string(text.content, "Computed text node contains expression of type ");
    return made(TextModel{});
  }
  // No type stands for comments, processing instructions or empty text.
  model_ptr operator()(const CTextLiteral& literal) const {
    return literal.text.empty() ? made(EmptyModel{}) : made(TextModel{});
  }
  model_ptr operator()(const CPI&) const { return made(EmptyModel{}); }
  model_ptr operator()(const CComment&) const { return made(EmptyModel{}); }

  model_ptr operator()(const CError& call) const {
    if (!typeutil::is_subtype_of(types_, type_of(call.operand),
                                 typeutil::anyitem_optional_type())) {
      fail("fn:error function expects item?");
    }
    // The one kind of expression that finished allows to have type none.
    return made(NoneModel{});
  }

  model_ptr operator()(const CTreat& treat) const { return believed(treat.operand, treat.type); }
  model_ptr operator()(const CValidate& validate) const {
    return believed(validate.operand, validate.type);
  }

  model_ptr operator()(const CCast& cast) const {
    // The operand may be atomic or empty; anything else is an error at the cast. The result is the
    // type that the cast names, whatever the operand's own type was.
    if (!typeutil::is_anyatomic_optional(types_, type_of(cast.operand))) {
      fail("Content of cast expression not an atomic type or empty sequence");
    }
    return cast.type;
  }

  model_ptr operator()(const CAssertSubtype&) const { return made(AtomicModel{AtomicBoolean}); }
  model_ptr operator()(const CAssertIntersect&) const { return made(AtomicModel{AtomicBoolean}); }

  model_ptr operator()(const CKeyRef&) const { return typeutil::document_or_element_type(); }

  model_ptr operator()(const CTuple& tuple) const {
    TupleModel type;
    for (const tuple_field& field : tuple.fields) {
      // Fields keep the order in which they are written, and get_tuple_component returns the first
      // one whose name fits.
      type.fields.push_back({field.name, type_of(field.value)});
    }
    return made(std::move(type));
  }

  model_ptr operator()(const CTupleField& access) const {
    return get_tuple_component(access.field, type_of(access.tuple), node_.loc);
  }

 private:
  // The input of a loop, factored into the type of one item and the number of turns.
  struct iteration {
    // For an idle loop this is normalised to plain () or none, whatever form the input's type had,
    // because it becomes the type of the loop.
    model_ptr input;
    bool is_idle;  // the input is () or none
    static_type item;
    occurrence_range turns;
  };

  iteration iterate(const cexpr_ptr& expression) const {
    // Copied, not held by reference: what typed returns does not outlive the typing of the next
    // operand.
    const static_type input = typed(expression);
    const auto idle = [&](const model_ptr& type) {
      // An idle loop has no item, so its variable is given a doubtful none and the range is 0 to
      // 0.
      return iteration{type, true, bound::doubtful(typeutil::empty_choice_type()), {0, 0}};
    };
    if (schemautil::empty_type(types_, input.type)) return idle(typeutil::empty_sequence_type());
    if (schemautil::none_type(types_, input.type)) return idle(typeutil::empty_choice_type());
    // Factoring forgets positions: (integer, string*) becomes the item type integer | string with
    // a range of 1 to unbounded.
    const factored_type factored = typeutil::factor(types_, input.type);
    return {input.type, false, bound::part_of(factored.prime, input), {factored.min, factored.max}};
  }

  // A loop that never turns gives the type of its input.
  model_ptr skip(const iteration& over, const typing_env& scope, const cexpr_ptr& body) const {
    // The body is still typed, for its annotations and for the trace, but a static type error in
    // it does not fail the loop.
    trace_.add(body, infer_unreachable(scope, body));
    return over.input;
  }

  model_ptr repeated(const model_ptr& body, const iteration& over) const {
    return made(Occurrence{body, over.turns.min, over.turns.max});
  }

  template <typename Quantifier>
  model_ptr quantified(const Quantifier& quantifier) const {
    const iteration over = iterate(quantifier.input);
    if (over.is_idle) {
      return skip(over, env_.addvar(quantifier.variable, over.item), quantifier.condition);
    }
    // The declared type is checked against the item, not against the whole input, since the
    // variable stands for one item at a time.
    const typing_env scope = env_.addvar(quantifier.variable, declared(quantifier.type, over.item));
    if (!schemautil::is_bool_type(type_of(scope, quantifier.condition))) {
      fail("Predicate in quantified expression is not a boolean");
    }
    return made(AtomicModel{AtomicBoolean});
  }

  model_ptr element_constructor_type(relem_symbol name, const cexpr_ptr& content) const {
    // The element type is built first and then judged as a whole, so the check sees the content in
    // the place where it will stand.
    model_ptr element = made(LocalElement{name, std::nullopt, type_of(content)});
    if (!typeutil::is_element(types_, element)) {
      fail("Content of element " + name.string() + " contains both atomic types and nodes.");
    }
    return element;
  }

  model_ptr attribute_constructor_type(rattr_symbol name, const cexpr_ptr& content) const {
    const model_ptr type = type_of(content);
    // Simple content keeps its type: an attribute with content 1 holds xs:integer. Content made of
    // nodes alone becomes untyped atomic below, and a mixture of the two fails.
    if (typeutil::is_anysimpletype(types_, type)) return made(LocalAttribute{name, type});
    if (!typeutil::is_anynode_sequence(types_, type)) {
      fail("Content of attribute " + name.string() + " contains both atomic types and nodes");
    }
    return made(LocalAttribute{name, made(AtomicModel{AtomicUntyped})});
  }

  // The complaint is the beginning of the message; the type that was found and the expected one
  // are put after it.
  void require_string(const cexpr_ptr& operand, const std::string& complaint) const {
    const model_ptr type = type_of(operand);
    if (!schemautil::is_string_type(type)) {
      fail(complaint + text_of(type) + " instead of type xsd:string");
    }
  }

  model_ptr believed(const cexpr_ptr& operand, const model_ptr& type) const {
    // Typed for its annotations and its errors, but its type is not compared with the stated one.
    // treat and validate take the stated type on trust here, as they do their checking at run
    // time.
    typed(operand);
    return type;
  }
  static_type declared(const std::optional<datatype>& type, const static_type& value) const {
    // Fails at the location of the current node if the value does not fit the declaration. The
    // bound then combines the checked type with what is known of the value's certainty.
    const model_ptr checked = check_type_declaration(types_, node_.loc, type, value.type);
    return bound::declared(types_, type, checked, value);
  }

  // What these give is valid until the next operand is typed.
  const static_type& typed(const cexpr_ptr& operand) const { return typed(env_, operand); }
  const static_type& typed(const typing_env& scope, const cexpr_ptr& operand) const {
    return trace_.add(operand, infer(scope, operand));
  }
  // Returns the pointer by value, so its result survives the typing of further operands. Rules
  // that need two types at once rely on this.
  model_ptr type_of(const cexpr_ptr& operand) const { return typed(operand).type; }
  model_ptr type_of(const typing_env& scope, const cexpr_ptr& operand) const {
    return typed(scope, operand).type;
  }
  model_ptr made(model_desc desc) const { return fmkmodel(std::move(desc), node_.loc); }
  [[noreturn]] void fail(std::string message) const { fail_at(node_.loc, std::move(message)); }

  const typing_env& env_;
  const schema& types_;
  const cexpr& node_;
  // Written to by the rules even though they are const, since the reference and not the trace is
  // what const protects.
  typing_trace& trace_;
};

// One item put before a simplified type leaves it simplified. Knowing that keeps long lists linear.
bool is_plain_prepend(const cexpr& node, const model_ptr& type) {
  if (!node.is<CSequence>()) return false;
  // Needs the type as the CSequence rule built it, which is a SequenceModel; once simplified it
  // may be something else. Both sides were simplified when they were inferred, so a unit before a
  // non-empty rest leaves nothing to do, while a rest of () would still have to be dropped.
  const SequenceModel& sequence = *type->as<SequenceModel>();
  return schemautil::is_unit(sequence.left) && !sequence.right->is<EmptyModel>() &&
         !sequence.right->is<NoneModel>();
}

void trace(const model_ptr& type) {
  formatter::standard_output()->print("@?%a\n", with(print::print_model, type));
}

// What follows the rule stays out of the frame that a nested expression recurses through.
[[gnu::noinline]] static_type finished(const typing_env& env, const cexpr_ptr& expression,
                                       const model_ptr& type, const typing_trace& seen) {
  // Certainty is decided on the type as the rule gave it, before simplification replaces it.
  static_type result = certainty_of(env, *expression, type, seen);
  const bool debug_on = conf::settings().debug_on;
  if (debug_on) {
    formatter::standard_output()->print("@?%a", with(print::print_core_expr, expression));
    trace(result.type);
  }
  // Has to be asked before the next line changes the type. The answer also spares such a sequence
  // the search for none below, as neither of its sides can be none.
  const bool is_simplified = is_plain_prepend(*expression, result.type);
  if (!is_simplified) result.type = simplification::rec_simplify_ty(env.schemaenv(), result.type);
  if (debug_on) trace(result.type);

  if (!is_simplified && !expression->is<CError>() &&
      schemautil::none_type(env.schemaenv(), result.type)) {
    fail_at(expression->loc,
            "Expression has none type: " + bprintf(print::print_core_expr, expression));
  }
  return result;
}

static_type simplified_type(const typing_env& env, const cexpr_ptr& expression) {
  // A fresh trace for each expression: the operands fill traces of their own when they are
  // inferred.
  typing_trace seen;
  const model_ptr type = std::visit(judgement(env, *expression, seen), expression->desc);
  return finished(env, expression, type, seen);
}

// A function reads its caller's context item rather than a global one, and of a global that is
// declared twice, whichever is bound at the time of the call.
typing_env seen_from_functions(const typing_env& globals) {
  typing_env scope = globals;
  // The context item counts as seen from the start, so its first binding already makes it
  // doubtful. Any other name becomes doubtful at its second binding: a global declared once keeps
  // its certainty, and one declared twice loses it.
  std::unordered_set<uqname> seen{kvu_dot()};
  for (const auto& [name, type] : globals.varenv()) {
    if (!seen.insert(name).second)
      scope = scope.addvar(name, bound::doubtful(globals.getvar(bogus_finfo, name).type));
  }
  return scope;
}

void fctn_eval_type_cexpr(const typing_env& env, const cfunction_def& definition) {
  const auto* defined = std::get_if<CDefinedFunction>(&definition.body);
  // A function without a body in the query has nothing to check.
  if (!defined) return;
  const schema& types = env.schemaenv();
  const std::vector<declared_type>& parameters = definition.types.parameters;
  if (defined->parameters.size() != parameters.size()) {
    fail_at(definition.loc, "number of argument variables doesn't correspond to number of types");
  }

  typing_env scope = env;
  // Parameters are added from last to first; for two of them the index runs 1, 0, and for none the
  // loop does not start. Of two with the same name, the first is bound last and hides the other.
  for (std::size_t i = parameters.size(); i-- > 0;) {
    const datatype& declared = parameters[i].declared;
    // The body is checked once against the declared parameter types, without regard to any call.
    scope = scope.addvar(defined->parameters[i],
                         bound::checked(types, declared, type_of_declaration(declared)));
  }
  const model_ptr body = eval_type_cexpr(scope, defined->body);
  const model_ptr& result = definition.types.result.type;
  // The declared result only has to include the body's type; it is simplified below for the
  // message alone.
  if (!typeutil::is_subtype_of(types, body, result)) {
    fail_at(definition.loc, "checking function " + namespaces::string_of_rqname(definition.name) +
                                ": body type:\n" + text_of(body) +
                                "not subtype of function's codomain:\n" +
                                text_of(simplification::rec_simplify_ty(types, result)));
  }
}

}  // namespace

static_type infer(const typing_env& env, const cexpr_ptr& expression) {
  check_stack();
  // What stays on the way to the root when an error passes through.
  expression->annotation = typeutil::empty_choice_type();
  expression->annotation_is_certain = false;

  // Each level of a nested expression goes over the types of all the levels below it again.
  const work_budget::task work;
  static_type result = simplified_type(env, expression);
  // Comes before the annotation is written, so an expression that fails this check keeps the
  // uncertain none set above.
  work.check();
  // Inferring the same expression again overwrites what an earlier pass left, so the last
  // environment it was typed in decides.
  expression->annotation = result.type;
  expression->annotation_is_certain = result.is_certain;
  return result;
}

model_ptr eval_type_cexpr(const typing_env& env, const cexpr_ptr& expression) {
  return infer(env, expression).type;
}

typing_env type_toplevel(const typing_env& env, const core_module& module) {
  typing_env scope = env;
  for (const cvar_decl& global : module.variables) {
    // A global is typed in the scope of those before it, and so cannot refer to itself or to a
    // later one.
    scope = scope.addvar(global.name, infer(scope, global.value));
  }
  // Built once all globals are known, so a function body may use a global declared after it. The
  // caller gets the plain scope, not this more doubtful one.
  const typing_env in_functions = seen_from_functions(scope);
  for (const cfunction_def& definition : module.functions)
    fctn_eval_type_cexpr(in_functions, definition);
  return scope;
}

void eval_type_cupdate(const typing_env&, const cupdate&) {
  throw error::query(error::Prototype_Error, "Typing: Updates not supported yet");
}

model_ptr check_type(const cexpr_ptr& expression, const model_ptr& type) {
  // Empty or none is expected only from an expression that says so outright. The test looks at the
  // outermost model alone, so it relies on a type that has already been simplified.
  const bool is_suspect = (type->is<EmptyModel>() && !expression->is<CEmpty>()) ||
                          (type->is<NoneModel>() && !expression->is<CError>());
  if (!is_suspect) return type;
  // The message shows the query's own wording where an origin is known, and the core expression
  // otherwise.
  const std::string subject =
      expression->origin ? "Expression  " + bprintf(print::print_expr_body, expression->origin)
                         : "Core expression " + bprintf(print::print_core_expr, expression);
  throw error::query(error::Type_Error, expression->loc, subject + " has type " + text_of(type));
}

}  // namespace korvu::typing
