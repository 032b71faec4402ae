/*
 * Takes one query file from its text to printed results. eval_query_file loads and normalises the
 * file, registers projection paths, builds one environment from the prolog, and then runs the
 * statements in order. Each statement goes to the step for its kind, which prints the surface and
 * normalised forms and then types, optimises and evaluates as the settings ask. A stage hands its
 * form to a section, and the section decides whether anything is printed.
 */
#include "toplevel/pipeline.hpp"

#include "datamodel/serialization.hpp"
#include "datamodel/store.hpp"
#include "evaluation/xaeval.hpp"
#include "foundations/error.hpp"
#include "foundations/memos.hpp"
#include "foundations/monitor.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_core.hpp"
#include "foundations/syntax/print_surface.hpp"
#include "foundations/syntax/print_types.hpp"
#include "normalization/projection/path_analysis.hpp"
#include "parsing/query/parseutil.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/pipeline_settings.hpp"
#include "toplevel/query_env.hpp"
#include "toplevel/sections.hpp"
#include "types/typing/typing.hpp"

namespace korvu::toputils {
namespace {

using monitor::wrap_monitor;

void setup(int margin, int max_indent) {
  formatter::standard_output()->set_margin(margin);
  formatter::standard_output()->set_max_indent(max_indent);
}

// May run twice for one module, with a different analysis each time; the paths of both runs are
// then added to the store.
void project(const core_module& module, projection_paths (*analyse)(const core_module&)) {
  wrap_monitor({phase_kind::analysis}, [&] {
    projection_paths paths = analyse(module);
    if (conf::settings().print_projection_on) {
      path_analysis::print_full_analysis(*conf::settings().projection_formatter, paths);
    }
    // Moving the paths away has to come last, since the printing above still reads them.
    store::add_projections(std::move(paths));
  });
}

void print_query_env(formatter& out, const core_module& module) {
  out.print("Complete Environment:\n---------------------\n%s", section_separator);
  out.print("Function definitions:\n---------------------\n@?");
  for (const cfunction_def& function : module.functions) {
    out.print("%a@?", with(print::print_cfunction_def, function));
  }
  out.print("Global variables:\n-----------------\n@?");
  for (const cvar_decl& variable : module.variables) {
    out.print("%a@?", with(print::print_cvar_decl, variable));
  }
  out.print("%s\n@?", section_separator);
}

template <typename Tree>
void print_surface_form(const section& surface, void (*print_body)(formatter&, const Tree&),
                        const Tree& origin, const std::string& noun) {
  // The origin is looked at only when the surface form is wanted, so a statement without one fails
  // only while print_expr_on is set.
  if (!conf::settings().print_expr_on) return;
  if (!origin) throw error::query(error::Internal_Error, "Could not find original " + noun);
  if (const auto& pretty = settings().pretty_formatter) {
    // The semicolon ends the statement, which keeps it apart from the next one in the pretty file.
    pretty->print("%a;@\n@\n", with(print_body, origin));
  }
  surface.print(with(print_body, origin));
}

// The expression is taken by value because optimisation replaces it: evaluation gets the optimised
// form if that stage is on, and the normalised one otherwise.
void loop_step_cexpr(const query_env& env, cexpr_ptr expression) {
  const conf::global_settings& now = conf::settings();
  const statement_sections& sections = expression_sections;
  print_surface_form(sections.surface, print::print_expr_body, expression->origin, "expression");
  sections.normalized.print(with(print::print_core_expr, expression));
  if (now.static_typing_on) {
    const model_ptr type = wrap_monitor(
        {phase_kind::typing}, [&] { return typing::eval_type_cexpr(env.types, expression); });
    sections.type.print(with(print::print_result_type, type));
  }
  // Stands outside the test for static typing, so this section can be printed even when no type
  // was computed.
  sections.typed.print(with(print::print_core_expr, expression));
  if (now.optimization_on) {
    expression = wrap_monitor({phase_kind::optimization},
                              [&] { return env.rewriter.main_simplify(env.types, expression); });
    sections.optimized.print(with(print::print_core_expr, expression));
  }
  if (now.evaluation_on) {
    const sequence result = wrap_monitor({phase_kind::evaluation}, [&] {
      return xaeval::eval_cexpr(env.types, env.bindings, env.namespaces, expression,
                                settings().links);
    });
    // The result is serialised inside the callback. With print_xml_on off the expression is still
    // evaluated, but the serialization phase does not take place.
    sections.result.print([&](formatter& out) {
      wrap_monitor({phase_kind::serialization}, [&] { datamodel::fserialize_result(out, result); });
    });
  }
}

void print_core_update(formatter& out, const cupdate& update) {
  out.print("%a@.", with(print::print_cupdate, update));
}

void loop_step_cupdate(const query_env& env, cupdate update) {
  const conf::global_settings& now = conf::settings();
  const statement_sections& sections = update_sections;
  print_surface_form(sections.surface, print::print_update_body, update.origin, "update");
  sections.normalized.print(with(print_core_update, update));
  // Updates are typed only for the errors and effects of typing. No type comes back, so their type
  // section is not printed.
  if (now.static_typing_on) {
    wrap_monitor({phase_kind::typing}, [&] { typing::eval_type_cupdate(env.types, update); });
  }
  sections.typed.print(with(print_core_update, update));
  if (now.optimization_on) {
    // Unlike expressions, updates are simplified without the environment's rewriter and without
    // its types.
    update = wrap_monitor({phase_kind::optimization},
                          [&] { return optimizer::main_update_simplify(update); });
    sections.optimized.print(with(print_core_update, update));
  }
  if (now.evaluation_on) {
    wrap_monitor({phase_kind::evaluation}, [&] {
      xaeval::eval_cupdate(env.types, env.bindings, env.namespaces, update, settings().links);
    });
    // Nothing is serialised for an update. In verbose mode the empty content still leaves the
    // header, which says that the update is done, and the separator.
    sections.result.print([](formatter&) {});
  }
}

}  // namespace

void eval_query_file(const std::string& file_name) {
  setup(80, 70);
  // Typing and projection come before the linked runs, which set the rule again for themselves.
  const memo_answers memos(settings().links.remember);
  // Without normalization there is no module to work on, so the file is parsed, which still brings
  // out its errors, and the later stages are skipped whatever their settings.
  if (!conf::settings().normalization_on) {
    parseutil::parseFXQuery(file_name);
    return;
  }
  const auto [written, query] = load_query_file(file_name);
  if (const auto& pretty = settings().pretty_formatter; pretty && conf::settings().print_expr_on) {
    // Writes the prolog ahead of the statements, which loop_step_cexpr and loop_step_cupdate
    // append one by one.
    pretty->print("%a@?", with(print::print_prolog, written));
  }
  // Paths must be in the store before init_query_env, because that call already evaluates the
  // prolog.
  if (conf::settings().projection_on) project(query.module, path_analysis::query_path_analysis);
  if (conf::settings().optimized_projection_on) {
    project(query.module, path_analysis::query_path_analysis_optim);
  }
  // Built once and passed on as const, so all statements of the file start from the same
  // environment.
  const query_env env = init_query_env(query.types, query.namespaces, query.module);
  if (conf::settings().debug_on) print_query_env(*formatter::standard_output(), query.module);
  for (const cstatement& statement : query.module.statements) {
    match(
        statement.desc, [&](const cexpr_ptr& expression) { loop_step_cexpr(env, expression); },
        [&](const cupdate& update) { loop_step_cupdate(env, update); });
  }
}

}  // namespace korvu::toputils
