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
  # The tests run through `env` with their variables: a list given as the discovered tests'
  # ENVIRONMENT property would keep only its first entry.
  set(environment QT_QPA_PLATFORM=offscreen VELTO_NO_SYNC=1 VELTO_NO_KEYCHAIN=1 VELTO_NO_SOUND=1 VELTO_NO_TRAILERS=1
      ${ARG_ENVIRONMENT})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${environment}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# A second build of a test under a sanitizer: the test's own sources and every source of the
# listed Velto libraries are compiled again with -fsanitize=<SANITIZER>, so the code under test is
# instrumented while the regular build stays as it is.
# velto_add_sanitized_test(<name> SANITIZER thread SOURCES ... LIBRARIES velto_x ... DEPS ...)
function(velto_add_sanitized_test name)
  cmake_parse_arguments(ARG "" "SANITIZER" "SOURCES;INCLUDES;LIBRARIES;DEPS;ENVIRONMENT" ${ARGN})
  set(sources ${ARG_SOURCES})
  set(deps)
  foreach(library IN LISTS ARG_LIBRARIES)
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(library_dir ${library} SOURCE_DIR)
    foreach(source IN LISTS library_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${library_dir}")
      list(APPEND sources "${source}")
    endforeach()
    get_target_property(library_deps ${library} LINK_LIBRARIES)
    list(APPEND deps ${library_deps})
  endforeach()
  list(REMOVE_ITEM deps ${ARG_LIBRARIES})
  list(REMOVE_DUPLICATES deps)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests" ${ARG_INCLUDES})
  target_link_libraries(${name} PRIVATE ${deps} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -fsanitize=${ARG_SANITIZER} -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=${ARG_SANITIZER})
  velto_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTO_NO_SYNC=1;VELTO_NO_KEYCHAIN=1;VELTO_NO_SOUND=1;VELTO_NO_TRAILERS=1;TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;${ARG_ENVIRONMENT}")
endfunction()
