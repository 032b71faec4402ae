// A borrowed callable: two words, no allocation. It must not outlive what it was made from.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvu {

template <typename Signature>
class function_ref;

template <typename Result, typename... Parameters>
class function_ref<Result(Parameters...)> {
 public:
  // Without the first condition, copying a non-const function_ref would choose this constructor
  // and refer to the other function_ref instead of its callable.
  template <typename Function, typename = std::enable_if_t<
                                   !std::same_as<std::remove_cvref_t<Function>, function_ref> &&
                                   std::is_invocable_r_v<Result, Function&, Parameters...>>>
  function_ref(Function&& function)
      : object_(const_cast<void*>(reinterpret_cast<const void*>(std::addressof(function)))),
        call_([](void* object, Parameters... arguments) -> Result {
          // The lambda captures nothing, so it converts to a plain function pointer. The
          // callable's type survives only in this cast, which also restores a const dropped above.
          return (*reinterpret_cast<std::remove_reference_t<Function>*>(object))(
              std::forward<Parameters>(arguments)...);
        }) {}

  Result operator()(Parameters... arguments) const {
    return call_(object_, std::forward<Parameters>(arguments)...);
  }

 private:
  // Not owned: a temporary callable is gone after the full expression.
  void* object_;
  Result (*call_)(void*, Parameters...);
};

}  // namespace korvu
