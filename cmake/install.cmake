# Installs the tool, the headers, and all stages as one library with its CMake package.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

get_property(stages GLOBAL PROPERTY KORVU_LIBRARIES)
list(TRANSFORM stages REPLACE ".+" "$<TARGET_OBJECTS:\\0>" OUTPUT_VARIABLE objects)
add_library(korvu_embedded STATIC ${objects})
set_target_properties(korvu_embedded PROPERTIES
  OUTPUT_NAME korvu EXPORT_NAME korvu LINKER_LANGUAGE CXX)
target_compile_features(korvu_embedded INTERFACE cxx_std_17)
target_link_libraries(korvu_embedded PRIVATE fmt::fmt GMP::gmp uriparser::uriparser)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Korvu)
write_basic_package_version_file(KorvuConfigVersion.cmake COMPATIBILITY SameMinorVersion)

install(TARGETS korvu)
install(TARGETS korvu_embedded EXPORT KorvuTargets INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/korvu TYPE INCLUDE)
install(EXPORT KorvuTargets NAMESPACE Korvu:: DESTINATION ${package_folder})
install(FILES cmake/KorvuConfig.cmake cmake/dependencies.cmake
              ${PROJECT_BINARY_DIR}/KorvuConfigVersion.cmake
        DESTINATION ${package_folder})
