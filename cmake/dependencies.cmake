# The libraries that Korvu links to. The installed package reads this file too.
find_package(fmt REQUIRED)

# Defines the imported `target` for a C library that ships no CMake package.
function(korvu_find_c_library target library header)
  if(TARGET ${target})
    return()
  endif()
  # The static library where there is one: each shared library adds to the start-up time.
  find_library(${library}_LIBRARY NAMES lib${library}.a ${library} REQUIRED)
  find_path(${library}_INCLUDE_DIR ${header} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${library}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${library}_INCLUDE_DIR})
endfunction()

korvu_find_c_library(GMP::gmp gmp gmp.h)
korvu_find_c_library(uriparser::uriparser uriparser uriparser/Uri.h)
