add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Makes the library korvu_<name> of every source file below the calling folder.
function(korvu_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.hpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(korvu_${name} STATIC ${sources} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KORVU_LIBRARIES korvu_${name})
  target_include_directories(korvu_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/src>)
endfunction()
