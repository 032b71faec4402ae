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
  if (const auto* choice = type->as<ChoiceModel>()) {
    return fmkmodel(ChoiceModel{get_tuple_component(field, choice->left, location),
                                get_tuple_component(field, choice->right, location)},
                    location);
  }
  const auto* tuple = type->as<TupleModel>();
  if (!tuple) fail_at(location, "Accessing tuple component over a type which is not a tuple");
  if (tuple->fields.empty()) return typeutil::empty_sequence_type();
  for (const tuple_field_model& candidate : tuple->fields) {
    if (candidate.name == field) return candidate.type;
  }
  fail_at(location,
          "Tuple component " + namespaces::string_of_uqname(field) + " not found in tuple");
}

// The rules. Each gives the type of `node`, not yet simplified.
class judgement {
 public:
  judgement(const typing_env& env, const cexpr& node)
      : env_(env), types_(env.schemaenv()), node_(node) {}

  static_type operator()(const CEmpty&) const { return certain(EmptyModel{}); }
  static_type operator()(const CVar& variable) const {
    return env_.getvar(node_.loc, variable.name);
  }
  static_type operator()(const CLiteral& literal) const {
    return certain(AtomicModel{literal.value.type()});
  }

  static_type operator()(const CSequence& sequence) const {
    const static_type second = infer(env_, sequence.second);
    const static_type first = infer(env_, sequence.first);
    return {made(SequenceModel{first.type, second.type}), first.is_certain && second.is_certain};
  }

  static_type operator()(const CIf& choice) const {
    if (!schemautil::is_bool_type(type_of(choice.condition))) {
      fail("Predicate in 'if' expression is not a boolean");
    }
    const static_type otherwise = infer(env_, choice.else_branch);
    const static_type then = infer(env_, choice.then_branch);
    return {made(ChoiceModel{then.type, otherwise.type}), then.is_certain && otherwise.is_certain};
  }

  static_type operator()(const CLet& let) const {
    return infer(env_.addvar(let.variable, declared(let.type, infer(env_, let.value))), let.body);
  }

  static_type operator()(const CTypeswitch&) const { return typeswitch_type(env_, node_); }

  static_type operator()(const CFor& loop) const {
    const typing_env counted =
        loop.position ? env_.addvar(*loop.position, {typeutil::integer_type(), true}) : env_;
    const auto scope = [&](const static_type& item) {
      return loop.position == loop.variable ? counted : counted.addvar(loop.variable, item);
    };
    const iteration over = iterate(loop.input);
    if (over.is_idle) return over.skip(scope(over.item), loop.body);
    return repeated(infer(scope(declared(loop.type, over.item)), loop.body), over);
  }

  static_type operator()(const CForTuple& loop) const {
    const iteration over = iterate(loop.input);
    const typing_env scope = env_.addvar(loop.variable, over.item);
    return over.is_idle ? over.skip(scope, loop.body) : repeated(infer(scope, loop.body), over);
  }

  static_type operator()(const CSort& sort) const {
    iteration over = iterate(sort.input);
    over.item.type = simplification::rec_simplify_ty(types_, over.item.type);
    const typing_env scope = env_.addvar(sort.variable, over.item);
    if (over.is_idle) return over.skip(scope, sort.key);
    if (!typeutil::is_sorttype(types_, infer(scope, sort.key).type)) {
      fail("'sortby' ordering expression should be an optional item");
    }
    return repeated(over.item, over);
  }

  static_type operator()(const CUnordered& unordered) const {
    const iteration over = iterate(unordered.operand);
    return over.is_idle ? over.input : repeated(over.item, over);
  }

  static_type operator()(const CSome& some) const { return quantified(some); }
  static_type operator()(const CEvery& every) const { return quantified(every); }

  static_type operator()(const CCall& call) const {
    std::vector<static_type> arguments;
    arguments.reserve(call.arguments.size());
    for (const cexpr_ptr& argument : call.arguments) arguments.push_back(infer(env_, argument));
    return eval_type_fctn_appl(env_, node_.loc, call.name, arguments);
  }

  static_type operator()(const CStep& step) const {
    const model_ptr& context = env_.getvar(node_.loc, kvu_dot()).type;
    const model_ptr reached = tpath::eval_axis_type(env_, step.direction, context);
    const model_ptr type = tpath::eval_node_test_type(env_, step.direction, step.test, reached);
    // A step's type comes from the content of the context's type, which is never certain.
    return {type, tpath::allows_every_match(types_, step.test, type)};
  }

  static_type operator()(const CDocument& document) const {
    return certain(DocumentModel{type_of(document.content)});
  }
  static_type operator()(const CElement& element) const {
    return element_constructor_type(element.name, element.content);
  }
  static_type operator()(const CComputedElement& element) const {
    require_string(element.name, "Computed element constructor name of type ");
    return element_constructor_type(wildcard_relem_symbol, element.content);
  }
  static_type operator()(const CAttribute& attribute) const {
    return attribute_constructor_type(attribute.name, attribute.content);
  }
  static_type operator()(const CComputedAttribute& attribute) const {
    require_string(attribute.name, "Computed attribute constructor name of type ");
    return attribute_constructor_type(wildcard_rattr_symbol, attribute.content);
  }
  static_type operator()(const CText& text) const {
    require_string(text.content, "Computed text node contains expression of type ");
    return certain(TextModel{});
  }
  static_type operator()(const CTextLiteral& literal) const {
    return literal.text.empty() ? overlooked() : certain(TextModel{});
  }
  static_type operator()(const CPI&) const { return overlooked(); }
  static_type operator()(const CComment&) const { return overlooked(); }

  static_type operator()(const CError& call) const {
    if (!typeutil::is_subtype_of(types_, type_of(call.operand),
                                 typeutil::anyitem_optional_type())) {
      fail("fn:error function expects item?");
    }
    return certain(NoneModel{});
  }

  static_type operator()(const CTreat& treat) const { return believed(treat.operand, treat.type); }
  static_type operator()(const CValidate& validate) const {
    return believed(validate.operand, validate.type);
  }

  static_type operator()(const CCast& cast) const {
    const static_type operand = infer(env_, cast.operand);
    if (!typeutil::is_anyatomic_optional(types_, operand.type)) {
      fail("Content of cast expression not an atomic type or empty sequence");
    }
    // The cast of nothing is nothing, whatever the target.
    const bool has_operand = operand.is_one_atomic_value ||
                             (operand.is_certain && typeutil::is_anyatomic(types_, operand.type));
    return {cast.type, has_operand || typeutil::factor(types_, cast.type).min == 0};
  }

  static_type operator()(const CAssertSubtype&) const {
    return certain(AtomicModel{AtomicBoolean});
  }
  static_type operator()(const CAssertIntersect&) const {
    return certain(AtomicModel{AtomicBoolean});
  }

  // A key may as well hold attributes or atomic values.
  static_type operator()(const CKeyRef&) const {
    return {typeutil::document_or_element_type(), false};
  }

  static_type operator()(const CTuple& tuple) const {
    TupleModel type;
    bool is_certain = !tuple.fields.empty();  // an empty tuple is dropped from its stream
    for (const tuple_field& field : tuple.fields) {
      const static_type value = infer(env_, field.value);
      type.fields.push_back({field.name, value.type});
      is_certain &= value.is_certain;
    }
    return {made(std::move(type)), is_certain};
  }

  static_type operator()(const CTupleField& access) const {
    const static_type tuple = infer(env_, access.tuple);
    return {get_tuple_component(access.field, tuple.type, node_.loc), tuple.is_certain};
  }

 private:
  // The input of a loop, factored into the type of one item and the number of turns.
  struct iteration {
    static_type input;
    bool is_idle;  // the input is () or none
    static_type item;
    occurrence_range turns;

    static_type skip(const typing_env& scope, const cexpr_ptr& body) const {
      infer_unreachable(scope, body);
      return input;
    }
  };

  iteration iterate(const cexpr_ptr& expression) const {
    const static_type input = infer(env_, expression);
    const auto idle = [&](const model_ptr& type) {
      return iteration{
          {type, input.is_certain}, true, {typeutil::empty_choice_type(), false}, {0, 0}};
    };
    if (schemautil::empty_type(types_, input.type)) return idle(typeutil::empty_sequence_type());
    if (schemautil::none_type(types_, input.type)) return idle(typeutil::empty_choice_type());
    const factored_type factored = typeutil::factor(types_, input.type);
    return {input, false, {factored.prime, input.is_certain}, {factored.min, factored.max}};
  }

  // An uncertain number of turns does no harm to a type that allows any number of items.
  static_type repeated(const static_type& body, const iteration& over) const {
    const model_ptr type = made(Occurrence{body.type, over.turns.min, over.turns.max});
    if (!body.is_certain || over.input.is_certain) return {type, body.is_certain};
    return {type, commontype::includes(types_, type,
                                       made(Occurrence{body.type, 0, occurrence::unbounded}))};
  }

  template <typename Quantifier>
  static_type quantified(const Quantifier& quantifier) const {
    const iteration over = iterate(quantifier.input);
    if (over.is_idle) {
      return {over.skip(env_.addvar(quantifier.variable, over.item), quantifier.condition).type,
              false};
    }
    const typing_env scope = env_.addvar(quantifier.variable, declared(quantifier.type, over.item));
    if (!schemautil::is_bool_type(infer(scope, quantifier.condition).type)) {
      fail("Predicate in quantified expression is not a boolean");
    }
    return certain(AtomicModel{AtomicBoolean});
  }

  static_type element_constructor_type(relem_symbol name, const cexpr_ptr& content) const {
    static_type element = certain(LocalElement{name, std::nullopt, type_of(content)});
    if (!typeutil::is_element(types_, element.type)) {
      fail("Content of element " + name.string() + " contains both atomic types and nodes.");
    }
    return element;
  }

  static_type attribute_constructor_type(rattr_symbol name, const cexpr_ptr& content) const {
    const model_ptr type = type_of(content);
    if (typeutil::is_anysimpletype(types_, type)) return certain(LocalAttribute{name, type});
    if (!typeutil::is_anynode_sequence(types_, type)) {
      fail("Content of attribute " + name.string() + " contains both atomic types and nodes");
    }
    return certain(LocalAttribute{name, made(AtomicModel{AtomicUntyped})});
  }

  void require_string(const cexpr_ptr& operand, const std::string& complaint) const {
    const model_ptr type = type_of(operand);
    if (!schemautil::is_string_type(type)) {
      fail(complaint + text_of(type) + " instead of type xsd:string");
    }
  }

  static_type believed(const cexpr_ptr& operand, const model_ptr& type) const {
    infer(env_, operand);
    return {type, true};
  }
  static_type declared(const std::optional<datatype>& type, static_type inferred) const {
    return check_type_declaration(types_, node_.loc, type, std::move(inferred));
  }

  model_ptr type_of(const cexpr_ptr& operand) const { return infer(env_, operand).type; }
  model_ptr made(model_desc desc) const { return fmkmodel(std::move(desc), node_.loc); }
  static_type certain(model_desc desc) const { return {made(std::move(desc)), true}; }
  // A node that no type stands for.
  static_type overlooked() const { return {made(EmptyModel{}), false}; }
  [[noreturn]] void fail(std::string message) const { fail_at(node_.loc, std::move(message)); }

  const typing_env& env_;
  const schema& types_;
  const cexpr& node_;
};

// One item put before a simplified type leaves it simplified. Knowing that keeps long lists linear.
bool is_plain_prepend(const cexpr& node, const model_ptr& type) {
  if (!node.is<CSequence>()) return false;
  const SequenceModel& sequence = *type->as<SequenceModel>();
  return schemautil::is_unit(sequence.left) && !sequence.right->is<EmptyModel>() &&
         !sequence.right->is<NoneModel>();
}

void trace(const model_ptr& type) {
  formatter::standard_output()->print("@?%a\n", with(print::print_model, type));
}

static_type simplified_type(const typing_env& env, const cexpr_ptr& expression) {
  static_type result = std::visit(judgement(env, *expression), expression->desc);
  const bool debug_on = conf::settings().debug_on;
  if (debug_on) {
    formatter::standard_output()->print("@?%a", with(print::print_core_expr, expression));
    trace(result.type);
  }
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

// A function reads its caller's context item rather than a global one, and of a global that is
// declared twice, whichever is bound at the time of the call.
typing_env seen_from_functions(const typing_env& globals) {
  typing_env scope = globals;
  std::unordered_set<uqname> seen{kvu_dot()};
  for (const auto& [name, type] : globals.varenv()) {
    if (!seen.insert(name).second)
      scope = scope.addvar(name, {globals.getvar(bogus_finfo, name).type, false});
  }
  return scope;
}

void fctn_eval_type_cexpr(const typing_env& env, const cfunction_def& definition) {
  const auto* defined = std::get_if<CDefinedFunction>(&definition.body);
  if (!defined) return;
  const schema& types = env.schemaenv();
  const std::vector<declared_type>& parameters = definition.types.parameters;
  if (defined->parameters.size() != parameters.size()) {
    fail_at(definition.loc, "number of argument variables doesn't correspond to number of types");
  }

  typing_env scope = env;
  for (std::size_t i = parameters.size(); i-- > 0;) {
    scope =
        scope.addvar(defined->parameters[i], type_of_declaration(types, parameters[i].declared));
  }
  const model_ptr body = eval_type_cexpr(scope, defined->body);
  const model_ptr& result = definition.types.result.type;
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
  work.check();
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
    scope = scope.addvar(global.name, infer(scope, global.value));
  }
  const typing_env in_functions = seen_from_functions(scope);
  for (const cfunction_def& definition : module.functions)
    fctn_eval_type_cexpr(in_functions, definition);
  return scope;
}

void eval_type_cupdate(const typing_env&, const cupdate&) {
  throw error::query(error::Prototype_Error, "Typing: Updates not supported yet");
}

model_ptr check_type(const cexpr_ptr& expression, const model_ptr& type) {
  const bool is_suspect = (type->is<EmptyModel>() && !expression->is<CEmpty>()) ||
                          (type->is<NoneModel>() && !expression->is<CError>());
  if (!is_suspect) return type;
  const std::string subject =
      expression->origin ? "Expression  " + bprintf(print::print_expr_body, expression->origin)
                         : "Core expression " + bprintf(print::print_core_expr, expression);
  throw error::query(error::Type_Error, expression->loc, subject + " has type " + text_of(type));
}

}  // namespace korvu::typing
