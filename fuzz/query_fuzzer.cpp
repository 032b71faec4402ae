// The input is a query file. It goes through every phase and every printer, without and with static
// typing and projection. It runs in a folder of its own, which holds the document d.xml.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "evaluation/xerror.hpp"
#include "foundations/conf.hpp"
#include "foundations/syntax/print_surface.hpp"
#include "fuzzing.hpp"
#include "parsing/query/parseutil.hpp"
#include "toplevel/pipeline.hpp"

namespace korvu::fuzzing {
namespace {

void write_file(const std::string& name, std::string_view content) {
  output_channel file(name);
  file.write(content);
  file.close();
}

class workplace {
 public:
  workplace() {
    if (!mkdtemp(folder_.data())) throw error::system::from_errno(folder_);
    write_file(folder_ + "/d.xml",
               R"(<a k="1" xmlns:p="urn:p"><b>2</b>t<!--c--><p:b><a/></p:b></a>)");
    conf::global_settings& settings = conf::settings();
    settings.pi_and_comments_on = settings.print_expr_on = settings.print_type_on = true;
    settings.print_optimized_expr_on = settings.print_projection_on = true;
    settings.xml_formatter = settings.expr_formatter = settings.type_formatter =
        settings.optimized_expr_formatter = settings.projection_formatter =
            std::make_shared<formatter>(std::make_shared<output_channel>("/dev/null"));
  }
  ~workplace() {
    for (const char* name : {"/d.xml", "/query.xq", ""}) std::remove((folder_ + name).c_str());
  }

  // libFuzzer's own paths are relative to the folder in which it started.
  void run(std::string_view query) const {
    write_file(folder_ + "/query.xq", query);
    char home[4096];
    if (!getcwd(home, sizeof home) || chdir(folder_.c_str()) != 0) std::abort();
    for (const bool thorough : {false, true}) {
      conf::settings().static_typing_on = conf::settings().optimized_projection_on = thorough;
      unless_refused([] {
        try {
          toputils::eval_query_file("query.xq");
        } catch (const xerror::xquery_error&) {
          // The query's own call of error() is an answer like any other.
        }
        return true;
      });
    }
    if (chdir(home) != 0) std::abort();
  }

 private:
  std::string folder_ = "/tmp/korvu-fuzz-XXXXXX";
};

template <typename Tree>
void require_round_trip(void (*print)(formatter&, const Tree&), const Tree& tree) {
  const auto printed = unless_refused([&] { return bprintf(print, tree); });
  if (printed && !unless_refused([&] { return parseutil::parseStringFXQuery(*printed); })) {
    require_same("the printed query parses", printed, std::nullopt);
  }
}

}  // namespace

void try_input(std::string_view input) {
  const auto query = unless_refused([&] { return parseutil::parseStringFXQuery(input); });
  if (!query) return;
  require_round_trip(print::print_prolog, *query);
  for (const statement& each : query->statements) {
    if (const auto* expression = std::get_if<expr_ptr>(&each.desc)) {
      require_round_trip(print::print_expr_body, *expression);
    }
  }
  static const workplace place;
  place.run(input);
}

}  // namespace korvu::fuzzing

// The linker sends Korvu's calls of open here, so that a query reads nothing outside its folder.
extern "C" int __wrap_open(const char* name, int flags, mode_t mode) {  // NOLINT
  if ((flags & O_ACCMODE) == O_RDONLY && std::strchr(name, '/')) {
    errno = EACCES;
    return -1;
  }
  return openat(AT_FDCWD, name, flags, mode);
}
