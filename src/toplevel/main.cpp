// The korvu program: prepares the process and hands over to the command line.
#include <csignal>
#include <cstdlib>

#include "foundations/assertion.hpp"
#include "foundations/platform.hpp"
#include "foundations/stack_guard.hpp"
#include "toplevel/command_line.hpp"
#include "toplevel/pipeline_settings.hpp"

int main(int count, char** words) {
  // Before any file is opened, so that none takes the place of a closed stream.
  korvu::platform::open_standard_streams();
  // A closed pipe or a file that is too large is then a failed write, which is reported.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  korvu::enlarge_stack();
#ifdef KORVU_PLAIN_ENGINE
  // The build that the case files compare the tool with: the plain engine, every fast path off.
  korvu::toputils::settings().links = korvu::link_options::plain();
#endif
  const int status = korvu::xmlquery::exec({words, words + count});
#ifdef KORVU_ADDRESS_SANITIZER
  // Leaks are looked for only on a normal way out.
  return status;
#else
  // The system takes the memory back faster than the destructors of the loaded documents would.
  std::_Exit(status);
#endif
}
