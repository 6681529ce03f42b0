# Unity builds: a target's sources compiled a batch at a time, each batch one translation unit.
# Most of the time of a sanitized build went into the same inline functions of the same headers,
# compiled again in every source; a batch compiles them once.
#
# Names at file scope (an anonymous namespace's constant, a helper) of two sources of a batch
# must not clash. The sources named after EXCEPT clash with others and are compiled alone; every
# other source of the target compiles with all the others in one unit, so no order of the
# batches brings two clashing names together. A source added to such a target that clashes goes
# on that list, or takes a name of its own.

option(OSTRA_UNITY_BUILD "Compile the sources of some targets a batch at a time (cmake/Unity.cmake)" ON)
set(OSTRA_UNITY_BATCH 8 CACHE STRING "Sources in a batch of a unity build")

# ostra_unity(<target> [EXCEPT <file below the source tree>...])
function(ostra_unity target)
  cmake_parse_arguments(U "" "" "EXCEPT" ${ARGN})
  if(NOT OSTRA_UNITY_BUILD OR NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OSTRA_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch, every source but the first is an included file, and gcc reports a class of an
    # included file whose member has a type of the anonymous namespace. The header checks, which
    # are no unity builds, keep that report for the headers.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(_file IN LISTS U_EXCEPT)
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${_file}" TARGET_DIRECTORY ${target}
                 PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
