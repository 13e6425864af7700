# Helpers for the project's targets and the layering rule: libraries declared HEADLESS
# must not reach QtWidgets through any of their dependencies, so that everything below
# the user interface can be driven by tests without a screen.

set_property(GLOBAL PROPERTY LUMENO_HEADLESS_TARGETS "")

# Precompiled headers: two donors compile them once, every library, program and test reuses
# one of the two (headless libraries the one without QtWidgets).
function(lumeno_pch_donors)
  if(NOT LUMENO_PCH)
    return()
  endif()
  foreach(kind headless widgets tests)
    set(stub ${PROJECT_BINARY_DIR}/pch_${kind}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// compiles the precompiled header of its target\n")
    add_library(lumeno_pch_${kind} STATIC ${stub})
    target_include_directories(lumeno_pch_${kind} PUBLIC ${PROJECT_SOURCE_DIR})
    set(header ${kind})
    if(kind STREQUAL "tests")
      set(header widgets)
    endif()
    target_precompile_headers(lumeno_pch_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header}.h)
    set_target_properties(lumeno_pch_${kind} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  endforeach()
  # the tests' own code is compiled without optimisation (see lumeno_test): so is their header
  target_compile_options(lumeno_pch_tests PRIVATE -O0)
  # The donors see the headers of the other Qt modules without their QT_<MODULE>_LIB
  # definitions: GCC takes a precompiled header only where no definition it was made with is
  # missing, and the targets define different sets of them.
  target_link_libraries(lumeno_pch_headless PUBLIC Qt6::Core)
  target_include_directories(lumeno_pch_headless SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)
  foreach(kind widgets tests)
    target_link_libraries(lumeno_pch_${kind} PUBLIC Qt6::Core)
    foreach(module Sql Gui Widgets)
      target_include_directories(lumeno_pch_${kind} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endforeach()
endfunction()

# lumeno_use_pch(<target> headless|widgets)
function(lumeno_use_pch target kind)
  if(LUMENO_PCH)
    target_precompile_headers(${target} REUSE_FROM lumeno_pch_${kind})
  endif()
endfunction()

# lumeno_library(<name> [HEADLESS] [SEPARATE_SOURCES] SOURCES ... [DEPS ...])
# SEPARATE_SOURCES: the sources are compiled one by one even in a unity build, for libraries
# whose files each describe one thing with the same local names (a register's descriptor file).
function(lumeno_library name)
  cmake_parse_arguments(ARG "HEADLESS;SEPARATE_SOURCES" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(LUMENO_UNITY AND NOT ARG_SEPARATE_SOURCES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(ARG_HEADLESS)
    set_property(GLOBAL APPEND PROPERTY LUMENO_HEADLESS_TARGETS ${name})
    lumeno_use_pch(${name} headless)
  else()
    lumeno_use_pch(${name} widgets)
  endif()
endfunction()

function(_lumeno_collect_deps target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(deps "")
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    foreach(d IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(TARGET ${d})
        list(APPEND queue ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(lumeno_check_layering)
  get_property(targets GLOBAL PROPERTY LUMENO_HEADLESS_TARGETS)
  foreach(t IN LISTS targets)
    _lumeno_collect_deps(${t} all)
    foreach(d IN LISTS all)
      if(d MATCHES "Widgets|PrintSupport")
        message(FATAL_ERROR "Layering: ${t} is a headless library but depends on ${d}")
      endif()
    endforeach()
  endforeach()
endfunction()

# lumeno_test(<name> SOURCES ... DEPS ... [DATABASE])
# DATABASE tests run once on SQLite and, when configured with LUMENO_PG_TESTS=ON, once more
# on PostgreSQL: the server named by LUMENO_TEST_PG (a libpq conninfo that scripts/test sets
# after starting a throwaway cluster); each test creates and drops its own database there.
function(lumeno_test name)
  cmake_parse_arguments(ARG "DATABASE;WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test test_support ${ARG_DEPS})
  # A test's own code gains nothing from optimisation and is the largest part of a test build:
  # compiled at -O0 it builds about a fifth faster; what it calls stays optimised.
  target_compile_options(${name} PRIVATE -O0)
  lumeno_use_pch(${name} tests)
  # a test includes its own moc output, so the target's moc compilation unit is empty: without
  # the precompiled header it costs nothing instead of a second or two of loading it
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMENO_TEST_ENGINE=sqlite")
  if(ARG_DATABASE AND LUMENO_PG_TESTS)
    add_test(NAME ${name}_pg COMMAND ${name})
    set_tests_properties(${name}_pg PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMENO_TEST_ENGINE=postgresql"
      LABELS postgresql)
  endif()
endfunction()
