# One set of compiler settings for every Velto target.
function(velto_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII SPDLOG_FMT_EXTERNAL)
endfunction()

# A static library for one source folder: velto_add_library(<name> SOURCES ... DEPS ...).
# Headers live beside the sources and are included as "<folder>/<file>.hpp" from src/.
function(velto_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  velto_target_defaults(${name})
endfunction()

# A GoogleTest binary registered with CTest: velto_add_test(<name> SOURCES ... DEPS ...).
function(velto_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  velto_target_defaults(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTO_NO_SYNC=1;VELTO_NO_KEYCHAIN=1;VELTO_NO_SOUND=1;${ARG_ENVIRONMENT}")
endfunction()
