// A host that binds as many distinct names as its argument says, one at a time, and then reads the
// first and the last in one query. bench/growth.py measures how its cost grows.
#include <iostream>
#include <korvu/korvu.hpp>
#include <string>

using namespace korvu::api;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: host_bindings COUNT\n";
    return 2;
  }
  const int count = std::stoi(argv[1]);
  Context context = default_context();
  for (int i = 0; i < count; ++i)
    context = add_variable_binding_to_context(context, "v" + std::to_string(i), {xs_int(i)});
  std::cout << serialize_to_string(
      eval_query_string(context, {}, "$v0 + $v" + std::to_string(count - 1)));
}
