# find_package(Korvu) defines Korvu::korvu.
include(${CMAKE_CURRENT_LIST_DIR}/dependencies.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KorvuTargets.cmake)
