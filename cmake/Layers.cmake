# The layers of the tree and the rules that keep them (see "How the layers stack" in README.md).
#
# Every folder of the tree has a place: a layer (a library, or app/), a test helper, or another
# folder. A place may include its own folder and the folders of the places it uses, and of those
# below them; nothing else. Each library is compiled against an include tree of its own that
# holds only those folders (links into the source tree), so an include from a higher layer fails
# to compile there. tests/layering/check_layering.py checks every file of the tree against the
# same table, which ostra_write_layer_table writes for it; the table is also where the folders
# that hold no code (scripts, tools) are named, so that a folder without a place fails the check.

set(OSTRA_INCLUDE_TREES "${CMAKE_BINARY_DIR}/include-trees")

function(_ostra_place_id folder out)
  string(MAKE_C_IDENTIFIER "${folder}" _id)
  set(${out} "${_id}" PARENT_SCOPE)
endfunction()

# Whether path is folder or lies inside it.
function(_ostra_inside path folder out)
  string(FIND "${path}/" "${folder}/" _at)
  if(_at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Links each allowed folder into the place's include tree; a folder inside another allowed one
# comes with it. Where the file system has no symbolic links, the source tree itself serves and
# only the layering test keeps the order.
function(_ostra_make_include_tree id allowed out)
  set(_tree "${OSTRA_INCLUDE_TREES}/${id}")
  file(REMOVE_RECURSE "${_tree}")
  file(MAKE_DIRECTORY "${_tree}")
  foreach(_folder IN LISTS allowed)
    set(_covered FALSE)
    foreach(_other IN LISTS allowed)
      if(NOT _other STREQUAL _folder)
        _ostra_inside("${_folder}" "${_other}" _inside)
        if(_inside)
          set(_covered TRUE)
        endif()
      endif()
    endforeach()
    if(_covered)
      continue()
    endif()
    get_filename_component(_parent "${_tree}/${_folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${_parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${_folder}" "${_tree}/${_folder}" RESULT _failed SYMBOLIC)
    if(_failed)
      message(STATUS "No symbolic links here (${_failed}): the layering test alone keeps the order")
      set(${out} "${PROJECT_SOURCE_DIR}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "${_tree}" PARENT_SCOPE)
endfunction()

# ostra_place(<folder> [LAYER | HELPER | FILES] [USES <folder>...]): declares the place of a
# folder. LAYER marks a layer, whose tests live in tests/<folder>; HELPER a folder of test helpers,
# which every test may include; FILES a place of the files directly in the folder alone, whose
# folders each need a place of their own. A place uses only places declared before it, so the
# order has no cycle.
function(ostra_place folder)
  cmake_parse_arguments(P "LAYER;HELPER;FILES" "" "USES" ${ARGN})
  _ostra_place_id("${folder}" _id)
  get_property(_places GLOBAL PROPERTY OSTRA_PLACES)
  if("${folder}" IN_LIST _places)
    message(FATAL_ERROR "The place of ${folder} is declared twice")
  endif()
  get_property(_libraries GLOBAL PROPERTY OSTRA_LIBRARY_FOLDERS)
  foreach(_library_folder IN LISTS _libraries)
    _ostra_inside("${folder}" "${_library_folder}" _inside)
    if(_inside)
      message(FATAL_ERROR "${folder} lies inside the library folder ${_library_folder}: declare it first, "
                          "so that the library leaves its files out")
    endif()
  endforeach()
  set(_allowed "${folder}")
  foreach(_used IN LISTS P_USES)
    if(NOT "${_used}" IN_LIST _places)
      message(FATAL_ERROR "${folder} uses ${_used}, whose place is not declared before it")
    endif()
    _ostra_place_id("${_used}" _used_id)
    get_property(_used_allowed GLOBAL PROPERTY OSTRA_PLACE_ALLOWED_${_used_id})
    list(APPEND _allowed ${_used_allowed})
  endforeach()
  list(REMOVE_DUPLICATES _allowed)
  if(P_LAYER)
    set(_kind layer)
  elseif(P_HELPER)
    set(_kind helper)
  elseif(P_FILES)
    set(_kind files)
  else()
    set(_kind place)
  endif()
  set_property(GLOBAL APPEND PROPERTY OSTRA_PLACES "${folder}")
  set_property(GLOBAL PROPERTY OSTRA_PLACE_KIND_${_id} ${_kind})
  set_property(GLOBAL PROPERTY OSTRA_PLACE_ALLOWED_${_id} ${_allowed})
  _ostra_make_include_tree(${_id} "${_allowed}" _tree)
  set_property(GLOBAL PROPERTY OSTRA_PLACE_TREE_${_id} "${_tree}")
endfunction()

# ostra_private(<folder> TO <folder>...): the folder's headers are for the named folders alone
# (the platform code of the host, say), whatever the layers would allow.
function(ostra_private folder)
  cmake_parse_arguments(P "" "" "TO" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY OSTRA_PRIVATE_LINES "private ${folder}: ${P_TO}")
endfunction()

# ostra_system_folder(<folder>): the only folder whose files may include operating-system headers.
function(ostra_system_folder folder)
  set_property(GLOBAL APPEND PROPERTY OSTRA_PRIVATE_LINES "system ${folder}")
endfunction()

# The include directory that gives a target the include rule of a place.
function(ostra_place_include_tree folder out)
  _ostra_place_id("${folder}" _id)
  get_property(_tree GLOBAL PROPERTY OSTRA_PLACE_TREE_${_id})
  if(NOT _tree)
    message(FATAL_ERROR "${folder} has no place")
  endif()
  set(${out} "${_tree}" PARENT_SCOPE)
endfunction()

# The files of the patterns below the folder, less those of the places inside it: the places
# declared there, and the tests of a layer inside the layer whose tests the folder holds
# (tests/textui/markup in tests/textui).
function(_ostra_glob_place folder out)
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/${folder}/" OUTPUT_VARIABLE _patterns)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_patterns})
  get_property(_places GLOBAL PROPERTY OSTRA_PLACES)
  get_property(_layers GLOBAL PROPERTY OSTRA_LIBRARY_FOLDERS)
  list(TRANSFORM _layers PREPEND "tests/")
  foreach(_place IN LISTS _places _layers)
    _ostra_inside("${_place}" "${folder}" _inside)
    if(_inside AND NOT _place STREQUAL folder)
      list(FILTER _files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${_place}/")
    endif()
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# ostra_library(<name> <folder> [USES <folder>...] [LIBS <library>...]): a layer that is one
# static library made of all the sources below its folder, but those of a layer inside it
# (textui/markup in textui). It links the libraries of the layers it uses and LIBS. The glob
# is re-checked at build time, so adding a file needs no edit here.
function(ostra_library name folder)
  cmake_parse_arguments(L "" "" "USES;LIBS" ${ARGN})
  ostra_place("${folder}" LAYER USES ${L_USES})
  _ostra_glob_place("${folder}" _sources "*.cpp" "*.c")
  ostra_place_include_tree("${folder}" _tree)
  set(_below)
  foreach(_used IN LISTS L_USES)
    _ostra_place_id("${_used}" _used_id)
    get_property(_used_library GLOBAL PROPERTY OSTRA_LIBRARY_${_used_id})
    if(_used_library)
      list(APPEND _below ${_used_library})
    endif()
  endforeach()
  if(_sources)
    add_library(${name} STATIC ${_sources})
    set(_scope PUBLIC)
  else()
    # A folder whose code has not arrived yet: headers only.
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} "${_tree}")
  target_link_libraries(${name} ${_scope} ${_below} ${L_LIBS})
  ostra_check_headers("${folder}" ${name})
  _ostra_place_id("${folder}" _id)
  set_property(GLOBAL PROPERTY OSTRA_LIBRARY_${_id} ${name})
  set_property(GLOBAL APPEND PROPERTY OSTRA_LIBRARY_FOLDERS "${folder}")
  set_property(GLOBAL APPEND PROPERTY OSTRA_LIBRARIES ${name})
endfunction()

# ostra_check_headers(<folder> <target>... [BY_PATH]): compiles every header below the folder (but
# those of a place inside it) on its own, as the only include of a generated source, with the
# include rule of the folder's place and the usage requirements of the targets. The objects are
# built with everything else; the target ostra_header_check builds them all. A header is included
# by its name below the source tree, or by its full path with BY_PATH (the tests' headers, which
# their neighbours include by relative paths).
function(ostra_check_headers folder)
  cmake_parse_arguments(H "BY_PATH" "" "" ${ARGN})
  _ostra_glob_place("${folder}" _headers "*.h" "*.hpp")
  if(NOT _headers)
    return()
  endif()
  _ostra_place_id("${folder}" _id)
  set(_units)
  foreach(_header IN LISTS _headers)
    file(RELATIVE_PATH _name "${PROJECT_SOURCE_DIR}" "${_header}")
    set(_included "${_name}")
    if(H_BY_PATH)
      set(_included "${_header}")
    endif()
    set(_unit "${CMAKE_BINARY_DIR}/header-check/${_name}.cpp")
    file(CONFIGURE OUTPUT "${_unit}" CONTENT "#include \"${_included}\"\n" @ONLY)
    list(APPEND _units "${_unit}")
  endforeach()
  add_library(ostra_headers_${_id} OBJECT ${_units})
  # Only whether the header compiles matters, so the objects are neither optimised nor debuggable,
  # nor instrumented by a sanitizer, which made each a third slower to compile.
  target_compile_options(ostra_headers_${_id} PRIVATE -O0 -g0 -fno-sanitize=all)
  get_property(_tree GLOBAL PROPERTY OSTRA_PLACE_TREE_${_id})
  if(_tree)
    target_include_directories(ostra_headers_${_id} PRIVATE "${_tree}")
  endif()
  target_link_libraries(ostra_headers_${_id} PRIVATE ${H_UNPARSED_ARGUMENTS})
  if(NOT TARGET ostra_header_check)
    add_custom_target(ostra_header_check)
  endif()
  add_dependencies(ostra_header_check ostra_headers_${_id})
endfunction()

# Writes the table that tests/layering/check_layering.py reads: one line per place, with its
# kind, its folder and the folders it may include.
function(ostra_write_layer_table path)
  get_property(_places GLOBAL PROPERTY OSTRA_PLACES)
  set(_text "# Written by cmake/Layers.cmake: kind folder: the folders it may include\n")
  foreach(_folder IN LISTS _places)
    _ostra_place_id("${_folder}" _id)
    get_property(_kind GLOBAL PROPERTY OSTRA_PLACE_KIND_${_id})
    get_property(_allowed GLOBAL PROPERTY OSTRA_PLACE_ALLOWED_${_id})
    list(JOIN _allowed " " _allowed)
    string(APPEND _text "${_kind} ${_folder}: ${_allowed}\n")
  endforeach()
  get_property(_private GLOBAL PROPERTY OSTRA_PRIVATE_LINES)
  foreach(_line IN LISTS _private)
    string(APPEND _text "${_line}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${path}" CONTENT "${_text}" @ONLY)
endfunction()
