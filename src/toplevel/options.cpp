/*
 * Reads the command line against one table of options and writes what it finds into the global
 * settings, the pipeline settings and the caller's invocation. process_args looks each word up,
 * and apply carries out the action that the table entry holds. Options that name a file go through
 * open_output, which gives each file one channel and each option its own formatter on it. Since a
 * later option may replace an earlier output, the files are sorted out only after the last word,
 * by asking which channels the settings still reach.
 */
#include "toplevel/options.hpp"

#include <algorithm>
#include <variant>

#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/values/any_uri.hpp"
#include "toplevel/pipeline_settings.hpp"

namespace korvu::xmlquery {
namespace {

using setting = conf::global_settings;

// What an option does. Only a flag and a command take no argument.
struct flag {
  bool setting::*target;
};
// Kept apart from flag, although both hold the same kind of pointer, because the type alone
// decides whether the next word is consumed as an argument.
struct on_off {
  bool setting::*target;
};
struct output_option {
  std::shared_ptr<formatter> setting::*target;
};
using command = void (*)(invocation& run);
using handler = void (*)(invocation& run, const std::string& argument);

struct option {
  std::string_view name;
  // The signature of a function in the table picks its alternative: print_version takes only the
  // run and becomes a command, while set_dynamic also takes a string and becomes a handler, which
  // consumes a word.
  std::variant<flag, on_off, output_option, command, handler> action;
  std::string_view help;

  bool takes_argument() const {
    return !std::holds_alternative<flag>(action) && !std::holds_alternative<command>(action);
  }
};

// The match is exact, so "On", "1" and an empty word all throw.
bool bool_of_onoff(const std::string& text) {
  if (text == "on" || text == "off") return text == "on";
  throw error::query(error::Unknown_Error, "Expected: 'on' or 'off'.  Found: " + text);
}

// Options that name one file write through one channel, so their texts follow each other there.
std::shared_ptr<formatter> open_output(invocation& run, const std::string& file_name) {
  // Files are compared by identity and not by spelling, so two names of one file do not get two
  // channels whose texts would overwrite each other.
  const std::string identity = output_channel::identity_of(file_name);
  auto file = std::ranges::find(run.output_files, identity, &output_file::identity);
  if (file == run.output_files.end()) {
    // insert returns an iterator to the new entry. The old one is no longer valid once the vector
    // has grown, and the channel is read through it below.
    file = run.output_files.insert(file, {identity, output_channel::deferred(file_name)});
  }
  // A new formatter is made even when the channel is an old one. After "-output-xml a -output-type
  // a" there are two formatters but a single entry in output_files.
  return run.output_formatters.emplace_back(std::make_shared<formatter>(file->channel));
}

void print_version(invocation& run) {
  formatter& out = *formatter::standard_output();
  out.print("\n  This is the %s XQuery 1.0 and XPath 2.0 interpretor, version %s\n",
            conf::system_name, conf::system_version);
  out.print("  %s\n\n", conf::system_notice);
  out.print("  Status of this release is: %s\n", conf::system_status);
  out.print("  Korvu library directory: %s\n\n", conf::library_directory());
  // Ends the loop in process_args, so words after -version are not read.
  run.early_exit = success;
}

void set_context_file(invocation&, const std::string& file_name) {
  toputils::settings().context_file = file_name;
}

void set_dynamic(invocation&, const std::string& text) {
  // The text is converted before either setting is assigned, so a bad word changes neither. Order
  // on the command line matters: "-dynamic on -print-xml off" evaluates without printing, whereas
  // the reverse order prints again.
  conf::settings().evaluation_on = conf::settings().print_xml_on = bool_of_onoff(text);
}

void open_pretty_output(invocation& run, const std::string& stem) {
  // The pipeline writes the pretty file only while this setting is on, so a later "-print-expr
  // off" silences that file as well.
  conf::settings().print_expr_on = true;
  // The argument is a stem and not the whole name: "q" leads to the file "q_pretty.xq".
  toputils::settings().pretty_formatter = open_output(run, stem + "_pretty.xq");
}

void open_shared_output(invocation& run, const std::string& file_name) {
  const std::shared_ptr<formatter> shared = open_output(run, file_name);
  // These six outputs share one formatter, so their sections follow each other in the order of
  // printing. The projection, projected file, monitor and pretty outputs keep their own. A later
  // "-output-type t" takes just the types out of the shared file.
  for (const auto output : {&setting::xml_formatter, &setting::type_formatter,
                            &setting::expr_formatter, &setting::normalized_expr_formatter,
                            &setting::typed_expr_formatter, &setting::optimized_expr_formatter}) {
    conf::settings().*output = shared;
  }
}

void set_base_uri(invocation&, const std::string& uri) { any_uri::set_base_uri(uri); }

// The table drives parsing, the help text and is_written. An output added as an output_option is
// therefore found by the clean-up without further work, while one set by a handler in other
// settings, like the pretty formatter, has to be named in is_written. Names include the dash,
// since whole words are compared with them.
constexpr option options[] = {
    {"-version", print_version, " Prints the Korvu version"},
    {"-context", set_context_file, " Load static context from file"},
    {"-xquery-whitespace", flag{&setting::xquery_whitespace_on},
     " Preserves whitespace in XQuery expressions"},
    {"-xml-whitespace", flag{&setting::xml_whitespace_on},
     " Preserves whitespace in XML documents"},
    {"-pic", flag{&setting::pi_and_comments_on}, " Preserves PI's and comments\n"},
    {"-normalize", on_off{&setting::normalization_on}, " Normalization phase"},
    {"-static", on_off{&setting::static_typing_on}, " Static analysis phase"},
    {"-optim", on_off{&setting::optimization_on}, " Optimization phase (use with -static on)"},
    {"-dynamic", set_dynamic, " Evaluation phase\n"},
    {"-print-xml", on_off{&setting::print_xml_on}, " Print XML result"},
    {"-output-xml", output_option{&setting::xml_formatter}, " Output XML to result file"},
    {"-print-type", on_off{&setting::print_type_on}, " Print type of expression"},
    {"-output-type", output_option{&setting::type_formatter}, " Output type to file.\n"},
    {"-print-expr", on_off{&setting::print_expr_on}, " Print input expression"},
    {"-output-expr", output_option{&setting::expr_formatter}, " Output expr to file.\n"},
    {"-print-normalized-expr", on_off{&setting::print_normalized_expr_on},
     " Print normalized expression"},
    {"-output-normalized-expr", output_option{&setting::normalized_expr_formatter},
     " Output normalized expression to file.\n"},
    {"-print-typed-expr", on_off{&setting::print_typed_expr_on}, " Print typed expression"},
    {"-output-typed-expr", output_option{&setting::typed_expr_formatter},
     " Output typed expression to file.\n"},
    {"-print-optimized-expr", on_off{&setting::print_optimized_expr_on},
     " Print optimized expression"},
    {"-output-optimized-expr", output_option{&setting::optimized_expr_formatter},
     " Output optimized expression to file.\n"},
    {"-print-type-annotations", on_off{&setting::print_type_annotations_on},
     " Print type annotations of expressions"},
    {"-pretty-print", open_pretty_output,
     " Pretty printing the query to file 'filename_pretty.xq' (implies -print-expr on)\n"},
    {"-output-all", open_shared_output, " Output everything to file."},
    {"-serialize-wf", flag{&setting::serialize_wf_on}, " Serialize well-formed XML"},
    {"-debug", flag{&setting::debug_on}, " Emit debugging"},
    {"-verbose", on_off{&setting::verbose_on}, " Emit descriptive headers in output"},
    {"-projection", on_off{&setting::projection_on}, " Projection of documents"},
    {"-optimized-projection", on_off{&setting::optimized_projection_on},
     " Optimized projection of documents"},
    {"-print-projection", on_off{&setting::print_projection_on}, " Prints the projection paths"},
    {"-output-projection", output_option{&setting::projection_formatter},
     " Output the projections paths to a file.\n"},
    {"-print-projected-file", on_off{&setting::print_projected_file_on},
     " Prints back the input document after projection"},
    {"-output-projected-file", output_option{&setting::projected_file_formatter},
     " Output the input document after projection into file.\n"},
    {"-monitor", on_off{&setting::monitor_on}, " Monitors memory and CPU consumption"},
    {"-output-monitor", output_option{&setting::monitor_formatter},
     " Output monitor actibity to file"},
    {"-blocking", on_off{&setting::blocking_on}, " Stops at the first error"},
    {"-base-uri", set_base_uri, " Sets the default base URI in the static context"},
};

constexpr std::string_view synopsis =
    " [-version] [-context file] [-pic] [-xquery-whitespace] [-xml-whitespace]\n"
    "  [-normalize on/off] [-static on/off] [-optim on/off] [-dynamic on/off]\n"
    "  [-print-xml on/off] [-output-xml filename]  \n"
    "  [-print-type on/off] [-output-type filename]  \n"
    "  [-print-expr on/off] [-output-expr filename]\n"
    "  [-print-normalized-expr on/off] [-output-normalized-expr filename]  \n"
    "  [-print-typed-expr on/off] [-output-typed-expr filename] \n"
    "  [-print-optimized-expr on/off] [-output-optimized-expr filename] \n"
    "  [-pretty-print filename] [-print-type-annotations on/off] \n"
    "  [-output-all filename] [-serialize-wf] [-debug] [-verbose] \n"
    "  [-projection on/off] [-optimized-projection on/off]\n"
    "  [-print-projection on/off] [-output-projection filename]\n"
    "  [-print-projected-file on/off] [-output-projected-file filename]\n"
    "  [-monitor on/off]  [-output-monitor filename]\n"
    "  [-blocking on/off]\n"
    "  [-base-uri URI]\n"
    "  filename(s)";

void print_usage(std::string_view program) {
  formatter& out = *formatter::standard_error();
  out.print("Usage: %s%s\n", program, synopsis);
  for (const option& each : options) out.print("  %s %s\n", each.name, each.help);
  out.print("  -help  display this list of options\n  --help display this list of options\n@?");
}

// Only records the refusal; the loop in process_args stops because early_exit is set, and the
// caller reads the status from there.
void reject(invocation& run, std::string_view program, const std::string& complaint) {
  formatter::standard_error()->print("%s: %s.\n", program, complaint);
  print_usage(program);
  run.early_exit = misuse;
}

// The argument is empty for flags and commands, which ignore it. An on_off or output_option
// assigns its setting only after the conversion or the opening has succeeded, so an exception
// leaves the old value in place.
void apply(const option& chosen, invocation& run, const std::string& argument) {
  setting& now = conf::settings();
  match(
      chosen.action, [&](flag action) { now.*action.target = true; },
      [&](on_off action) { now.*action.target = bool_of_onoff(argument); },
      [&](output_option action) { now.*action.target = open_output(run, argument); },
      [&](command action) { action(run); }, [&](handler action) { action(run, argument); });
}

bool writes_to(const std::shared_ptr<formatter>& output, const output_channel& channel) {
  // Compares the addresses of the channels, because several formatters may write to one. An output
  // that is not set writes to none.
  return output && &output->channel() == &channel;
}

// Whether an output still writes to the channel, which a later option may have taken from it.
bool is_written(const output_channel& channel) {
  // The pretty formatter lives in the pipeline settings and not in the table, so the search below
  // would miss it.
  if (writes_to(toputils::settings().pretty_formatter, channel)) return true;
  return std::ranges::any_of(options, [&](const option& each) {
    const auto* output = std::get_if<output_option>(&each.action);
    return output && writes_to(conf::settings().*output->target, channel);
  });
}

// A file that a later option has taken every output from is left as it was.
void drop_replaced_outputs(invocation& run) {
  // After "-output-xml a -output-xml b" no setting reaches the channel of a any more, so a is
  // discarded and only b stays in the list.
  std::erase_if(run.output_files, [](const output_file& file) {
    if (is_written(*file.channel)) return false;
    file.channel->discard();
    return true;
  });
  // The test is on the channel and not on the formatter itself. After "-output-xml a -output-type
  // a -output-xml b" the first formatter is replaced, yet it stays, because the type output still
  // writes to a.
  std::erase_if(run.output_formatters,
                [](const auto& output) { return !is_written(output->channel()); });
}

}  // namespace

void process_args(std::string_view program, std::span<char* const> words, invocation& run) {
  // An early exit ends the reading at once, so query files named after -help are not collected.
  for (auto next = words.begin(); next != words.end() && !run.early_exit;) {
    const std::string word = *next++;
    // Looked up before the kind of word is known. The result may be the end of the table, so it is
    // dereferenced only in the branches after the check for an unknown option.
    const option* chosen = std::ranges::find(options, word, &option::name);
    // A lone "-" counts as an option and is refused as unknown, while an empty word counts as a
    // file name.
    if (!word.starts_with('-')) {
      run.query_files.push_back(word);
    } else if (word == "-help" || word == "--help") {
      print_usage(program);
      run.early_exit = success;
    } else if (chosen == std::end(options)) {
      reject(run, program, "unknown option `" + word + "'");
    } else if (!chosen->takes_argument()) {
      apply(*chosen, run, {});
    } else if (next == words.end()) {
      reject(run, program, "option `" + word + "' needs an argument");
    } else {
      // The next word is taken whatever it looks like: "-output-xml -debug" names a file "-debug"
      // and does not switch debugging on.
      apply(*chosen, run, *next++);
    }
  }
  // Also reached after an early exit. It has to wait for the last word, since until then any
  // option can still replace an output.
  drop_replaced_outputs(run);
}

}  // namespace korvu::xmlquery
