// Each expression is given the paths of the nodes that it returns and of those that it inspects.
//
// The invariant: on a document that keeps what an expression inspects, it has the effects and the
// errors that it has on the whole document, and returns the same items, less the dropped nodes.
// So whatever depends on every item of an operand adds the operand's returned paths to its own
// inspected ones. Bindings, sequences, branches and sorting into document order do not.
//
// Below a dropped node everything is dropped. A loop can therefore do without an item, if with
// that item its body is sure to do nothing but return nodes from the item's subtree.
#include "normalization/projection/path_analysis.hpp"

#include <deque>
#include <set>
#include <unordered_map>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/formatter.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"
#include "normalization/projection/function_analysis.hpp"
#include "normalization/projection/path_list.hpp"
#include "normalization/projection/path_varlists.hpp"

namespace korvu::path_analysis {
namespace {

using path_struct::imposes_subtree;

// Paths can double with each step. Beyond these bounds, their documents are loaded whole.
constexpr std::size_t most_paths_of_a_variable = 1024;
constexpr std::size_t most_steps = 128;

struct analysis {
  path_list returned;
  path_list used;
  // The variables such that, while one holds only dropped nodes, the expression...
  variable_list quiet;   // neither fails nor has an effect;
  variable_list source;  // is quiet, and also returns only dropped nodes.
};

path_list nodes_needed_by(analysis&& operand) {
  return joined(std::move(operand.returned), operand.used);
}

path_list subtrees_needed_by(analysis&& operand) {
  return joined(imposes_subtree(std::move(operand.returned)), operand.used);
}

// The items of two expressions, of which one or both are evaluated.
analysis either(analysis&& a, analysis&& b) {
  return {joined(std::move(a.returned), b.returned), joined(std::move(a.used), b.used),
          a.quiet & b.quiet, a.source & b.source};
}

// The URI that a document function is called with, if that is a literal.
std::optional<std::string> get_docid(const cexpr_list& arguments) {
  const auto* literal = arguments.size() == 1 ? arguments.front()->as<CLiteral>() : nullptr;
  if (!literal || literal->value.type() != AtomicString) return std::nullopt;
  return std::string(literal->value.get<AtomicString>());
}

// Of the declared types, only that of a document is worth knowing to hold: to be ready for its
// failure would be to keep everything.
bool may_fail_type_test(const CLet& let) {
  if (!let.type) return false;
  return !arguments_of(*let.value, namespaces::kvu_uri, "document-sax", 1) ||
         !match(
             let.type->kind, [](const one_of<DocumentKind, Node, Item> auto&) { return true; },
             [](const auto&) { return false; });
}

class analyser {
 public:
  analyser(const core_module& module, bool is_optimized)
      : module_(module), functions_(module), is_optimized_(is_optimized) {}

  projection_paths run() {
    path_list used;
    // The globals get the plain rules under both entries.
    const bool is_optimized = std::exchange(is_optimized_, false);
    for (const cvar_decl& global : module_.variables) {
      analysis value = analyse(global.value);
      bind(global.name, value.returned).is_global = true;
      used.splice(used.end(), global.name == kvu_dot() ? nodes_needed_by(std::move(value))
                                                       : std::move(value.used));
    }
    is_optimized_ = is_optimized;
    for (const ckey_def& key : module_.keys) used.splice(used.end(), needed_by_key(key));

    path_list results;
    for (const cstatement& statement : module_.statements) {
      const auto* expression = std::get_if<cexpr_ptr>(&statement.desc);
      if (!expression) fail("Analysis: Updates not supported yet");
      analysis result = analyse(*expression);
      results.splice(results.end(), imposes_subtree(std::move(result.returned)));
      used.splice(used.end(), result.used);
    }
    return path_struct::distinct(with_every_document(joined(std::move(results), used)));
  }

 private:
  struct binding {
    projection_paths paths;
    bool is_global = false;
    bool is_read = false;

    path_list read() {
      is_read = true;
      return {paths.begin(), paths.end()};
    }
  };

  // The analysis of an expression inside a binding, as seen from outside.
  struct scoped_analysis : analysis {
    bool reads_variable = false;
    bool has_variable_as_source = false;
  };

  [[noreturn]] static void fail(const std::string& message) {
    throw error::query(error::Prototype_Error, message);
  }

  analysis analyse(const cexpr_ptr& expression) {
    check_stack();
    return std::visit([&](const auto& kind) { return rule(kind, *expression); }, expression->desc);
  }

  binding& bind(const uqname& variable, const path_list& paths) {
    return variables_[variable].emplace_back(binding{bounded(paths)});
  }

  scoped_analysis within(const uqname& variable, const path_list& paths,
                         function_ref<analysis()> analyse_body) {
    const binding& bound = bind(variable, paths);
    scoped_analysis body{analyse_body()};
    body.reads_variable = bound.is_read;
    body.has_variable_as_source = body.source.contains(variable);
    body.quiet.remove(variable);
    body.source.remove(variable);
    variables_[variable].pop_back();
    return body;
  }

  scoped_analysis within(const uqname& variable, const path_list& paths, const cexpr_ptr& body) {
    return within(variable, paths, [&] { return analyse(body); });
  }

  path_list read(const uqname& variable) {
    std::deque<binding>& bindings = variables_[variable];
    if (bindings.empty())
      fail("Cannot find variable $" + namespaces::string_of_uqname(variable) +
           " during path analysis");
    return bindings.back().read();
  }

  projection_paths bounded(const path_list& paths) {
    projection_paths kept = path_struct::distinct(paths);
    const bool are_too_many = kept.size() > most_paths_of_a_variable;
    std::erase_if(kept, [&](const projection_path& path) {
      if (!are_too_many && path.steps.size() < most_steps) return false;
      whole_documents_.insert(path.document);
      return true;
    });
    return kept;
  }

  analysis rule(const CEmpty&, const cexpr&) {
    return {.quiet = variable_list::all(), .source = variable_list::all()};
  }

  analysis rule(const CLiteral&, const cexpr&) { return {.quiet = variable_list::all()}; }

  analysis rule(const CVar& variable, const cexpr&) {
    return {read(variable.name), {}, variable_list::all(), variable_list(variable.name)};
  }

  analysis rule(const CStep& step, const cexpr&) {
    analysis result{read(kvu_dot())};
    for (projection_path& path : result.returned) path.steps.push_back({step.direction, step.test});
    if (forward_axis(step.direction) && step.direction != axis::namespace_)
      result.quiet = result.source = variable_list(kvu_dot());
    return result;
  }

  template <one_of<CUnordered, CTreat> Transparent>
  analysis rule(const Transparent& wrapper, const cexpr&) {
    return analyse(wrapper.operand);
  }

  analysis rule(const CSequence& sequence, const cexpr&) {
    analysis first = analyse(sequence.first);
    return either(std::move(first), analyse(sequence.second));
  }

  analysis rule(const CIf& choice, const cexpr&) {
    analysis condition = analyse(choice.condition);
    analysis taken = analyse(choice.then_branch);
    analysis result = either(std::move(taken), analyse(choice.else_branch));
    result.quiet = result.quiet & condition.quiet;
    result.source = result.source & condition.quiet;
    result.used = joined(nodes_needed_by(std::move(condition)), result.used);
    return result;
  }

  analysis rule(const CLet& let, const cexpr&) {
    analysis value = analyse(let.value);
    scoped_analysis body = within(let.variable, value.returned, let.body);
    // A failed type test prints the value, and a step fails unless it starts from one item.
    if (may_fail_type_test(let))
      return {std::move(body.returned), joined(subtrees_needed_by(std::move(value)), body.used)};
    if (let.variable == kvu_dot())
      return {std::move(body.returned), joined(nodes_needed_by(std::move(value)), body.used)};
    // Such as the size of the context, which every path step counts.
    if (!body.reads_variable && value.quiet.is_all()) return body;

    const variable_list through = body.has_variable_as_source ? value.source : variable_list();
    return {std::move(body.returned), joined(std::move(value.used), body.used),
            through | (value.quiet & body.quiet), through | (value.quiet & body.source)};
  }

  analysis rule(const CFor& loop, const cexpr&) {
    analysis input = analyse(loop.input);
    bool reads_position = false;
    scoped_analysis body = within(loop.variable, input.returned, [&]() -> analysis {
      if (!loop.position) return analyse(loop.body);
      scoped_analysis counted = within(*loop.position, {}, loop.body);
      reads_position = counted.reads_variable;
      return counted;
    });
    // If the input has only dropped nodes, then either they are needed, and so there are none, or
    // the body does nothing with them.
    variable_list source = input.source;
    if (loop.type) {
      input.returned = imposes_subtree(std::move(input.returned));
    } else {
      source = source | (input.quiet & body.source);
      if (is_optimized_ && body.has_variable_as_source && !reads_position) input.returned.clear();
    }
    return {std::move(body.returned), joined(nodes_needed_by(std::move(input)), body.used), source,
            source};
  }

  template <one_of<CSome, CEvery> Quantifier>
  analysis rule(const Quantifier& quantifier, const cexpr&) {
    analysis input = analyse(quantifier.input);
    analysis condition = within(quantifier.variable, input.returned, quantifier.condition);
    if (quantifier.type) input.returned = imposes_subtree(std::move(input.returned));
    return {.used =
                joined(nodes_needed_by(std::move(input)), nodes_needed_by(std::move(condition)))};
  }

  analysis rule(const CTypeswitch& typeswitch, const cexpr&) {
    analysis operand = analyse(typeswitch.operand);
    analysis cases;
    for (const case_clause<cexpr_ptr>& clause : typeswitch.cases) {
      cases =
          either(std::move(cases),
                 clause.variable ? analysis(within(*clause.variable, operand.returned, clause.body))
                                 : analyse(clause.body));
    }
    return {std::move(cases.returned), joined(nodes_needed_by(std::move(operand)), cases.used)};
  }

  analysis rule(const CKeyRef& reference, const cexpr& node) {
    return {keyed_paths_[reference.key], subtrees_needed_by(analyse_children(node))};
  }

  template <one_of<CTuple, CTupleField, CSort, CForTuple> OnTuples>
  analysis rule(const OnTuples&, const cexpr&) {
    fail("Analysis: cannot handle tuples yet");
  }

  // These copy, print or convert their operands, if they have any, and return none of their nodes.
  template <one_of<CDocument, CElement, CComputedElement, CAttribute, CComputedAttribute, CText,
                   CTextLiteral, CPI, CComment, CError, CValidate, CCast, CAssertSubtype,
                   CAssertIntersect>
                Consumer>
  analysis rule(const Consumer&, const cexpr& node) {
    return {.used = subtrees_needed_by(analyse_children(node))};
  }

  analysis rule(const CCall& call, const cexpr& node) {
    analysis arguments = analyse_children(node);
    if (const function_reach* reach = functions_.reach_of(call)) {
      arguments.returned.splice(arguments.returned.end(), paths_within(*reach));
      if (reach->looks_upward) arguments.returned = path_struct::roots_of(arguments.returned);
      return opaque_call(std::move(arguments));
    }
    return built_in_call(call, std::move(arguments));
  }

  analysis built_in_call(const CCall& call, analysis arguments) {
    analysis result;
    switch (get_fun_analysis_type(call.name)) {
      case function_class::other: return opaque_call(std::move(arguments));
      case function_class::content: return {.used = subtrees_needed_by(std::move(arguments))};
      case function_class::combining:
        arguments.returned = imposes_subtree(std::move(arguments.returned));
        [[fallthrough]];
      case function_class::ordering:
        arguments.quiet = arguments.source;  // an atomic value is an error
        return arguments;
      case function_class::identity: break;
      case function_class::presence: result.quiet = arguments.quiet; break;
      case function_class::inherited:
        result.used = path_struct::ancestor_attributes_of(arguments.returned);
        break;
      case function_class::root: result.returned = path_struct::roots_of(arguments.returned); break;
      case function_class::opens_stream:
      case function_class::opens_tree:
        return {open_document(call), subtrees_needed_by(std::move(arguments))};
    }
    result.used = joined(nodes_needed_by(std::move(arguments)), result.used);
    return result;
  }

  // The returned paths stand for any nodes of the subtrees, all of which are kept.
  static analysis opaque_call(analysis inputs) {
    path_list subtrees = imposes_subtree(inputs.returned);
    return {std::move(subtrees), subtrees_needed_by(std::move(inputs))};
  }

  analysis analyse_children(const cexpr& node) {
    analysis all{.quiet = variable_list::all(), .source = variable_list::all()};
    for_each_child(node, [&](const cexpr_ptr& child, const child_scope&) {
      all = either(std::move(all), analyse(child));
    });
    return all;
  }

  // The nodes that a defined function gets other than through its parameters.
  path_list paths_within(const function_reach& reach) {
    path_list paths;
    for (const uqname& variable : reach.free_variables) {
      std::deque<binding>& bindings = variables_[variable];
      for (auto each = bindings.begin(); each != bindings.end() && each->is_global; ++each)
        paths.splice(paths.end(), each->read());
      if (!bindings.empty()) paths.splice(paths.end(), bindings.back().read());
    }
    for (const CCall* call : reach.document_calls) paths.splice(paths.end(), open_document(*call));
    if (reach.uses_keys) {
      for (const auto& key : keyed_paths_) paths.splice(paths.end(), path_list(key.second));
    }
    return paths;
  }

  path_list needed_by_key(const ckey_def& key) {
    analysis nodes = analyse(key.nodes);
    path_list& keyed = keyed_paths_[key.name];
    keyed.splice(keyed.end(), path_list(nodes.returned));
    analysis value = within(kvu_dot(), nodes.returned, key.value);
    return joined(nodes_needed_by(std::move(nodes)), subtrees_needed_by(std::move(value)));
  }

  // The document functions share one document for each URI, so a document that another call may
  // open too must not be pruned.
  path_list open_document(const CCall& call) {
    const std::optional<std::string> uri = get_docid(call.arguments);
    if (!uri) {
      opens_unknown_document_ = true;
      return {};
    }
    const bool is_stream = get_fun_analysis_type(call.name) == function_class::opens_stream;
    (is_stream ? streamed_documents_ : whole_documents_).insert(*uri);
    return is_stream ? path_list{{*uri}} : path_list();
  }

  path_list with_every_document(path_list paths) const {
    std::set<std::string_view> mentioned;
    for (const projection_path& path : paths) mentioned.insert(path.document);
    for (const std::string& uri : streamed_documents_) {
      const bool is_whole = opens_unknown_document_ || whole_documents_.contains(uri);
      if (is_whole || !mentioned.contains(uri)) paths.push_back({uri, {}, !is_whole});
    }
    return paths;
  }

  const core_module& module_;
  defined_functions functions_;
  bool is_optimized_;

  std::unordered_map<uqname, std::deque<binding>> variables_;  // the innermost binding last
  std::map<std::string, path_list> keyed_paths_;               // by the name of the key
  std::set<std::string> streamed_documents_;
  std::set<std::string> whole_documents_;
  bool opens_unknown_document_ = false;
};

}  // namespace

projection_paths query_path_analysis(const core_module& module) {
  return analyser(module, false).run();
}

projection_paths query_path_analysis_optim(const core_module& module) {
  return analyser(module, true).run();
}

void print_full_analysis(formatter& out, std::span<const projection_path> paths) {
  constexpr std::string_view rule = "-------------------------------------\n";
  out.print("%sPATHS\n", rule);
  path_struct::print_path_sequence(out, paths);
  out.print("%s@?", rule);
}

}  // namespace korvu::path_analysis
